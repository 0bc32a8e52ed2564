#include "db/DbJob.h"
#include "settings/AppFolderArgument.h"
#include "shell/Shell.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

#ifdef _WIN32
/// norvane.exe is a GUI program, which Windows starts without a console: when
/// it is started from one and its output goes nowhere else, --help and the
/// argument errors are written to that console.
void useParentConsole()
{
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE)
        return; // redirected to a file or pipe
    if (!AttachConsole(ATTACH_PARENT_PROCESS))
        return;
    std::freopen("CONOUT$", "w", stdout);
    std::freopen("CONOUT$", "w", stderr);
}
#endif

/// The application folder from the command line (--app-dir; empty: the
/// executable's), or the exit status when the program ends here: after
/// --help, or an argument it does not take.
std::optional<int> readAppFolder(QString &folder)
{
    const nv::AppFolderArgument a = nv::appFolderArgument(QApplication::arguments().mid(1));
    if (!a.error.isEmpty()) {
        std::fputs((a.error + u'\n' + nv::appFolderUsage()).toUtf8().constData(), stderr);
        return 2;
    }
    if (a.help) {
        std::fputs(nv::appFolderUsage().toUtf8().constData(), stdout);
        return 0;
    }
    folder = a.folder;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef _WIN32
    useParentConsole();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    QString folder;
    if (const std::optional<int> ended = readAppFolder(folder))
        return *ended;
    int status = 0;
    {
        nv::Shell shell(folder);
        status = shell.run();
    }
    // A read given up on may still hold a thread inside the driver: the
    // process ends without unloading it.
    if (nv::detachedWorkers() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

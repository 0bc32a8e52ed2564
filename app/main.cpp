#include "journal/Journal.h"
#include "session/LoginDialog.h"
#include "session/MainWindow.h"
#include "settings/AppFolderArgument.h"
#include "settings/Settings.h"
#include "tableview/TableView.h"
#include "db/DbJob.h"
#include "ui/BusyWait.h"
#include "ui/ProgramIcon.h"
#include "ui/QtTranslations.h"
#include "ui/UiFont.h"

#include <QApplication>
#include <QPointer>

namespace {

/// Deletes the windows still open when the event loop ends, while the
/// application (and Qt's SQL drivers) still exist: the main window takes the
/// session and its connections with it.
void closeRemainingWindows()
{
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
}

} // namespace

#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>

namespace {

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

} // namespace
#endif

int main(int argc, char *argv[])
{
#ifdef _WIN32
    useParentConsole();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvane"));
    // Qt's own buttons and dialogs (OK, 是/否, the file dialog) in Chinese.
    nv::ui::installQtTranslations();
    // Every window carries the program's icon.
    nv::ui::installProgramIcon();
    // Windows: Microsoft YaHei UI where installed, else the system's font.
    nv::ui::applyPlatformFont();

    // The application folder: the executable's, or the one named with --app-dir.
    const nv::AppFolderArgument folder = nv::appFolderArgument(QApplication::arguments().mid(1));
    if (!folder.error.isEmpty()) {
        std::fputs((folder.error + u'\n' + nv::appFolderUsage()).toUtf8().constData(), stderr);
        return 2;
    }
    if (folder.help) {
        std::fputs(nv::appFolderUsage().toUtf8().constData(), stdout);
        return 0;
    }
    if (!folder.folder.isEmpty()) {
        nv::setAppFolder(folder.folder);
        // Windows: the user's folder gets the installed Server.INI, dictionaries
        // and notice it lacks (on Linux the package's launcher has done it).
        if (const QString failed = nv::seedAppFolder(folder.folder); !failed.isEmpty())
            std::fputs(QStringLiteral("无法复制到应用程序文件夹：\n%1\n").arg(failed).toUtf8().constData(), stderr);
    }

    // Database work runs on the connections' threads; meanwhile the windows
    // stay alive, input waits, and a write gets its time limit.
    nv::ui::installBusyWaiter();
    nv::setWriteTimeoutMs(nv::writeTimeoutSeconds() * 1000);

    // The user's edit journal: old entries go at start-up; a journal that
    // cannot be opened refuses every change, with its reason.
    nv::Journal journal;
    if (journal.open(nv::journalFilePath()))
        journal.prune(nv::journalMaxAgeDays());
    nv::Journal::install(&journal);

    nv::setDocumentWindowFactory(
        [](QWidget *parent, nv::Session &session) -> QWidget * { return new nv::TableView(session, parent); });
    nv::setJournalOpener([](nv::MainWindow &window) {
        if (auto *view = qobject_cast<nv::TableView *>(window.documentWindow()))
            view->openJournal();
    });

    auto *login = new nv::LoginDialog;
    login->show();
    const int status = app.exec();
    closeRemainingWindows();
    // A read given up on may still hold a thread inside the driver: the
    // process ends without unloading it.
    if (nv::detachedWorkers() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

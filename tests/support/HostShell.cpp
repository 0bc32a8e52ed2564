/*
 * Runs a command line in the host's shell and brings back its output and exit status, with one set
 * of functions for Windows builds and one for the rest. On Windows the shell is started detached
 * and the results come through files in /tmp; elsewhere QProcess delivers them directly. Callers
 * build the command themselves, using shellQuoted() for its words and hostFileName() for its
 * paths.
 */
#include "support/HostShell.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

#ifdef _WIN32
#include <windows.h>
#endif

namespace nv::test {

QString shellQuoted(const QString &word)
{
    // Nothing can be escaped inside single quotes, so each quote in the word ends the quoting,
    // adds an escaped quote and starts it again: it's becomes 'it'\''s'.
    QString quoted = word;
    quoted.replace(u'\'', QLatin1String("'\\''"));
    return u'\'' + quoted + u'\'';
}

#ifdef _WIN32

namespace {

const QString Shell = QStringLiteral("Z:/bin/sh");

/// Wine's own conversion of a Windows name to the host's (kernel32's
/// wine_get_unix_file_name); none outside Wine.
using UnixFileName = char *(__cdecl *)(const wchar_t *);

// Looked up at run time because a real Windows does not export it; the null it gives there makes
// hostShellThere() false.
UnixFileName unixFileNameFunction()
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel ? reinterpret_cast<UnixFileName>(
                        reinterpret_cast<void *>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                  : nullptr;
}

} // namespace

bool hostShellThere()
{
    return unixFileNameFunction() && QFileInfo::exists(Shell);
}

QString hostFileName(const QString &path)
{
    const UnixFileName convert = unixFileNameFunction();
    if (!convert)
        return {};
    const std::wstring wide = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
    char *name = convert(wide.c_str());
    if (!name)
        return {};
    const QString result = QString::fromUtf8(name);
    // Wine allocates the name on the process heap and leaves freeing it to the caller; result
    // already holds a copy.
    HeapFree(GetProcessHeap(), 0, name);
    return result;
}

HostShellRun runInHostShell(const QString &command, int timeoutMs)
{
    // Unique also among programs of other Wine prefixes, whose process ids repeat.
    const QString mark = QStringLiteral("/tmp/nv-hostshell-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    // The status is written last, into a name that appears whole.
    const QString script =
        QStringLiteral("(%1) </dev/null >%2.out 2>&1; echo $? >%2.part; mv %2.part %2.rc").arg(command, mark);
    HostShellRun run;
    if (!QProcess::startDetached(Shell, {QStringLiteral("-c"), script}))
        return run;
    QFile status(QStringLiteral("Z:") + mark + QStringLiteral(".rc"));
    QFile output(QStringLiteral("Z:") + mark + QStringLiteral(".out"));
    QElapsedTimer clock;
    clock.start();
    // Running out of time ends only the wait, not the command. Without the status file, finished
    // stays false and exitCode -1, while output still receives what was written so far.
    while (!status.exists() && clock.elapsed() < timeoutMs)
        QThread::msleep(20);
    if (status.open(QIODevice::ReadOnly)) {
        run.finished = true;
        run.exitCode = status.readAll().trimmed().toInt();
        status.close();
        status.remove();
    }
    if (output.open(QIODevice::ReadOnly)) {
        run.output = QString::fromUtf8(output.readAll());
        output.close();
        output.remove();
    }
    return run;
}

#else

bool hostShellThere()
{
    return true;
}

QString hostFileName(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

HostShellRun runInHostShell(const QString &command, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    HostShellRun run;
    run.finished = p.waitForFinished(timeoutMs);
    if (!run.finished) {
        // The second wait lets the killed process end, so that exitStatus() below no longer
        // reports a normal exit and exitCode becomes -1.
        p.kill();
        p.waitForFinished();
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.output = QString::fromUtf8(p.readAll());
    return run;
}

#endif

} // namespace nv::test

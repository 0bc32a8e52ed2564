#pragma once

#include <QString>

namespace nv::test {

// The build host's shell, for tests of a Windows build that start, stop or
// read with the host's programs (servers, mdbtools, python3). Wine starts a
// Unix program when a Windows program starts one, reached through drive Z:,
// but passes back neither its exit status nor its output: the command's
// status and output come back through files in /tmp. On Linux it is the
// system's own shell.

/// Whether the host's shell can be reached: on Linux always; on Windows
/// only under Wine.
bool hostShellThere();

struct HostShellRun {
    bool finished = false; ///< within the time given
    int exitCode = -1;
    QString output; ///< standard output and standard error, as UTF-8
};

/// Runs the command with sh -c on the host and waits up to timeoutMs.
HostShellRun runInHostShell(const QString &command, int timeoutMs = 60000);

/// The word in the shell's single quotes.
QString shellQuoted(const QString &word);

/// The host's name of a file or folder this program names ("C:/users/..."
/// under Wine is a folder of the Wine prefix); the path itself on Linux.
/// Empty when there is none.
QString hostFileName(const QString &path);

} // namespace nv::test

#pragma once

#include <QString>
#include <QStringList>

namespace nv::test {

/// Under Wine: which of the watched files are opened, and which files are
/// made in the watched folders, seen from the host (inotify, run by the
/// host's python3 through its shell): the Windows program's file functions
/// reach the host's files there, so the program is observed from outside
/// as it runs, as the Linux tests observe it with inotify.
class HostFileWatch {
public:
    /// Starts watching the files and folders (this program's names); ready()
    /// tells whether it could.
    explicit HostFileWatch(const QStringList &paths);
    ~HostFileWatch();
    HostFileWatch(const HostFileWatch &) = delete;
    HostFileWatch &operator=(const HostFileWatch &) = delete;

    bool ready() const { return m_ready; }
    /// What happened so far, as finish() gives it, still watching.
    QStringList seen() const;
    /// Stops watching and returns what happened meanwhile, one line each:
    /// "open NAME" or "create NAME", NAME the host's (hostFileName()).
    QStringList finish();

private:
    QString m_mark;
    bool m_ready = false;
    bool m_finished = false;
};

/// Whether a watch can be had: the host's shell and its python3 are there.
bool hostFileWatchThere();

} // namespace nv::test

/*
 * Runs a small Python program on the host that logs inotify events, and talks to it only through
 * files in /tmp that share one unique prefix. The watcher makes .ready once its watches are set,
 * writes .out as events come, and renames it to .out.done after it has seen .stop. The constructor
 * waits for the first of these and finish() for the last, so the name tells a complete log from a
 * growing one, which seen() reads.
 */
#include "support/HostFileWatch.h"

#include "support/HostShell.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUuid>

namespace nv::test {

namespace {

// inotify through libc: IN_OPEN of the watched files, IN_CREATE in the
// watched folders, one line each into the output file until the stop file
// appears (what is still queued then is taken first).
const char *const Watcher = R"(
import ctypes, os, select, struct, sys
out, ready, stop = sys.argv[1:4]
libc = ctypes.CDLL(None, use_errno=True)
fd = libc.inotify_init1(os.O_NONBLOCK)
names = {}
for p in sys.argv[4:]:
    names[libc.inotify_add_watch(fd, p.encode(), 0x20 | 0x100)] = p
open(ready, 'w').close()
with open(out, 'w') as f:
    while True:
        if select.select([fd], [], [], 0.05)[0]:
            data, i = os.read(fd, 65536), 0
            while i < len(data):
                wd, mask, cookie, n = struct.unpack_from('iIII', data, i)
                name = data[i + 16:i + 16 + n].rstrip(b'\0').decode()
                path = names.get(wd, '') + ('/' + name if name else '')
                if mask & 0x20:
                    f.write('open ' + path + '\n')
                if mask & 0x100:
                    f.write('create ' + path + '\n')
                i += 16 + n
            f.flush()
        elif os.path.exists(stop):
            break
os.rename(out, out + '.done')
)";

// Looks every 10 ms and gives up once more than ms milliseconds have passed.
bool waitFor(const QString &file, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(file)) {
        if (clock.elapsed() > ms)
            return false;
        QThread::msleep(10);
    }
    return true;
}

} // namespace

bool hostFileWatchThere()
{
    // Asked once per process and kept, since asking runs a shell on the host.
    static const bool there =
        hostShellThere() && runInHostShell(QStringLiteral("command -v python3 >/dev/null")).exitCode == 0;
    return there;
}

HostFileWatch::HostFileWatch(const QStringList &paths)
    : m_mark(QStringLiteral("/tmp/nv-watch-%1").arg(QUuid::createUuid().toString(QUuid::Id128)))
{
    if (!hostFileWatchThere())
        return;
    QString command =
        QStringLiteral("python3 -c %1 %2.out %2.ready %2.stop").arg(shellQuoted(QString::fromUtf8(Watcher)), m_mark);
    for (const QString &p : paths)
        command += u' ' + shellQuoted(hostFileName(p));
    // The & leaves the watcher in the background, so the shell returns at once; that the watches
    // are set is told by .ready, not by an exit status.
    runInHostShell(command + QStringLiteral(" &"));
    m_ready = waitFor(hostPath(m_mark) + QStringLiteral(".ready"), 20000);
}

HostFileWatch::~HostFileWatch()
{
    finish();
}

QStringList HostFileWatch::seen() const
{
    QFile out(hostPath(m_mark) + QStringLiteral(".out"));
    if (!m_ready || m_finished || !out.open(QIODevice::ReadOnly))
        return {};
    // Reading "open /a\ncrea" gives two pieces, of which only "open /a" is returned.
    QStringList lines = QString::fromUtf8(out.readAll()).split(u'\n');
    lines.removeLast(); // a line not yet whole, or the empty text after the last
    return lines;
}

QStringList HostFileWatch::finish()
{
    if (m_finished)
        return {};
    // Set before anything else, so the destructor does nothing after an explicit finish().
    m_finished = true;
    QFile(hostPath(m_mark) + QStringLiteral(".stop")).open(QIODevice::WriteOnly);
    QStringList lines;
    QFile out(hostPath(m_mark) + QStringLiteral(".out.done"));
    if (m_ready && waitFor(out.fileName(), 20000) && out.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(out.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // Closed before the removal below, as Windows refuses to delete an open file.
    out.close();
    for (const char *suffix : {".out.done", ".out", ".ready", ".stop"})
        QFile::remove(hostPath(m_mark) + QLatin1String(suffix));
    return lines;
}

} // namespace nv::test

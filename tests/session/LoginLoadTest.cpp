/*
 * Writes unusual Server.INI contents into the temporary demo folder, opens the login dialog over
 * them and checks what it shows. One test counts how often the settings file is opened while the
 * dialog loads; the other looks at where over-long values are scrolled to. Constructing
 * LoginDriver is what shows the dialog, so the settings must be complete, and the file watch
 * running, before that line.
 */
#include "LoginTestSupport.h"

#include "text/Encoding.h"

#ifdef _WIN32
#include "support/HostFileWatch.h"
#include "support/HostShell.h"
#else
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

using namespace nv;
using namespace nv::test;

namespace {

class LoginLoad : public DemoFolder {};

#ifndef _WIN32
/// Counts the times a file is opened while it watches (inotify, so the
/// program is observed from outside, as it runs). Closes are watched too:
/// inotify merges equal events in a row, and open, close, open... never are.
class OpenCounter {
public:
    // IN_NONBLOCK is what lets opens() finish: on an empty queue read() then returns -1 instead of
    // waiting for the next event.
    explicit OpenCounter(const QString &file) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(m_fd, 0);
        m_watch = inotify_add_watch(m_fd, QFile::encodeName(file).constData(), IN_OPEN | IN_CLOSE);
        EXPECT_GE(m_watch, 0);
    }
    ~OpenCounter() { ::close(m_fd); }
    // Drains the queued events into a running total, so a later call returns the opens since
    // construction, not since the last call.
    int opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0)
                return m_opens;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                if (e->mask & IN_OPEN)
                    ++m_opens;
                // Events vary in length: each header is followed by len bytes of name, so stepping
                // by the header size alone could land inside a name.
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }

private:
    int m_fd = -1;
    int m_watch = -1;
    int m_opens = 0;
};
#endif

TEST_F(LoginLoad, ReadsTheSettingsFileOnceHoweverLongTheProductListIs)
{
#ifdef _WIN32
    if (!hostFileWatchThere())
        GTEST_SKIP() << "the file's opens are counted with inotify, which a Windows program reaches only under Wine "
                        "(the host's, through its shell)";
#endif
    // A product list of 2 000 names (and as many lines of other keys): read
    // key by key, the load would open the file 2 004 times.
    constexpr int Products = 2000;
    QByteArray ini = "[ServerName]\r\nServer=" + toCp936(server()) +
                     "\r\n[UserName]\r\nUser=sa\r\n"
                     "[Count]\r\nCount=" +
                     QByteArray::number(Products) + "\r\n[SoftNames]\r\n";
    QStringList expected;
    for (int i = 1; i <= Products; ++i) {
        expected << QStringLiteral("产品%1").arg(i);
        ini += "Name" + QByteArray::number(i) + '=' + toCp936(expected.back()) + "\r\n";
    }
    ini += "[Other]\r\n";
    for (int i = 1; i <= Products; ++i)
        ini += "Key" + QByteArray::number(i) + "=value\r\n";
    QFile::remove(settingsPath());
    QFile f(settingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ini);
    // Closed before the watch starts, so the contents are on disk and the test's own open and
    // close are not counted.
    f.close();

#ifdef _WIN32
    HostFileWatch watch({settingsPath()});
    ASSERT_TRUE(watch.ready());
    LoginDriver d(shell());
    EXPECT_EQ(watch.finish().count(QStringLiteral("open ") + hostFileName(settingsPath())), 1);
#else
    OpenCounter counter(settingsPath());
    LoginDriver d(shell());
    EXPECT_EQ(counter.opens(), 1);
#endif
    // The one open must still have yielded every name, in order and decoded from code page 936.
    EXPECT_EQ(LoginDriver::items(d.combo("cboSoft")), expected);
    EXPECT_EQ(d.edit("txtServerName")->text(), server());
    EXPECT_EQ(d.edit("txtUser")->text(), QStringLiteral("sa"));
}

TEST_F(LoginLoad, LongServerPathShowsItsBeginning)
{
    const QString longPath =
        QStringLiteral("/home/operator/用友/备份/") + QString(40, u'x') + QStringLiteral("/demo-server");
    const QString longUser = QStringLiteral("operator_") + QString(60, u'u');
    writeSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), longPath);
    writeSetting(QStringLiteral("UserName"), QStringLiteral("User"), longUser);
    LoginDriver d(shell());
    for (const char *name : {"txtServerName", "txtUser"}) {
        SCOPED_TRACE(name);
        QLineEdit *e = d.edit(name);
        // A precondition: with text that fits, the checks below would pass without any scrolling
        // to prove.
        ASSERT_GT(e->fontMetrics().horizontalAdvance(e->text()), e->width()); // it does not fit
        EXPECT_FALSE(e->hasFocus());
        EXPECT_EQ(e->cursorPosition(), 0);
        // The cursor stands at position 0, so its rectangle is near the left edge only when the
        // text is scrolled to its start. A quarter of the width leaves room for margins.
        EXPECT_LT(e->inputMethodQuery(Qt::ImCursorRectangle).toRect().left(),
                  e->width() / 4); // shown from its first character
    }
    EXPECT_EQ(d.edit("txtServerName")->text(), longPath);
}

} // namespace

/*
 * Checks what a notice download leaves on disk, using a local HTTP server whose answer is chosen
 * for each case. Every case sets up the notice file and its backup copy, runs downloadNotice() and
 * compares the result and both files with the expected state. The second test follows the whole
 * path from the configured base address through the request to the company name read back from the
 * saved file.
 */
#include "LocalHttpServer.h"
#include "settings/SettingsTestSupport.h"

#include "session/Notice.h"

#include <QNetworkAccessManager>

#include <optional>

namespace nv {
namespace {

using test::LocalHttpServer;

class NoticeDownloadTest : public test::SettingsFolder {
protected:
    QString target() const { return noticeFilePath(); }
    // The copy lies beside the notice under its full name plus ".tmp", so Readme.txt is backed up
    // as Readme.txt.tmp.
    QString backup() const { return noticeFilePath() + QStringLiteral(".tmp"); }
    // Tells a missing file (nullopt) from an empty one (an empty array), a difference the expected
    // states depend on.
    std::optional<QByteArray> contents(const QString &path) const
    {
        if (!QFile::exists(path))
            return std::nullopt;
        return readBytes(path);
    }
    // Removes the file first, so nullopt means that it is absent and nothing of the case before is
    // left.
    void put(const QString &path, const std::optional<QByteArray> &bytes)
    {
        QFile::remove(path);
        if (bytes)
            writeBytes(path, *bytes);
    }

    QNetworkAccessManager transfer;
};

// Longer than NewNotice on purpose: if a download wrote over the old file without shortening it,
// the old tail would remain and the comparison would fail.
const QByteArray OldNotice = test::SettingsFolder::gbk(
    QStringLiteral("[说明]\n公司=旧公司名称，内容比新的长得多\n网址=old.example\n简介=旧的简介\n"));
const QByteArray NewNotice = test::SettingsFolder::gbk(QStringLiteral("[说明]\n公司=新公司\n"));
// Differs from OldNotice, so a case can tell which of the two earlier files ended up where.
const QByteArray OlderCopy = "[\xCB\xB5\xC3\xF7]\r\nolder=1\r\n";
const QByteArray ErrorPage = "<html><body>Service unavailable</body></html>";

TEST_F(NoticeDownloadTest, BackupAndRestoreRules)
{
    LocalHttpServer server;
    ASSERT_TRUE(server.listening());
    // Exceeds the limit by the length of NewNotice, while exactCap below is filled up to
    // NoticeMaxBytes exactly. Together they fix the limit as inclusive. Both begin with a valid
    // notice, so size alone decides.
    QByteArray huge = NewNotice + QByteArray(NoticeMaxBytes, 'x');
    QByteArray exactCap = NewNotice + QByteArray(NoticeMaxBytes - NewNotice.size(), 'y');
    enum class Serve { Page, Down, NoLength, Silent, NotFound, FileUrl };
    // A page with the marker becomes the notice and the previous notice becomes the copy: Old and
    // OlderCopy end as New and Old. A page without it restores the previous notice and leaves no
    // copy, so OlderCopy is lost; with no previous notice, OlderCopy itself becomes the notice.
    // When the transfer itself fails (server down, error status, too large, no answer, no web
    // address), both files stay as they were.
    struct Case {
        const char *name;
        // The state before the download; target and copy below are the state expected after it.
        std::optional<QByteArray> previous, olderCopy;
        Serve serve;
        QByteArray page;
        bool ok;
        std::optional<QByteArray> target, copy;
    } cases[] = {
        {"valid notice replaces the previous one", OldNotice, OlderCopy, Serve::Page, NewNotice, true, NewNotice,
         OldNotice},
        {"valid notice on a first run", std::nullopt, std::nullopt, Serve::Page, NewNotice, true, NewNotice,
         std::nullopt},
        {"valid notice of exactly the largest size", OldNotice, std::nullopt, Serve::Page, exactCap, true, exactCap,
         OldNotice},
        {"page without the marker keeps the previous notice", OldNotice, OlderCopy, Serve::Page, ErrorPage, false,
         OldNotice, std::nullopt},
        {"page without the marker on a first run", std::nullopt, std::nullopt, Serve::Page, ErrorPage, false,
         std::nullopt, std::nullopt},
        {"page without the marker brings back a left copy", std::nullopt, OlderCopy, Serve::Page, ErrorPage, false,
         OlderCopy, std::nullopt},
        {"empty page", OldNotice, std::nullopt, Serve::Page, QByteArray(), false, OldNotice, std::nullopt},
        {"server down", OldNotice, OlderCopy, Serve::Down, {}, false, OldNotice, OlderCopy},
        {"server down on a first run", std::nullopt, std::nullopt, Serve::Down, {}, false, std::nullopt, std::nullopt},
        {"oversized notice", OldNotice, OlderCopy, Serve::Page, huge, false, OldNotice, OlderCopy},
        {"oversized notice without a length", OldNotice, OlderCopy, Serve::NoLength, huge, false, OldNotice, OlderCopy},
        {"server error with a notice body", OldNotice, OlderCopy, Serve::NotFound, NewNotice, false, OldNotice,
         OlderCopy},
        {"server that never answers", OldNotice, OlderCopy, Serve::Silent, {}, false, OldNotice, OlderCopy},
        {"not a web address", OldNotice, OlderCopy, Serve::FileUrl, {}, false, OldNotice, OlderCopy},
    };
    const QString marker = QStringLiteral("说明");
    for (const auto &c : cases) {
        put(target(), c.previous);
        put(backup(), c.olderCopy);
        QString url = server.url(QStringLiteral("/files/Readme.txt"));
        int timeout = NoticeTimeoutMs;
        switch (c.serve) {
        case Serve::Page:
            server.respond(c.page);
            break;
        case Serve::NoLength:
            server.respond(c.page, 200, LocalHttpServer::Mode::NoContentLength);
            break;
        case Serve::NotFound:
            server.respond(c.page, 404);
            break;
        case Serve::Silent:
            server.respond({}, 200, LocalHttpServer::Mode::Silent);
            // Short, so that the server which never answers does not hold the test for the full
            // default time.
            timeout = 300;
            break;
        case Serve::Down:
            url = QStringLiteral("http://127.0.0.1:%1/files/Readme.txt").arg(LocalHttpServer::closedPort());
            break;
        case Serve::FileUrl:
            // The file holds a valid notice, so the address is refused for its scheme and not for
            // what it contains.
            writeBytes(dir.filePath(QStringLiteral("other.txt")), NewNotice);
            url = QStringLiteral("file://") + dir.filePath(QStringLiteral("other.txt"));
            break;
        }
        EXPECT_EQ(downloadNotice(transfer, url, target(), marker, timeout), c.ok) << c.name;
        EXPECT_EQ(contents(target()), c.target) << c.name;
        EXPECT_EQ(contents(backup()), c.copy) << c.name;
        // Goes before the check for stray files, which should find only what the download itself
        // left behind.
        QFile::remove(dir.filePath(QStringLiteral("other.txt")));
        EXPECT_EQ(strayFiles({QStringLiteral("Readme.txt"), QStringLiteral("Readme.txt.tmp")}), QStringList())
            << c.name;
    }
}

TEST_F(NoticeDownloadTest, FetchesFromTheConfiguredWebFolder)
{
    // Read before the setting is written, so this is the built-in address.
    EXPECT_EQ(noticeBaseUrl(), QStringLiteral("http://www.norvane.example/files"));
    LocalHttpServer server;
    ASSERT_TRUE(server.listening());
    writeSetting(QStringLiteral("Notice"), QStringLiteral("BaseUrl"),
                 QStringLiteral("127.0.0.1:%1/files/").arg(server.port()));
    EXPECT_EQ(noticeBaseUrl(), QStringLiteral("http://127.0.0.1:%1/files").arg(server.port()));
    EXPECT_EQ(noticeUrl(), QStringLiteral("http://127.0.0.1:%1/files/Readme.txt").arg(server.port()));

    server.respond(NewNotice);
    EXPECT_TRUE(downloadNotice(transfer, noticeUrl(), noticeFilePath(), QStringLiteral("说明")));
    // Shows that the configured folder really reaches the server as the path of the request.
    EXPECT_EQ(server.lastRequestLine(), QByteArray("GET /files/Readme.txt HTTP/1.1"));
    EXPECT_EQ(loadVendorNotice().company, QStringLiteral("新公司"));
}

} // namespace
} // namespace nv

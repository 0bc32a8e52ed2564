/*
 * Fetches a vendor text file over the web, keeps it on disk and reads contact values from it, and
 * opens web addresses in a browser. A refresh runs from the address check through a size- and
 * time-limited transfer to a marker test, and the target is replaced after that test passes.
 * Reading is separate: it works on whatever file is on disk and hands in a built-in default for
 * each value. Text tests work on code page 936 bytes, line by line. The replaceable browser
 * launcher is the state shared between calls.
 */
#include "session/Notice.h"

#include "settings/AtomicFile.h"
#include "settings/Settings.h"
#include "text/Encoding.h"

#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

namespace nv {
namespace {

// A function-local static exists from the first call on, so setShellOpener and openWithShell share
// one object whatever the order of static initialisation.
std::function<bool(const QUrl &)> &shellOpener()
{
    static std::function<bool(const QUrl &)> opener;
    return opener;
}

bool webScheme(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == u"http" || scheme == u"https");
}

/// Whether a line of the code page 936 text contains text.
bool textHasLine(const QByteArray &bytes, const QString &text)
{
    // Splitting on the raw byte '\n' before decoding works because no double-byte character of
    // code page 936 contains that byte. For "a\r\nb" the first newline is at 2, the line "a\r"
    // loses its '\r', and the search goes on at 3 with "b". Empty input has no lines, so the
    // result is false even for an empty text.
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        qsizetype nl = bytes.indexOf('\n', pos);
        qsizetype end = nl < 0 ? n : nl;
        QByteArray line = bytes.mid(pos, end - pos);
        if (line.endsWith('\r'))
            line.chop(1);
        if (fromCp936(line).contains(text, Qt::CaseSensitive))
            return true;
        pos = end + 1;
    }
    return false;
}

/// The whole resource as bytes, or nothing on any failure.
std::optional<QByteArray> fetch(QNetworkAccessManager &transfer, const QUrl &url, int timeoutMs)
{
    QNetworkRequest request(url);
    // This limit counts time without progress and starts again when bytes move; the deadline timer
    // below bounds the whole transfer, so a slow trickle cannot hold the caller.
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    std::unique_ptr<QNetworkReply> reply(transfer.get(request));
    bool refused = false;
    QEventLoop loop;
    auto refuseIfLarge = [&](qint64 size) {
        if (size > NoticeMaxBytes && !refused) {
            // Set before abort(), which can emit signals at once and lead back into this lambda.
            refused = true;
            reply->abort();
        }
    };
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // A declared length over the limit ends the transfer before the body is read; the progress
    // handler below covers replies that declare none.
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            refuseIfLarge(length.toLongLong());
    });
    QObject::connect(reply.get(), &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64) { refuseIfLarge(received); });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] { reply->abort(); });
    deadline.start(timeoutMs);
    // A reply that has already finished will not emit finished again, so waiting would last until
    // the deadline. User input is held back meanwhile, so no click can start another action inside
    // this nested loop.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (refused || reply->error() != QNetworkReply::NoError)
        return std::nullopt;
    // Counts the bytes really received: 1048576 pass, 1048577 do not.
    QByteArray bytes = reply->readAll();
    if (bytes.size() > NoticeMaxBytes)
        return std::nullopt;
    return bytes;
}

} // namespace

QString noticeBaseUrl()
{
    QString configured = readSetting(QStringLiteral("Notice"), QStringLiteral("BaseUrl"), QString());
    while (configured.endsWith(u'/'))
        configured.chop(1);
    if (configured.isEmpty())
        return QStringLiteral("http://") + notice_defaults::WebAddress + QStringLiteral("/files");
    return QStringLiteral("http://") + configured;
}

QString noticeUrl()
{
    return noticeBaseUrl() + QStringLiteral("/Readme.txt");
}

QString noticeFilePath()
{
    return QDir(appFolder()).filePath(QStringLiteral("Readme.txt"));
}

bool downloadNotice(QNetworkAccessManager &transfer, const QString &url, const QString &target, const QString &marker,
                    int timeoutMs)
{
    // A transfer still running on this manager is cancelled first.
    for (QNetworkReply *running : transfer.findChildren<QNetworkReply *>())
        if (running->isRunning())
            running->abort();

    const QUrl address(url, QUrl::StrictMode);
    if (!webScheme(address))
        return false;
    const std::optional<QByteArray> fetched = fetch(transfer, address, timeoutMs);
    if (!fetched)
        return false;

    const QString backup = target + QStringLiteral(".tmp");
    QByteArray previous;
    bool hadTarget = false;
    // The old content is held in memory before anything is written. A missing target is no error
    // here, but an unreadable one stops the refresh.
    if (!readWholeFile(target, previous, &hadTarget))
        return false;

    // With no target but a copy left from an earlier run, that copy is moved into place; the
    // result is still false, as nothing new was accepted.
    if (!textHasLine(*fetched, marker)) {
        // Not a notice (an error page, say): the previous file stays in force.
        if (hadTarget)
            QFile::remove(backup);
        else if (QFileInfo(backup).isFile())
            QFile::rename(backup, target);
        return false;
    }
    // The copy is written before the target, so a failure here leaves the target alone. After a
    // success the copy stays beside it as the preceding version.
    if (hadTarget && !replaceFileContents(backup, previous, false))
        return false;
    return replaceFileContents(target, *fetched, false);
}

QString readNotice(const QString &section, const QString &key, const QString &def, const QString &file)
{
    return readProfileValue(file.isEmpty() ? noticeFilePath() : file, section, key, def);
}

VendorNotice loadVendorNotice()
{
    namespace d = notice_defaults;
    const QString section = QStringLiteral("说明");
    VendorNotice n;
    n.company = readNotice(section, QStringLiteral("公司"), d::Company);
    n.author = readNotice(section, QStringLiteral("作者"), d::Author);
    n.qq = readNotice(section, QStringLiteral("QQ"), d::QQ);
    n.qqGroup = readNotice(section, QStringLiteral("QQ群"), d::QQGroup);
    n.phone = readNotice(section, QStringLiteral("电话"), d::Phone);
    n.email = readNotice(section, QStringLiteral("邮箱"), d::Email);
    n.webAddress = QStringLiteral("http://") + readNotice(section, QStringLiteral("网址"), d::WebAddress);
    n.intro = readNotice(section, QStringLiteral("简介"), d::Intro);
    return n;
}

bool fileExists(const QString &path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool fileContainsText(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    // readAll() returns what it got even when reading breaks off, so the error state is checked
    // before the text counts.
    return f.error() == QFileDevice::NoError && textHasLine(bytes, text);
}

bool openWithShell(const QString &target, QWidget *)
{
    if (target.isEmpty())
        return true;
    const QUrl url(target, QUrl::StrictMode);
    // Checked before the installed opener is asked, so a replacement sees the same web addresses
    // the browser would.
    if (!webScheme(url))
        return false;
    if (shellOpener())
        return shellOpener()(url);
    return QDesktopServices::openUrl(url);
}

void setShellOpener(std::function<bool(const QUrl &)> opener)
{
    shellOpener() = std::move(opener);
}

} // namespace nv

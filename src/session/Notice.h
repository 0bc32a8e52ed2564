#pragma once

#include "session/Session.h"

#include <QString>
#include <functional>

class QNetworkAccessManager;
class QUrl;
class QWidget;

namespace nv {

/// The vendor's web folder. Built in; Server.INI can name another one with
/// key "BaseUrl" of section "Notice", written without its scheme (a value
/// cannot hold "//"), for example "127.0.0.1:8080/files": "http://" is put in front.
QString noticeBaseUrl();
/// noticeBaseUrl() + "/Readme.txt".
QString noticeUrl();
/// appFolder() + "/Readme.txt".
QString noticeFilePath();

/// The largest notice accepted (1 MiB) and the longest wait for it.
constexpr qint64 NoticeMaxBytes = 1024 * 1024;
constexpr int NoticeTimeoutMs = 5000;

/// Refreshes the notice file from url: the previous target is copied to
/// target + ".tmp", and the fetched bytes replace the target when a line of
/// them contains marker; otherwise the target stays as it was and the copy is
/// removed. Blocks until the transfer ends; fails (changing nothing) on a
/// network error, an HTTP error, a timeout or a notice over NoticeMaxBytes.
/// Only http and https addresses are fetched.
bool downloadNotice(QNetworkAccessManager &transfer, const QString &url, const QString &target, const QString &marker,
                    int timeoutMs = NoticeTimeoutMs);

/// The twin of readSetting on the notice file; an empty file means noticeFilePath().
QString readNotice(const QString &section, const QString &key, const QString &def, const QString &file = {});
/// The vendor's values from section "说明" of the notice file, with built-in
/// defaults; the web address gets "http://" in front.
VendorNotice loadVendorNotice();

/// The built-in vendor values.
namespace notice_defaults {
inline const QString Company = QStringLiteral("诺凡软件工作室");
inline const QString Author = QStringLiteral("林诺凡");
inline const QString QQ = QStringLiteral("800012345");
inline const QString QQGroup = QStringLiteral("300067890");
inline const QString Phone = QStringLiteral("0571-88000000");
inline const QString Email = QStringLiteral("support@norvane.example");
inline const QString WebAddress = QStringLiteral("www.norvane.example");
inline const QString Intro = QStringLiteral("诺凡软件工作室：用友小型企业软件的维护、数据修复与二次开发服务");
} // namespace notice_defaults

/// True when a file or folder of that exact path exists.
bool fileExists(const QString &path);
/// True when a line of the code page 936 text file contains text.
bool fileContainsText(const QString &path, const QString &text);

/// Opens a web address in the user's browser. An empty target does nothing
/// and returns true; only http:// and https:// addresses are opened, anything
/// else returns false. Failures are not reported to the user.
bool openWithShell(const QString &target, QWidget *owner = nullptr);
/// Replaces the browser launch (tests); an empty function restores QDesktopServices.
void setShellOpener(std::function<bool(const QUrl &)> opener);

} // namespace nv

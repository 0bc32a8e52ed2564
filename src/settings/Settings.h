#pragma once

#include "settings/AppFolders.h"
#include "settings/ProfileText.h"

#include <QList>
#include <QPair>
#include <QString>

namespace nv {

/// appFolder() (AppFolders.h) + "/Server.INI".
QString settingsPath();

/// Value of key in section of Server.INI, cleaned: "//" comment rule, NUL
/// removal, space trim, at most 254 code-page-936 bytes.
QString readSetting(const QString &section, const QString &key, const QString &def);

/// How long a write (a row of the edit grid, a category or properties
/// save) may wait for the server before it is cancelled, in seconds: key
/// WriteTimeout of section [Database] (a key of this program's own); 30 when
/// missing or not a whole number, 0 for no limit.
int writeTimeoutSeconds();
/// Stores value under key in section of Server.INI (read-only mark cleared
/// before and set after; written to a temporary file and renamed over the
/// old one). A failed write is not reported and leaves the old file intact.
/// Line breaks in value are dropped (a value is one line).
void writeSetting(const QString &section, const QString &key, const QString &value);
/// Stores several keys of one section in one write of the file (each as
/// writeSetting would). Returns false when the file could not be written.
bool writeSettings(const QString &section, const QList<QPair<QString, QString>> &values);
/// Text with every character of the given code removed.
QString stripChar(const QString &text, int code);

/// The same reader and writer on any profile file (the notice file's twin
/// reader). Both read and write code page 936; names match without regard to
/// case, the first matching section and key win, and a write changes only the
/// value of that key (or appends the key, or the section and key).
QString readProfileValue(const QString &file, const QString &section, const QString &key, const QString &def);
/// Returns false when the file could not be written (the old file stays intact).
bool writeProfileValue(const QString &file, const QString &section, const QString &key, const QString &value);
bool writeProfileValues(const QString &file, const QString &section, const QList<QPair<QString, QString>> &values);

/// A profile file read once, for a run of lookups that each give what
/// readProfileValue gives (the login dialog reads every product name at load;
/// reading the file for each of them would take the square of its size).
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const QString &file);
    QString value(const QString &section, const QString &key, const QString &def = {}) const;
    /// Whether the key is present (with any value, empty included).
    bool contains(const QString &section, const QString &key) const;

private:
    profile::Index m_index;
};

/// "Count" as a number: the leading number of the value rounded half to
/// even, 0 when it does not begin with a number, 16-bit signed.
int settingCount(const QString &value);

/// The stored form of the password (PasswordStore.h): on Linux a libsodium
/// secret box with the user's key, as hexadecimal of nonce and ciphertext; on
/// Windows the user's data protection (DPAPI). Empty stays empty. Without a
/// usable key the result is empty (never the clear text) and whyNot, when
/// given, says why in words for the user.
QString protectPassword(const QString &password, QString *whyNot = nullptr);
/// The password from its stored form; a value that does not unprotect is
/// taken unchanged as a plain password.
QString unprotectPassword(const QString &stored);
/// Stores the password in [Password] of Server.INI, in one write: its
/// protected form in Pwd, and where that is longer than a value can hold
/// (254 bytes) the rest in Pwd2, Pwd3, ..., 254 characters each; pieces of
/// an earlier, longer form are emptied. Returns empty text when it is stored;
/// otherwise why not, for the user (nothing is then stored: Pwd is emptied).
QString storePassword(const QString &password);
/// The password that storePassword stored (Pwd joined with the pieces that
/// follow it), or, when that does not unprotect, Pwd alone as
/// unprotectPassword reads it (a plain password of an earlier installation).
QString storedPassword(const ProfileSnapshot &settings);
/// The per-user key file, userFolder() + "/key" (~/.config/norvane/key,
/// created with mode 0600 on first use; never replaced). Tests must point it
/// into a temporary folder: the edit journal goes beside it. Without a usable
/// key protectPassword returns "" (never the clear text). Windows keeps no key
/// file (DPAPI holds the key): there the name only places the journal.
QString keyFilePath();
void setKeyFilePath(const QString &path);

} // namespace nv

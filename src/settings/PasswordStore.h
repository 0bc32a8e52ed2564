#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How the stored password is protected, one file per system beside this one.
// Linux: a libsodium secret box under a random key of the user's own, kept in
// a private key file (keyFilePath()); the form is hexadecimal digits only.
// Windows: the system's data protection (DPAPI, the current user's), in a
// form that begins with "dpapi:"; no key file. Neither system takes the
// other's form for its own: it reads as a plain password.

namespace nv::passwordstore {

/// The protected form of the password's UTF-8 bytes (never empty for
/// non-empty bytes), or empty text with why not, for the user: never the
/// clear text.
QString protect(const QByteArray &password, QString &whyNot);
/// The password's UTF-8 bytes from a form protect made for the current user;
/// nothing when the text is no such form or does not open.
std::optional<QByteArray> open(const QString &stored);

} // namespace nv::passwordstore

// The stored password in Server.INI: its protected form (PasswordStore.h,
// one file per system) in [Password], split into pieces where it is longer
// than a value can hold.
#include "settings/AppFolders.h"
#include "settings/PasswordStore.h"
#include "settings/Settings.h"

#include <QDir>

#include <optional>

namespace nv {
namespace {

QString &keyFileOverride()
{
    static QString path;
    return path;
}

/// The password in a protected form, or nothing when it does not unprotect.
std::optional<QString> openProtected(const QString &stored)
{
    if (std::optional<QByteArray> plain = passwordstore::open(stored))
        return QString::fromUtf8(*plain);
    return std::nullopt;
}

const QString PasswordSection = QStringLiteral("Password");
const QString PasswordKey = QStringLiteral("Pwd");
/// A value holds at most 254 bytes; the protected form of a longer password
/// goes on in Pwd2, Pwd3, ... (128 four-byte characters take five pieces).
constexpr int PieceChars = 254;
constexpr int MaxPieces = 32;

QString pieceKey(int n)
{
    return n == 1 ? PasswordKey : PasswordKey + QString::number(n);
}

} // namespace

QString keyFilePath()
{
    if (!keyFileOverride().isEmpty())
        return keyFileOverride();
    return QDir(userFolder()).filePath(QStringLiteral("key"));
}

void setKeyFilePath(const QString &path)
{
    keyFileOverride() = path;
}

QString protectPassword(const QString &password, QString *whyNot)
{
    if (whyNot)
        whyNot->clear();
    if (password.isEmpty())
        return {};
    QString problem;
    const QString stored = passwordstore::protect(password.toUtf8(), problem);
    if (stored.isEmpty() && whyNot)
        *whyNot = problem.isEmpty() ? QStringLiteral("密码无法加密保存") : problem;
    return stored; // never the password in clear
}

QString unprotectPassword(const QString &stored)
{
    return openProtected(stored).value_or(stored);
}

QString storePassword(const QString &password)
{
    QString whyNot;
    const QString stored = protectPassword(password, &whyNot);
    QList<QPair<QString, QString>> values;
    int n = 1;
    for (qsizetype at = 0; at < stored.size() || n == 1; at += PieceChars, ++n)
        values.append({pieceKey(n), stored.mid(at, PieceChars)});
    // Pieces of an earlier, longer password are emptied: the reader stops at the first empty one.
    const ProfileSnapshot before(settingsPath());
    for (; n <= MaxPieces && before.contains(PasswordSection, pieceKey(n)); ++n)
        values.append({pieceKey(n), QString()});
    if (!writeSettings(PasswordSection, values) && whyNot.isEmpty())
        whyNot = QStringLiteral("设置文件“%1”无法写入").arg(settingsPath());
    return whyNot;
}

QString storedPassword(const ProfileSnapshot &settings)
{
    const QString first = settings.value(PasswordSection, PasswordKey);
    QString joined = first;
    for (int n = 2; n <= MaxPieces; ++n) {
        const QString piece = settings.value(PasswordSection, pieceKey(n));
        if (piece.isEmpty())
            break;
        joined += piece;
    }
    if (joined.size() > first.size())
        if (std::optional<QString> password = openProtected(joined))
            return *password;
    return unprotectPassword(first);
}

} // namespace nv

// The stored password on Windows: the system's data protection (DPAPI) for
// the current user, never asking anything on screen. The form is "dpapi:"
// and the hexadecimal of the protected bytes: no key file is kept.
#include "settings/PasswordStore.h"

#include <windows.h>
// after <windows.h>, whose types it uses
#include <wincrypt.h>

namespace nv::passwordstore {
namespace {

const QString Prefix = QStringLiteral("dpapi:");

/// Ties the protected bytes to this use: another program's DPAPI data does not open here.
DATA_BLOB entropy()
{
    static char purpose[] = "Norvane Server.INI [Password]";
    return DATA_BLOB{DWORD(sizeof purpose - 1), reinterpret_cast<BYTE *>(purpose)};
}

QByteArray taken(DATA_BLOB &blob)
{
    QByteArray out(reinterpret_cast<const char *>(blob.pbData), qsizetype(blob.cbData));
    SecureZeroMemory(blob.pbData, blob.cbData);
    LocalFree(blob.pbData);
    return out;
}

} // namespace

QString protect(const QByteArray &password, QString &whyNot)
{
    DATA_BLOB in{DWORD(password.size()), reinterpret_cast<BYTE *>(const_cast<char *>(password.constData()))};
    DATA_BLOB salt = entropy();
    DATA_BLOB out{};
    if (!CryptProtectData(&in, nullptr, &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        whyNot = QStringLiteral("Windows 的数据保护（DPAPI）无法加密密码（错误 %1）").arg(GetLastError());
        return {};
    }
    return Prefix + QString::fromLatin1(taken(out).toHex());
}

std::optional<QByteArray> open(const QString &stored)
{
    if (!stored.startsWith(Prefix))
        return std::nullopt;
    const QString digits = stored.mid(Prefix.size());
    bool isHex = !digits.isEmpty() && digits.size() % 2 == 0;
    for (QChar c : digits)
        isHex = isHex && ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'));
    if (!isHex)
        return std::nullopt;
    QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    DATA_BLOB in{DWORD(bytes.size()), reinterpret_cast<BYTE *>(bytes.data())};
    DATA_BLOB salt = entropy();
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, &salt, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    return taken(out);
}

} // namespace nv::passwordstore

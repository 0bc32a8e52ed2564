// Code page 936 through the Windows code page functions, named explicitly
// (the system's ANSI code page may be another).
#include "text/Cp936Codec.h"

#include <windows.h>

namespace nv::cp936 {
namespace {

constexpr UINT CodePage = 936;

/// The UTF-16 units as code page 936; false when one of them has no form
/// there (no best-fit stand-ins: a character converts exactly or not at all).
bool encodeExactly(const wchar_t *units, int count, QByteArray &out)
{
    out.clear();
    if (count == 0)
        return true;
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, units, count, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return false;
    out.resize(size);
    usedDefault = FALSE;
    const int n =
        WideCharToMultiByte(CodePage, WC_NO_BEST_FIT_CHARS, units, count, out.data(), size, nullptr, &usedDefault);
    if (n != size || usedDefault) {
        out.clear();
        return false;
    }
    return true;
}

/// The bytes as UTF-16 text; false when one of them is invalid.
bool decodeExactly(const char *bytes, int count, QString &out)
{
    out.clear();
    if (count == 0)
        return true;
    const int size = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, count, nullptr, 0);
    if (size <= 0)
        return false;
    out.resize(size);
    const int n = MultiByteToWideChar(CodePage, MB_ERR_INVALID_CHARS, bytes, count,
                                      reinterpret_cast<wchar_t *>(out.data()), size);
    if (n != size) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace

QByteArray encode(const QString &text, const QByteArray &replacement)
{
    const auto *units = reinterpret_cast<const wchar_t *>(text.utf16());
    QByteArray out;
    if (encodeExactly(units, int(text.size()), out))
        return out;
    // Character by character (a surrogate pair is one), replacing those that do not convert.
    out.clear();
    QByteArray one;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate() ? 2 : 1;
        out += encodeExactly(units + i, int(n), one) ? one : replacement;
        i += n;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    QString out;
    if (decodeExactly(bytes.constData(), int(bytes.size()), out))
        return out;
    // Character by character: a lead byte and its trail byte, or one byte.
    out.clear();
    QString one;
    for (qsizetype i = 0; i < bytes.size();) {
        const qsizetype n = badLength(bytes.constData() + i, bytes.size() - i);
        out += decodeExactly(bytes.constData() + i, int(n), one) ? one : QString(QChar(0xFFFD));
        i += n;
    }
    return out;
}

} // namespace nv::cp936

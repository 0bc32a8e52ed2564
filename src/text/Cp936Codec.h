#pragma once

#include <QByteArray>
#include <QString>

// The system's own code page 936 conversion, one file per system beside this
// one (iconv on Linux, the Windows code page functions on Windows). Both keep
// the same rules: a conversion always finishes, each character the code page
// lacks and each invalid byte sequence is replaced and skipped.

namespace nv::cp936 {

/// The text in code page 936; each character the code page lacks becomes
/// replacement (which may be empty).
QByteArray encode(const QString &text, const QByteArray &replacement);
/// The text from code page 936 bytes; each invalid byte (or a lead byte with
/// a trail byte the code page does not map: the two) becomes U+FFFD.
QString decode(const QByteArray &bytes);

/// How many bytes a character that does not convert takes: a lead byte with
/// a trail byte in the trail range is one (unmapped) character, anything
/// else one byte.
inline qsizetype badLength(const char *p, qsizetype left)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 0x81 && c <= 0xFE && left >= 2) {
        const unsigned char t = static_cast<unsigned char>(p[1]);
        if (t >= 0x40 && t <= 0xFE && t != 0x7F)
            return 2;
    }
    return 1;
}

} // namespace nv::cp936

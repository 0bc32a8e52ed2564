#pragma once

#include <QByteArray>
#include <QString>

namespace nv {

/// Code page 936 (GBK) bytes from Unicode text; characters that the code
/// page cannot hold become '?'.
QByteArray toCp936(const QString &text);
/// Unicode text from code page 936 bytes; invalid bytes become U+FFFD.
QString fromCp936(const QByteArray &bytes);
/// Number of bytes the character takes in code page 936 (1 or 2; 1 for a
/// character the code page lacks).
int cp936Bytes(char32_t ch);
/// The character's code in code page 936: its byte (below 0x100) or its two
/// bytes as lead * 256 + trail; 0 when the code page lacks it.
unsigned cp936Code(char32_t ch);
/// Half-width cells a text takes: 2 for a two-byte character of code page 936, else 1.
int displayWidth(const QString &text);

} // namespace nv

/*
 * Converts text to and from code page 936 through the system's codec and measures text in that
 * code page's bytes. Measuring a string asks for the code of each character, which is encoded once
 * and then kept in a table all threads share.
 */
#include "text/Encoding.h"

#include "text/Cp936Codec.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace nv {

QByteArray toCp936(const QString &text)
{
    return cp936::encode(text, QByteArray("?"));
}

QString fromCp936(const QByteArray &bytes)
{
    return cp936::decode(bytes);
}

int cp936Bytes(char32_t ch)
{
    // A character the code page lacks has code 0 and counts one byte, like the "?" toCp936 writes
    // for it.
    return cp936Code(ch) > 0xFF ? 2 : 1;
}

unsigned cp936Code(char32_t ch)
{
    if (ch < 0x80)
        return unsigned(ch);
    if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return 0; // outside the code page
    // Code per BMP character, learnt on first use: 0 unknown, 1 missing, else the code.
    static std::array<std::atomic<uint16_t>, 0x10000> known{};
    uint16_t code = known[ch].load(std::memory_order_relaxed);
    if (code == 0) {
        const QByteArray out = cp936::encode(QString(QChar(char16_t(ch))), QByteArray());
        const auto byte = [&out](int i) { return uint16_t(static_cast<unsigned char>(out[i])); };
        // U+4E2D encodes to D6 D0 and is kept as 0xD6D0; empty output means missing. The marker 1
        // is free because ASCII returned earlier.
        code = out.size() == 2 ? uint16_t(byte(0) << 8 | byte(1)) : out.size() == 1 ? byte(0) : 1;
        known[ch].store(code, std::memory_order_relaxed);
    }
    return code == 1 ? 0 : code;
}

int displayWidth(const QString &text)
{
    int width = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i; // outside the code page: one cell
        width += cp936Bytes(ch.unicode());
    }
    return width;
}

} // namespace nv

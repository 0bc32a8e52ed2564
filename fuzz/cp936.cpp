// Code page 936 conversion: any bytes convert without a crash, keep every
// byte below 0x40 (line breaks, '=', '[' of the profile layout) where it was,
// and give at most one character per byte; text converts to exactly the
// bytes iconv gives character by character, '?' for a character the code
// page lacks, and text the code page holds reads back unchanged.
#include "FuzzSupport.h"

#include "text/Encoding.h"

using namespace nv;
using namespace nv::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));

    // Bytes as code page 936.
    const QString decoded = fromCp936(bytes);
    FUZZ_CHECK(decoded.size() <= bytes.size(), "%d characters from %d bytes", int(decoded.size()), int(bytes.size()));
    // A byte below 0x40 is never part of a two-byte character: each stays.
    QByteArray low, lowBack;
    for (char b : bytes)
        if (uchar(b) < 0x40)
            low += b;
    for (QChar c : decoded)
        if (c.unicode() < 0x40)
            lowBack += char(c.unicode());
    FUZZ_CHECK(low == lowBack, "bytes below 0x40 changed: %s", show(bytes).c_str());
    (void)toCp936(decoded);
    (void)displayWidth(decoded);

    // Bytes as UTF-8 text.
    const QString textIn = QString::fromUtf8(bytes);
    QByteArray want;
    QString held;
    for (char32_t c : textIn.toUcs4()) {
        if (const auto b = cp936Of(c)) {
            want += *b;
            held += QString::fromUcs4(&c, 1);
        } else if (c == 0) {
            want += '\0';
            held += QChar(0);
        } else {
            want += '?';
        }
        if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
            const int n = cp936Bytes(c);
            const auto b = cp936Of(c);
            FUZZ_CHECK(n == (b ? int(b->size()) : 1), "width of U+%04X: %d", unsigned(c), n);
        }
    }
    const QByteArray encoded = toCp936(textIn);
    FUZZ_CHECK(encoded == want, "%s encoded as %s, expected %s", show(textIn).c_str(), show(encoded).c_str(),
               show(want).c_str());
    FUZZ_CHECK(fromCp936(toCp936(held)) == held, "round trip of %s", show(held).c_str());
    return 0;
}

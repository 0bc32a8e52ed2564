/*
 * Converts text between Unicode and code page 936 through iconv and measures it in half-width
 * cells. Both directions run the same conversion loop, to which the caller gives a replacement and
 * a rule for the length of a rejected character. Code lookup sends a single character through that
 * loop and keeps the answer in a table shared by the whole process; byte counts and display widths
 * are derived from it. An iconv descriptor carries state, so the converters are kept per thread.
 */
#include "text/Encoding.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace nv {

namespace {

/// One iconv conversion, reset before each use. Invalid or unconvertible
/// input is replaced and skipped so a conversion always finishes.
class Converter {
public:
    Converter(const char *to, const char *from) : m_cd(iconv_open(to, from)) {}
    ~Converter()
    {
        if (m_cd != iconv_t(-1))
            iconv_close(m_cd);
    }
    Converter(const Converter &) = delete;
    Converter &operator=(const Converter &) = delete;

    bool valid() const { return m_cd != iconv_t(-1); }

    /// skipLength(p, left) gives how many input bytes a bad character takes.
    template <typename Skip> QByteArray run(const QByteArray &in, const QByteArray &replacement, Skip skipLength)
    {
        QByteArray out;
        if (!valid())
            return out;
        // Null buffers put the descriptor back in its initial state, so nothing left from an
        // earlier run affects this one.
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 16);
        char *src = const_cast<char *>(in.constData());
        size_t srcLeft = size_t(in.size());
        char *dst = out.data();
        size_t dstLeft = size_t(out.size());
        while (srcLeft > 0) {
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
                break;
            if (errno == E2BIG) {
                // iconv has already moved src and dst past what it converted. Only dst needs
                // rebasing, from an offset taken before the resize, because the resize may move
                // the buffer.
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
                continue;
            }
            // EILSEQ or EINVAL (a cut sequence at the end): replace and go on.
            if (dstLeft < size_t(replacement.size())) {
                const qsizetype used = dst - out.data();
                out.resize(out.size() * 2 + replacement.size());
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
            }
            std::memcpy(dst, replacement.constData(), size_t(replacement.size()));
            dst += replacement.size();
            dstLeft -= size_t(replacement.size());
            // At least one byte is skipped, so the loop always advances, and never more than
            // remain: a four-byte lead with two bytes left skips two.
            const size_t skip = std::min(srcLeft, std::max<size_t>(1, skipLength(src, srcLeft)));
            src += skip;
            srcLeft -= skip;
        }
        out.resize(dst - out.data());
        return out;
    }

private:
    iconv_t m_cd;
};

size_t utf8Length(const char *p, size_t)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80)
        return 1;
    if (c >= 0xF0)
        return 4;
    if (c >= 0xE0)
        return 3;
    if (c >= 0xC0)
        return 2;
    return 1;
}

size_t cp936Length(const char *p, size_t left)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    // A lead byte with a valid trail byte is one (unmapped) character.
    if (c >= 0x81 && c <= 0xFE && left >= 2) {
        const unsigned char t = static_cast<unsigned char>(p[1]);
        // The pair 0x81 0x30 fails this test, so only 0x81 is replaced and 0x30 is read again as
        // the digit 0.
        if (t >= 0x40 && t <= 0xFE && t != 0x7F)
            return 2;
    }
    return 1;
}

} // namespace

QByteArray toCp936(const QString &text)
{
    thread_local Converter conv("CP936", "UTF-8");
    return conv.run(text.toUtf8(), QByteArray("?"), utf8Length);
}

QString fromCp936(const QByteArray &bytes)
{
    thread_local Converter conv("UTF-8", "CP936");
    return QString::fromUtf8(conv.run(bytes, QByteArray("\xEF\xBF\xBD"), cp936Length));
}

int cp936Bytes(char32_t ch)
{
    return cp936Code(ch) > 0xFF ? 2 : 1;
}

unsigned cp936Code(char32_t ch)
{
    if (ch < 0x80)
        return unsigned(ch);
    // This check also keeps ch within the bounds of the table below.
    if (ch > 0xFFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return 0; // outside the code page
    // Code per BMP character, learnt on first use: 0 unknown, 1 missing, else the code.
    static std::array<std::atomic<uint16_t>, 0x10000> known{};
    // Relaxed order is enough: threads that meet an unknown character together compute and store
    // the same value, and no other data depends on it.
    uint16_t code = known[ch].load(std::memory_order_relaxed);
    if (code == 0) {
        thread_local Converter conv("CP936", "UTF-8");
        // With an empty replacement a character the code page lacks gives no bytes, which tells it
        // apart from a real question mark.
        const QByteArray out = conv.run(QString(QChar(char16_t(ch))).toUtf8(), QByteArray(), utf8Length);
        const auto byte = [&out](int i) { return uint16_t(static_cast<unsigned char>(out[i])); };
        // 中 converts to D6 D0 and is stored as 0xD6D0. The marker 1 cannot clash with a real code,
        // since U+0001 has already returned above.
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
        // A lone surrogate has code 0 and so counts as one cell; "A中" gives 1 + 2 = 3.
        width += cp936Bytes(ch.unicode());
    }
    return width;
}

} // namespace nv

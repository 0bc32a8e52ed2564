// Code page 936 through glibc's iconv.
#include "text/Cp936Codec.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace nv::cp936 {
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
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        out.resize(in.size() * 2 + 16);
        char *src = const_cast<char *>(in.constData());
        size_t srcLeft = size_t(in.size());
        char *dst = out.data();
        size_t dstLeft = size_t(out.size());
        while (srcLeft > 0) {
            // iconv moves src and dst past whatever it converted even when it fails, so each round
            // resumes at the character that stopped it.
            if (iconv(m_cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
                break;
            if (errno == E2BIG) {
                // Resizing may move the buffer, so the write position is kept as an offset and dst
                // is rebuilt from it.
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
            // At least one byte, so the loop advances, and at most what is left: a four-byte lead
            // with two bytes remaining skips two, where srcLeft would otherwise wrap round.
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

// Goes by the lead byte alone, so a whole character gets one replacement: 0xF0 skips four bytes. A
// stray continuation byte (0x80 to 0xBF) counts as one.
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

// With 0x81 0x20 only the first byte is replaced, since 0x20 is no trail byte, and the space after
// it converts normally.
size_t cp936Length(const char *p, size_t left)
{
    return size_t(badLength(p, qsizetype(left)));
}

} // namespace

QByteArray encode(const QString &text, const QByteArray &replacement)
{
    // An iconv handle carries conversion state, so two threads must not use it at once; one per
    // thread also saves opening it on every call.
    thread_local Converter conv("CP936", "UTF-8");
    return conv.run(text.toUtf8(), replacement, utf8Length);
}

QString decode(const QByteArray &bytes)
{
    thread_local Converter conv("UTF-8", "CP936");
    // The replacement is U+FFFD already in UTF-8, because run copies it into the output
    // unconverted.
    return QString::fromUtf8(conv.run(bytes, QByteArray("\xEF\xBF\xBD"), cp936Length));
}

} // namespace nv::cp936

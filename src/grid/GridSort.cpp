#include "grid/GridSort.h"

#include "text/Encoding.h"

#include <QByteArray>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace nv::gridsort {

namespace {

constexpr size_t SmallGroup = 32; // below this, compare instead of distributing

/// Bytes depth .. depth+7 of the key, big-endian, zero past its end.
uint64_t prefixAt(const Key &k, uint32_t depth)
{
    unsigned char b[8] = {};
    if (k.size > depth)
        std::memcpy(b, k.data + depth, std::min<size_t>(k.size - depth, 8));
    uint64_t p = 0;
    for (unsigned char x : b)
        p = (p << 8) | x;
    return p;
}

/// Byte order from depth on (the bytes before depth are equal), the shorter first on a tie.
bool lessFrom(const Key &a, const Key &b, uint32_t depth)
{
    const uint32_t n = std::min(a.size, b.size);
    if (n > depth) {
        const int r = std::memcmp(a.data + depth, b.data + depth, n - depth);
        if (r != 0)
            return r < 0;
    }
    return a.size < b.size;
}

/// Stable LSD radix sort of the prefixes; passes over a byte that all keys share are skipped.
void radix(Key *first, size_t n, Key *tmp, bool descending)
{
    size_t count[8][256] = {};
    for (size_t i = 0; i < n; ++i) {
        const uint64_t p = descending ? ~first[i].prefix : first[i].prefix;
        for (int b = 0; b < 8; ++b)
            ++count[b][(p >> (8 * b)) & 0xFF];
    }
    Key *src = first, *dst = tmp;
    for (int b = 0; b < 8; ++b) {
        const uint64_t sample = descending ? ~first[0].prefix : first[0].prefix;
        if (count[b][(sample >> (8 * b)) & 0xFF] == n)
            continue; // every key has the same byte here
        size_t offset[256];
        size_t sum = 0;
        for (int v = 0; v < 256; ++v) {
            offset[v] = sum;
            sum += count[b][v];
        }
        for (size_t i = 0; i < n; ++i) {
            const uint64_t p = descending ? ~src[i].prefix : src[i].prefix;
            dst[offset[(p >> (8 * b)) & 0xFF]++] = src[i];
        }
        std::swap(src, dst);
    }
    if (src != first)
        std::copy(src, src + n, first);
}

void sortRange(Key *first, size_t n, uint32_t depth, Key *tmp, bool descending, bool prefixReady = false)
{
    if (n < 2)
        return;
    if (n <= SmallGroup) {
        if (descending)
            std::stable_sort(first, first + n, [depth](const Key &a, const Key &b) { return lessFrom(b, a, depth); });
        else
            std::stable_sort(first, first + n, [depth](const Key &a, const Key &b) { return lessFrom(a, b, depth); });
        return;
    }
    if (!prefixReady)
        for (size_t i = 0; i < n; ++i)
            first[i].prefix = prefixAt(first[i], depth);
    radix(first, n, tmp, descending);

    // Runs of an equal prefix: keys that end within these eight bytes are
    // settled by length; the longer ones go on with the next eight bytes.
    const uint32_t next = depth + 8;
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && first[j].prefix == first[i].prefix)
            ++j;
        if (j - i > 1) {
            Key *g = first + i;
            const size_t len = j - i;
            // Stable partition: ending keys before the longer ones ascending, after them descending.
            size_t ending = 0, cont = 0;
            for (size_t k = 0; k < len; ++k)
                (g[k].size <= next ? ending : cont)++;
            if (ending > 0 && cont > 0) {
                size_t e = descending ? cont : 0, c = descending ? 0 : ending;
                for (size_t k = 0; k < len; ++k)
                    tmp[g[k].size <= next ? e++ : c++] = g[k];
                std::copy(tmp, tmp + len, g);
            }
            Key *endFirst = descending ? g + cont : g;
            Key *contFirst = descending ? g : g + ending;
            // Equal padded bytes: only the length (trailing zero bytes) can differ.
            if (ending > 1 && std::any_of(endFirst + 1, endFirst + ending,
                                          [s = endFirst->size](const Key &k) { return k.size != s; })) {
                if (descending)
                    std::stable_sort(endFirst, endFirst + ending,
                                     [](const Key &a, const Key &b) { return a.size > b.size; });
                else
                    std::stable_sort(endFirst, endFirst + ending,
                                     [](const Key &a, const Key &b) { return a.size < b.size; });
            }
            sortRange(contFirst, cont, next, tmp, descending);
        }
        i = j;
    }
}

void sortPrefixes(std::vector<Key> &keys, bool descending)
{
    if (keys.size() < 2)
        return;
    // Counted from the smallest, the keys share their high bytes (small
    // numbers of either sign, dates of a few decades), and radix skips those.
    const uint64_t least = std::min_element(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
                               return a.prefix < b.prefix;
                           })->prefix;
    for (Key &k : keys)
        k.prefix -= least;
    std::vector<Key> tmp(keys.size());
    radix(keys.data(), keys.size(), tmp.data(), descending);
}

constexpr uint64_t SignBit = uint64_t(1) << 63;

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

/// Writes the collation bytes of n UTF-8 bytes at out (at most 4 per input
/// byte) and returns the end. A byte that starts no valid sequence stands
/// for the character of its value.
char *collate(const unsigned char *p, size_t n, char *out)
{
    const unsigned char *const end = p + n;
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            *out++ = char(c);
            ++p;
            continue;
        }
        char32_t cp = c;
        size_t len = 1;
        if (c >= 0xC2 && c < 0xE0 && end - p >= 2 && continuation(p[1])) {
            cp = (char32_t(c & 0x1F) << 6) | (p[1] & 0x3F);
            len = 2;
        } else if (c >= 0xE0 && c < 0xF0 && end - p >= 3 && continuation(p[1]) && continuation(p[2])) {
            cp = (char32_t(c & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            len = 3;
        } else if (c >= 0xF0 && c < 0xF5 && end - p >= 4 && continuation(p[1]) && continuation(p[2]) &&
                   continuation(p[3])) {
            cp = (char32_t(c & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) | (char32_t(p[2] & 0x3F) << 6) |
                 (p[3] & 0x3F);
            len = 4;
        }
        p += len;
        const unsigned code = cp936Code(cp);
        if (code > 0xFF) {
            *out++ = char(code >> 8);
            *out++ = char(code & 0xFF);
        } else if (code != 0) {
            *out++ = char(code);
        } else {
            // After every code of the code page, whose lead bytes end at 0xFE.
            *out++ = char(0xFF);
            *out++ = char((cp >> 16) & 0xFF);
            *out++ = char((cp >> 8) & 0xFF);
            *out++ = char(cp & 0xFF);
        }
    }
    return out;
}

bool isAscii(const char *p, size_t n)
{
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ull)
            return false;
    }
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) & 0x80)
            return false;
    return true;
}

bool isBlank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

QByteArrayView trimmed(QByteArrayView t)
{
    qsizetype b = 0, e = t.size();
    while (b < e && isBlank(t[b]))
        ++b;
    while (e > b && isBlank(t[e - 1]))
        --e;
    return t.sliced(b, e - b);
}

/// The text of a number without blanks around it and without a leading "+".
QByteArrayView numberText(QByteArrayView text)
{
    QByteArrayView t = trimmed(text);
    if (t.size() > 1 && t[0] == '+' && t[1] != '-' && t[1] != '+')
        t = t.sliced(1);
    return t;
}

/// Reads up to maxDigits digits (at least one) at t[i].
bool digits(QByteArrayView t, qsizetype &i, int maxDigits, unsigned &v)
{
    v = 0;
    int n = 0;
    while (i < t.size() && n < maxDigits && t[i] >= '0' && t[i] <= '9') {
        v = v * 10 + unsigned(t[i] - '0');
        ++i;
        ++n;
    }
    return n > 0;
}

} // namespace

void sortKeys(std::vector<Key> &keys, bool descending)
{
    if (keys.size() < 2)
        return;
    std::vector<Key> tmp(keys.size());
    sortRange(keys.data(), keys.size(), 0, tmp.data(), descending, true);
}

uint64_t prefixOf(QByteArrayView text)
{
    return prefixAt(Key{0, text.data(), uint32_t(text.size()), 0}, 0);
}

uint64_t integerKey(int64_t v)
{
    return uint64_t(v) ^ SignBit;
}

uint64_t doubleKey(double v)
{
    if (v == 0)
        v = 0.0; // -0 and 0 are one value
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & SignBit) ? ~bits : bits | SignBit;
}

bool readInteger(QByteArrayView text, int64_t &v)
{
    const QByteArrayView t = numberText(text);
    const char *end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, v);
    return !t.isEmpty() && r.ec == std::errc() && r.ptr == end;
}

bool readDouble(QByteArrayView text, double &v)
{
    const QByteArrayView t = numberText(text);
    const char *end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, v);
    return !t.isEmpty() && r.ec == std::errc() && r.ptr == end && !std::isnan(v);
}

bool readDateTime(QByteArrayView text, uint64_t &key)
{
    const QByteArrayView t = trimmed(text);
    qsizetype i = 0;
    unsigned y, mo, d, h = 0, mi = 0, sec = 0, micro = 0;
    if (!digits(t, i, 4, y) || i >= t.size() || (t[i] != '-' && t[i] != '/'))
        return false;
    const char sep = t[i++];
    if (!digits(t, i, 2, mo) || i >= t.size() || t[i] != sep)
        return false;
    ++i;
    if (!digits(t, i, 2, d))
        return false;
    if (i < t.size()) {
        if (t[i] != ' ' && t[i] != 'T')
            return false;
        ++i;
        if (!digits(t, i, 2, h) || i >= t.size() || t[i] != ':')
            return false;
        ++i;
        if (!digits(t, i, 2, mi))
            return false;
        if (i < t.size() && t[i] == ':') {
            ++i;
            if (!digits(t, i, 2, sec))
                return false;
            if (i < t.size() && t[i] == '.') {
                ++i;
                unsigned scale = 100000;
                const qsizetype from = i;
                for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
                    micro += unsigned(t[i] - '0') * scale;
                    scale /= 10;
                }
                if (i == from)
                    return false;
            }
        }
        if (i != t.size())
            return false;
    }
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || sec > 60)
        return false;
    key = ((((((uint64_t(y) * 16 + mo) * 32 + d) * 32 + h) * 64 + mi) * 64 + sec) << 20) | micro;
    return true;
}

QByteArray collationKey(QByteArrayView utf8)
{
    QByteArray out(utf8.size() * 4, Qt::Uninitialized);
    char *end = collate(reinterpret_cast<const unsigned char *>(utf8.data()), size_t(utf8.size()), out.data());
    out.truncate(end - out.data());
    return out;
}

/// Collation bytes of the texts that need other bytes than their own, in
/// blocks that never move.
class CellKeys::Arena {
public:
    /// The key of a text: its own bytes when they are ASCII, else its collation bytes.
    Key textKey(QByteArrayView text, uint32_t id)
    {
        const auto size = uint32_t(text.size());
        if (isAscii(text.data(), size))
            return Key{prefixOf(text), text.data(), size, id};
        char *out = room(size_t(size) * 4);
        const size_t n = size_t(collate(reinterpret_cast<const unsigned char *>(text.data()), size, out) - out);
        m_at += n;
        m_left -= n;
        return Key{prefixOf(QByteArrayView(out, qsizetype(n))), out, uint32_t(n), id};
    }

private:
    char *room(size_t n)
    {
        if (m_left < n) {
            const size_t size = std::max<size_t>(n, size_t(1) << 20);
            m_blocks.push_back(std::make_unique<char[]>(size));
            m_at = m_blocks.back().get();
            m_left = size;
        }
        return m_at;
    }

    std::vector<std::unique_ptr<char[]>> m_blocks;
    char *m_at = nullptr;
    size_t m_left = 0;
};

CellKeys::CellKeys(DataKind kind, size_t count)
    : m_kind(kind), m_keys(count, Key{0, nullptr, 0, 0}), m_groups(count, Blank), m_arena(std::make_unique<Arena>())
{
}

CellKeys::~CellKeys() = default;

void CellKeys::set(size_t i, QByteArrayView utf8, bool null, uint32_t id)
{
    Key &k = m_keys[i];
    k = Key{0, utf8.data(), uint32_t(utf8.size()), id};
    if (m_kind == DataKind::Text) {
        if (null) {
            m_groups[i] = Blank;
        } else {
            k = m_arena->textKey(utf8, id);
            m_groups[i] = Value;
        }
        return;
    }
    if (null || trimmed(utf8).isEmpty()) {
        m_groups[i] = Blank;
        return;
    }
    // Numbers keep their value in the prefix until sortedIds knows whether
    // the column holds fractions: an int64 or a double's bits.
    m_groups[i] = Unread;
    if (m_kind == DataKind::Date) {
        if (readDateTime(utf8, k.prefix))
            m_groups[i] = Value;
        return;
    }
    int64_t v;
    double d;
    if (readInteger(utf8, v)) {
        k.prefix = uint64_t(v);
        m_groups[i] = Value;
    } else if (readDouble(utf8, d)) {
        std::memcpy(&k.prefix, &d, sizeof d);
        m_groups[i] = Fraction;
        m_fractions = true;
    }
}

std::vector<uint32_t> CellKeys::sortedIds(bool descending)
{
    std::vector<uint32_t> blanks;
    std::vector<Key> unread;
    // The values are gathered at the front of m_keys, in their order.
    std::vector<Key> &values = m_keys;
    size_t kept = 0;
    for (size_t i = 0; i < m_keys.size(); ++i) {
        Key k = m_keys[i];
        switch (m_groups[i]) {
        case Blank:
            blanks.push_back(k.id);
            continue;
        case Unread:
            unread.push_back(m_arena->textKey(QByteArrayView(k.data, k.size), k.id));
            continue;
        case Fraction: {
            double d;
            std::memcpy(&d, &k.prefix, sizeof d);
            k.prefix = doubleKey(d);
            break;
        }
        case Value:
            if (m_kind == DataKind::Number)
                k.prefix = m_fractions ? doubleKey(double(int64_t(k.prefix))) : integerKey(int64_t(k.prefix));
            break;
        }
        values[kept++] = k;
    }
    values.resize(kept);
    m_groups = {};
    if (m_kind == DataKind::Text)
        sortKeys(values, descending);
    else
        sortPrefixes(values, descending);
    sortKeys(unread, descending);

    std::vector<uint32_t> ids;
    ids.reserve(blanks.size() + values.size() + unread.size());
    const auto append = [&ids](const std::vector<Key> &keys) {
        for (const Key &k : keys)
            ids.push_back(k.id);
    };
    if (!descending)
        ids.insert(ids.end(), blanks.begin(), blanks.end());
    append(descending ? unread : values);
    append(descending ? values : unread);
    if (descending)
        ids.insert(ids.end(), blanks.begin(), blanks.end());
    return ids;
}

} // namespace nv::gridsort

#include "grid/GridSort.h"

#include <algorithm>
#include <cstring>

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

} // namespace nv::gridsort

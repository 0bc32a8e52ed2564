#pragma once

#include <QByteArrayView>
#include <cstdint>
#include <vector>

namespace nv::gridsort {

/// One row's key for the grid sort: its UTF-8 text and the row id it moves;
/// prefix holds the text's first eight bytes (prefixOf) when given to sortKeys.
struct Key {
    uint64_t prefix;
    const char *data;
    uint32_t size;
    uint32_t id;
};

/// Sorts keys by their bytes (UTF-8 byte order is code point order), keeping
/// equal keys in their order, ascending or descending. A radix sort on eight
/// bytes at a time, so a million keys take a few passes over memory rather
/// than twenty rounds of comparisons.
void sortKeys(std::vector<Key> &keys, bool descending);

/// The first eight bytes of a text, big-endian, zero past its end.
uint64_t prefixOf(QByteArrayView text);

} // namespace nv::gridsort

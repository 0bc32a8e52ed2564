#pragma once

#include "db/DbTypes.h"

#include <QByteArrayView>
#include <cstdint>
#include <memory>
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

/// The keys of one sort, given cell by cell in any order (best in the order
/// their texts lie in memory: each text is read once, when it is given), then
/// sorted into row ids, equal cells in the order of their positions:
/// - Text: by collationKey's bytes.
/// - Number: by value (integers exactly while the column holds no fraction,
///   else as doubles).
/// - Date: by time ("yyyy-MM-dd[ hh:mm[:ss[.f]]]", "/" or "T" also read).
/// Nulls (and, in number and date columns, blank cells) come first when
/// ascending and last when descending; cells a number or date column cannot
/// read come after the values when ascending (before them descending), in
/// text order.
class CellKeys {
public:
    CellKeys(DataKind kind, size_t count);
    ~CellKeys();
    CellKeys(const CellKeys &) = delete;
    CellKeys &operator=(const CellKeys &) = delete;

    /// The cell at position i (0 .. count-1) before the sort, moving row id.
    /// A text cell's bytes must stay alive until sortedIds.
    void set(size_t i, QByteArrayView utf8, bool null, uint32_t id);
    std::vector<uint32_t> sortedIds(bool descending);

private:
    enum Group : unsigned char { Value, Fraction, Blank, Unread };
    class Arena;
    DataKind m_kind;
    std::vector<Key> m_keys;
    std::vector<unsigned char> m_groups;
    std::unique_ptr<Arena> m_arena;
    bool m_fractions = false;
};

/// The bytes by which texts sort: ASCII as it is (so case counts, capitals
/// first), every other character by its code page 936 code (GB 2312 places
/// its level-1 hanzi, the common ones, in pinyin order; the rest by radical
/// and strokes, GBK's additions by code point), characters the code page
/// lacks after all of them by code point.
QByteArray collationKey(QByteArrayView utf8);

/// Order-preserving 64-bit images, for sorting by their unsigned value.
uint64_t integerKey(int64_t v);
uint64_t doubleKey(double v);
/// A number cell's value (ASCII blanks around it and a leading "+" allowed).
bool readInteger(QByteArrayView text, int64_t &v);
bool readDouble(QByteArrayView text, double &v);
/// A date or date and time read into a key that orders by time.
bool readDateTime(QByteArrayView text, uint64_t &key);

} // namespace nv::gridsort

/*
 * Keeps text cells column by column. Cells arrive left to right, m_nextCol names the column that
 * takes the next one, and a row counts once its last column is filled. A cell's text is the arena
 * slice between the previous cell's end and its own, so a view from utf8 lasts only until an
 * append moves the arena.
 */
#include "platform/CellStore.h"

#include <stdexcept>

namespace nv {

CellStore::CellStore(int columns) : m_columns(size_t(columns)) {}

void CellStore::reserveRows(qint64 rows)
{
    for (auto &c : m_columns) {
        c.ends.reserve(size_t(rows));
        c.nulls.reserve(size_t((rows + 63) / 64));
    }
}

void CellStore::appendCell(QByteArrayView utf8)
{
    Column &c = m_columns[size_t(m_nextCol)];
    const size_t cell = c.ends.size();
    // Cells 0, 64, 128 and so on each open a new word of Null bits.
    if (cell % 64 == 0)
        c.nulls.push_back(0);
    if (c.arena.size() + size_t(utf8.size()) > UINT32_MAX)
        throw std::length_error("column text exceeds 4 GiB");
    c.arena.insert(c.arena.end(), utf8.data(), utf8.data() + utf8.size());
    c.ends.push_back(uint32_t(c.arena.size()));
    if (++m_nextCol == int(m_columns.size())) {
        m_nextCol = 0;
        ++m_rows;
    }
}

void CellStore::appendNull()
{
    Column &c = m_columns[size_t(m_nextCol)];
    const size_t cell = c.ends.size();
    // appendCell must run first, as it may add the word whose bit is set next.
    appendCell({});
    c.nulls[cell / 64] |= uint64_t(1) << (cell % 64);
}

bool CellStore::isNull(qint64 row, int col) const
{
    const Column &c = m_columns[size_t(col)];
    return (c.nulls[size_t(row) / 64] >> (size_t(row) % 64)) & 1;
}

QByteArrayView CellStore::utf8(qint64 row, int col) const
{
    const Column &c = m_columns[size_t(col)];
    // With ends {3, 3, 8}, row 1 is empty and row 2 is bytes 3 to 8.
    const uint32_t begin = row == 0 ? 0 : c.ends[size_t(row) - 1];
    const uint32_t end = c.ends[size_t(row)];
    return QByteArrayView(c.arena.data() + begin, qsizetype(end - begin));
}

size_t CellStore::memoryBytes() const
{
    size_t n = 0;
    for (const auto &c : m_columns)
        n += c.arena.capacity() + c.ends.capacity() * sizeof(uint32_t) + c.nulls.capacity() * sizeof(uint64_t);
    return n;
}

} // namespace nv

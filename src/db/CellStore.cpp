/*
 * Packs text cells into byte blocks and finds them again through a three-level index of row
 * starts. put() writes a length prefix and the bytes; a row's last cell also records the row's
 * start and then publishes the new count. The header's inline appends advance the same write
 * position and column counter. Reads go from the index to the row start and walk the prefixes,
 * with no check of row or column.
 */
#include "db/CellStore.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace nv {

namespace {

constexpr size_t PrefixMax = 10; // bytes of a 64-bit variable length number

// Seven bits a byte, lowest first, the high bit meaning more follow: 300 (a text of 299 bytes)
// becomes AC 02.
inline unsigned char *putVarint(unsigned char *p, uint64_t v)
{
    while (v >= 0x80) {
        *p++ = static_cast<unsigned char>(v | 0x80);
        v >>= 7;
    }
    *p++ = static_cast<unsigned char>(v);
    return p;
}

inline const unsigned char *getVarint(const unsigned char *p, uint64_t &v)
{
    uint64_t r = *p & 0x7f;
    int shift = 7;
    while (*p++ & 0x80) {
        r |= uint64_t(*p & 0x7f) << shift;
        shift += 7;
    }
    v = r;
    return p;
}

} // namespace

CellStore::CellStore(int columns) : m_cols(std::max(columns, 0)) {}

CellStore::~CellStore() = default;

void CellStore::ensureRoom(size_t bytes)
{
    if (size_t(m_end - m_at) >= bytes)
        return;
    // The row being built moves with the new cell, so a row never spans blocks.
    const size_t partial = m_rowStart ? size_t(m_at - m_rowStart) : 0;
    const size_t need = partial + bytes;
    // Blocks grow from a few kilobytes (small results stay small) to BlockBytes.
    const size_t grown = std::clamp(m_blockBytes, size_t(4096), BlockBytes);
    // Doubling leaves an oversized row space for further cells, so they do not each copy the whole
    // row again.
    const size_t size = need <= grown ? grown : need * 2;
    auto block = std::make_unique_for_overwrite<unsigned char[]>(size);
    if (partial)
        std::memcpy(block.get(), m_rowStart, partial);
    // A block that held nothing but the moved row is no longer needed.
    if (m_rowStart && !m_blocks.empty() && m_rowStart == m_blocks.back().get()) {
        // m_end still marks the old block's end here, so this must precede the switch to the new
        // block.
        m_blockBytes -= size_t(m_end - m_blocks.back().get());
        m_blocks.pop_back();
    }
    m_rowStart = block.get();
    m_at = block.get() + partial;
    m_end = block.get() + size;
    m_blockBytes += size;
    m_blocks.push_back(std::move(block));
}

void CellStore::put(uint64_t prefix, const char *data, size_t size)
{
    if (m_cols == 0)
        return;
    ensureRoom(PrefixMax + size);
    // Taken only after ensureRoom(), which may have changed blocks.
    if (m_nextCol == 0)
        m_rowStart = m_at;
    m_at = putVarint(m_at, prefix);
    if (size)
        std::memcpy(m_at, data, size);
    m_at += size;
    if (++m_nextCol == m_cols) {
        const qint64 row = m_rows.load(std::memory_order_relaxed);
        const size_t page = size_t(row >> PageBits);
        if (page == m_pageCount) {
            if (page >= (TopChunks << ChunkBits))
                throw std::length_error("too many rows");
            if (!m_top)
                m_top = std::make_unique<Chunk[]>(TopChunks);
            Chunk &chunk = m_top[page >> ChunkBits];
            if (!chunk)
                chunk = std::make_unique<Page[]>(size_t(1) << ChunkBits);
            chunk[page & ((size_t(1) << ChunkBits) - 1)] =
                std::make_unique_for_overwrite<const unsigned char *[]>(size_t(1) << PageBits);
            ++m_pageCount;
        }
        // Row 5000, for example, is slot 904 of page 1 in chunk 0.
        m_top[page >> ChunkBits][page & ((size_t(1) << ChunkBits) - 1)][size_t(row) & ((size_t(1) << PageBits) - 1)] =
            m_rowStart;
        m_nextCol = 0;
        m_rowStart = nullptr;
        // Release pairs with the acquire in rowCount(): a reader that sees the new count also sees
        // the row's bytes and index entry, so this store comes last.
        m_rows.store(row + 1, std::memory_order_release);
    }
}

const unsigned char *const &CellStore::rowStart(qint64 row) const
{
    const size_t page = size_t(row >> PageBits);
    return m_top[page >> ChunkBits][page & ((size_t(1) << ChunkBits) - 1)][size_t(row) & ((size_t(1) << PageBits) - 1)];
}

const unsigned char *CellStore::cellAt(qint64 row, int col) const
{
    const unsigned char *p = rowStart(row);
    // Cells have no offsets of their own, so the cost grows with col. A Null is its prefix alone.
    for (int c = 0; c < col; ++c) {
        uint64_t n;
        p = getVarint(p, n);
        if (n)
            p += n - 1;
    }
    return p;
}

bool CellStore::isNull(qint64 row, int col) const
{
    // Only a Null starts with a zero byte: longer prefixes carry the high bit, as in 80 01 for
    // 128.
    return *cellAt(row, col) == 0;
}

QByteArrayView CellStore::utf8(qint64 row, int col) const
{
    uint64_t n;
    const unsigned char *p = getVarint(cellAt(row, col), n);
    // The view points into the block, so it must not outlive the store.
    return QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(n ? n - 1 : 0));
}

QByteArrayView CellStore::utf8(qint64 row, int col, bool &null) const
{
    uint64_t n;
    const unsigned char *p = getVarint(cellAt(row, col), n);
    null = n == 0;
    return QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(n ? n - 1 : 0));
}

size_t CellStore::memoryBytes() const
{
    // Rounds up, as a partly filled chunk is allocated whole: 4097 pages count as 2 chunks.
    const size_t chunks = (m_pageCount + (size_t(1) << ChunkBits) - 1) >> ChunkBits;
    return m_blockBytes + m_blocks.capacity() * sizeof(void *) + m_pageCount * (sizeof(void *) << PageBits) +
           chunks * (sizeof(Page) << ChunkBits) + (m_top ? TopChunks * sizeof(Chunk) : 0);
}

} // namespace nv

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace nv {

/// Compact, append-only table of text cells (UTF-8) with a Null flag per
/// cell. A loaded result lives here once; grids and the result set share it
/// read-only and keep their own edits beside it.
///
/// Storage: rows are kept whole, one after another, in blocks of up to a
/// megabyte; each cell is its length (plus one, 0 for Null) as a variable
/// length number followed by its bytes, and a paged index gives each row's
/// start. Nothing is ever moved or reallocated once written, so memory grows
/// by the text itself plus about one byte a cell and eight a row, without
/// the copy peaks of a growing array.
///
/// One thread may append while others read: a row becomes visible (in
/// rowCount()) only once it is complete, and nothing a reader can reach is
/// ever moved, so readers look only at rows below the count they read.
class CellStore {
public:
    explicit CellStore(int columns = 0);
    ~CellStore();
    CellStore(const CellStore &) = delete;
    CellStore &operator=(const CellStore &) = delete;

    int columnCount() const { return m_cols; }
    qint64 rowCount() const { return m_rows.load(std::memory_order_acquire); }

    /// Appends one cell to the row being built; a row is complete after
    /// columnCount() cells. Use appendNull for a Null value.
    void appendCell(QByteArrayView utf8)
    {
        // Most cells: short, not the row's last, room in the block.
        const size_t n = size_t(utf8.size());
        if (n < 127 && m_nextCol + 1 < m_cols && size_t(m_end - m_at) > n) {
            if (m_nextCol == 0)
                m_rowStart = m_at;
            *m_at++ = static_cast<unsigned char>(n + 1);
            if (n)
                std::memcpy(m_at, utf8.data(), n);
            m_at += n;
            ++m_nextCol;
            return;
        }
        put(uint64_t(n) + 1, utf8.data(), n);
    }
    void appendNull()
    {
        if (m_nextCol + 1 < m_cols && m_end != m_at) {
            if (m_nextCol == 0)
                m_rowStart = m_at;
            *m_at++ = 0;
            ++m_nextCol;
            return;
        }
        put(0, nullptr, 0);
    }

    bool isNull(qint64 row, int col) const;
    QByteArrayView utf8(qint64 row, int col) const;
    /// The cell's text and, in one look-up, whether it is Null.
    QByteArrayView utf8(qint64 row, int col, bool &null) const;
    QString text(qint64 row, int col) const { return QString::fromUtf8(utf8(row, col)); }

    /// Bytes held (blocks and row index).
    size_t memoryBytes() const;

private:
    static constexpr int PageBits = 12;       // rows per index page: 4096
    static constexpr int ChunkBits = 12;      // index pages per directory chunk: 4096
    static constexpr size_t TopChunks = 1024; // 2^34 rows in all
    static constexpr size_t BlockBytes = size_t(1) << 20;
    using Page = std::unique_ptr<const unsigned char *[]>;
    using Chunk = std::unique_ptr<Page[]>;

    const unsigned char *const &rowStart(qint64 row) const;

    /// Start of cell col of row (at its length prefix).
    const unsigned char *cellAt(qint64 row, int col) const;
    /// Makes room for `bytes` more in the current block, moving the row
    /// being built to a new block when it would not fit.
    void ensureRoom(size_t bytes);
    void put(uint64_t prefix, const char *data, size_t size);

    int m_cols = 0;
    std::atomic<qint64> m_rows{0};
    int m_nextCol = 0;
    std::vector<std::unique_ptr<unsigned char[]>> m_blocks;
    size_t m_blockBytes = 0;       // held by m_blocks
    unsigned char *m_at = nullptr; // next free byte of the current block
    unsigned char *m_end = nullptr;
    unsigned char *m_rowStart = nullptr; // start of the row being built
    // The row index: chunks of pages of row starts, never moved once made.
    std::unique_ptr<Chunk[]> m_top;
    size_t m_pageCount = 0;
};

} // namespace nv

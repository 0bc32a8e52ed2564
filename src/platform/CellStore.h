#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <vector>

namespace nv {

/// Compact, append-only table of text cells (UTF-8), one arena per column,
/// with a Null flag per cell. A loaded result lives here once; grids and the
/// result set share it read-only and keep their own edits beside it.
class CellStore {
public:
    explicit CellStore(int columns = 0);

    int columnCount() const { return int(m_columns.size()); }
    qint64 rowCount() const { return m_rows; }

    void reserveRows(qint64 rows);
    /// Appends one cell to the row being built; a row is complete after
    /// columnCount() cells. Use appendNull for a Null value.
    void appendCell(QByteArrayView utf8);
    void appendNull();

    bool isNull(qint64 row, int col) const;
    QByteArrayView utf8(qint64 row, int col) const;
    QString text(qint64 row, int col) const { return QString::fromUtf8(utf8(row, col)); }

    /// Bytes held (arenas, offsets, Null flags).
    size_t memoryBytes() const;

private:
    struct Column {
        std::vector<char> arena;
        std::vector<uint32_t> ends;   // end offset of each cell in arena
        std::vector<uint64_t> nulls;  // one bit per cell
    };
    std::vector<Column> m_columns;
    qint64 m_rows = 0;
    int m_nextCol = 0;
};

} // namespace nv

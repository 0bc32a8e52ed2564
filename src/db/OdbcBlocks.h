#pragma once

#include "db/CellStore.h"
#include "db/OdbcCells.h"

#include <QStringList>
#include <charconv>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

namespace nv {
class ProgressTicker;
}

namespace nv::odbc {

/// Appends a bound cell that is not cut off (ind is its length, not Null).
inline void appendBoundCell(CellStore &cells, const Column &col, const char *at, SQLLEN ind, std::string &text)
{
    if (col.kind == Kind::Bytes || col.kind == Kind::Binary) {
        cells.appendCell(QByteArrayView(at, qsizetype(ind)));
        return;
    }
    if (col.kind == Kind::Integer) {
        SQLBIGINT v;
        std::memcpy(&v, at, sizeof v);
        char digits[24];
        const auto res = std::to_chars(digits, digits + sizeof digits, v);
        cells.appendCell(QByteArrayView(digits, res.ptr - digits));
        return;
    }
    formatCell(col, at, ind, text);
    cells.appendCell(QByteArrayView(text.data(), qsizetype(text.size())));
}

/// One set of buffers bound per column for a block of rows, and what one
/// SQLFetch into them gave: everything a later fetch on the statement would
/// take away (the cells cut off in the buffers, read whole from their row;
/// the server's messages; a failure) is taken from the statement at once,
/// so that the rows can be stored while the statement fetches the next block.
struct alignas(64) BoundBlock { // a cache line of its own: the two threads use two of them
    struct WholeCell {
        bool null = false;
        std::string text;
    };

    std::vector<std::vector<char>> data;  // per column: width bytes a row
    std::vector<std::vector<SQLLEN>> ind; // per column: one a row

    SQLULEN rows = 0;             // rows to store
    bool end = false;             // SQL_NO_DATA: there are no more
    QStringList messages;         // the server's, that came with the fetch
    std::vector<WholeCell> whole; // the cut-off cells, row by row, read whole
    std::exception_ptr error;     // the fetch failed after `rows` rows
    bool errorInRow = false;      // ... while the row after them was read

    /// Buffers for up to `rows` rows of the columns.
    void allocate(const std::vector<Column> &cols, SQLULEN rows);
    /// Writes the buffers through on the calling thread, all at once, before
    /// the driver fills them there: after another thread has read them, each
    /// of the driver's writes would otherwise wait on its own for the other
    /// processor to give the memory up (on processors without a shared cache
    /// that costs more than storing the rows).
    void claim();
};

/// What the statement's fetches share: the count and status arrays it is
/// bound to, and the block its columns are bound to now.
struct FetchTarget {
    SQLHSTMT st = nullptr;
    const std::vector<Column> *cols = nullptr;
    SQLULEN fetched = 0;
    std::vector<SQLUSMALLINT> status;
    const BoundBlock *bound = nullptr;
};

/// Fetches the next rowset of the statement into the block (bound to it
/// first when another one is), and reads from the statement what the next
/// fetch would take away. Never throws: a failure is kept in the block.
void fetchBlock(FetchTarget &target, BoundBlock &block) noexcept;

/// Stores the block's rows, each after the ticker was told of the rows
/// before it, as the rows are read one by one; false when the ticker stops
/// the read (the rows before stay). Its messages go to `messages` first.
/// \throws DbError the block's failure, after the rows before it
bool storeBlock(const BoundBlock &block, const std::vector<Column> &cols, CellStore &cells, ProgressTicker &ticker,
                QStringList &messages);

} // namespace nv::odbc

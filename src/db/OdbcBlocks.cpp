#include "db/OdbcBlocks.h"

#include "db/LoadProgress.h"

#include <algorithm>
#include <cstring>

namespace nv::odbc {

void BoundBlock::allocate(const std::vector<Column> &cols, SQLULEN n)
{
    data.resize(cols.size());
    ind.resize(cols.size());
    for (size_t c = 0; c < cols.size(); ++c) {
        data[c].resize(size_t(cols[c].width) * n);
        ind[c].resize(n);
    }
}

void BoundBlock::claim()
{
    for (std::vector<char> &d : data)
        std::memset(d.data(), 0, d.size());
    for (std::vector<SQLLEN> &i : ind)
        std::memset(i.data(), 0, i.size() * sizeof(SQLLEN));
}

void fetchBlock(FetchTarget &target, BoundBlock &block) noexcept
{
    block.rows = 0;
    block.end = false;
    block.messages.clear();
    block.whole.clear();
    block.error = nullptr;
    block.errorInRow = false;
    const std::vector<Column> &cols = *target.cols;
    SQLHSTMT st = target.st;
    SQLULEN done = 0; // rows ready to store: counted here, not in the block, whose neighbour the other thread reads
    try {
        if (target.bound != &block) {
            for (size_t c = 0; c < cols.size(); ++c)
                if (!SQL_SUCCEEDED(api().SQLBindCol(st, SQLUSMALLINT(c + 1), cols[c].cType, block.data[c].data(),
                                                    cols[c].width, block.ind[c].data())))
                    throw diagError(st);
            target.bound = &block;
        }
        const SQLRETURN rc = api().SQLFetch(st);
        if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA)
            block.messages = infoMessages(st);
        if (rc == SQL_NO_DATA) {
            block.end = true;
            return;
        }
        if (!SQL_SUCCEEDED(rc))
            throw diagError(st);
        const SQLULEN fetched = std::min<SQLULEN>(target.fetched, target.status.size());
        std::vector<char> scratch;
        for (SQLULEN i = 0; i < fetched; ++i, ++done) {
            if (target.status[i] == SQL_ROW_ERROR)
                throw diagError(st);
            bool positioned = false;
            for (size_t c = 0; c < cols.size(); ++c) {
                const SQLLEN ind = block.ind[c][i];
                if (ind == SQL_NULL_DATA || !truncated(cols[c], ind))
                    continue;
                // Cut off in the buffer: the whole value, from the row.
                block.errorInRow = true;
                if (!positioned) {
                    if (!SQL_SUCCEEDED(api().SQLSetPos(st, SQLSETPOSIROW(i + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
                        throw diagError(st);
                    positioned = true;
                }
                BoundBlock::WholeCell &cell = block.whole.emplace_back();
                cell.null = !getCell(st, SQLUSMALLINT(c + 1), cols[c], cell.text, scratch);
                block.errorInRow = false;
            }
        }
    } catch (...) {
        block.error = std::current_exception();
    }
    block.rows = done;
}

bool storeBlock(const BoundBlock &block, const std::vector<Column> &cols, CellStore &cells, ProgressTicker &ticker,
                QStringList &messages)
{
    messages += block.messages;
    std::string text;
    auto whole = block.whole.begin();
    for (SQLULEN i = 0; i < block.rows; ++i) {
        if (!ticker.row(cells.rowCount()))
            return false;
        for (size_t c = 0; c < cols.size(); ++c) {
            const Column &col = cols[c];
            const SQLLEN ind = block.ind[c][i];
            if (ind == SQL_NULL_DATA) {
                cells.appendNull();
                continue;
            }
            if (!truncated(col, ind)) {
                appendBoundCell(cells, col, block.data[c].data() + size_t(col.width) * i, ind, text);
                continue;
            }
            const BoundBlock::WholeCell &cell = *whole++;
            if (cell.null)
                cells.appendNull();
            else
                cells.appendCell(QByteArrayView(cell.text.data(), qsizetype(cell.text.size())));
        }
    }
    if (block.error) {
        // A cell of the next row could not be read: that row was counted first.
        if (block.errorInRow && !ticker.row(cells.rowCount()))
            return false;
        std::rethrow_exception(block.error);
    }
    return true;
}

} // namespace nv::odbc

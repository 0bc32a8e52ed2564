/*
 * Searches a table of cells, reached through callbacks, for the match next to a start cell, and
 * numbers it among all matches. One pass in reading order gathers the total and the candidates for
 * both directions; the direction then picks one, wrapping round if needed. Two adapters supply the
 * callbacks for a FlexGrid and for a Qt item model; these hold references, so the grid or model
 * must outlive them.
 */
#include "grid/GridFind.h"

#include "grid/FlexGrid.h"

#include <QAbstractItemModel>

namespace nv {

bool cellMatches(const QString &cell, const FindQuery &query)
{
    // QString::contains finds an empty string in any text, so an empty query is turned away first.
    return !query.text.isEmpty() &&
           cell.contains(query.text, query.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

namespace {

/// True when a search for the text finds what a search of its UTF-8 bytes
/// finds: case is matched, or no character of it has a case (Chinese
/// characters, digits, ASCII signs).
bool bytesSearchExact(const FindQuery &query)
{
    if (query.matchCase)
        return true;
    for (const QChar ch : query.text) {
        const bool ascii = ch.unicode() < 0x80;
        // "中12" passes and "a1" does not. Other non-ASCII signs, even caseless ones such as
        // full-width punctuation, are refused too, which only sends the search through the cell
        // text.
        if (ascii ? ch.isLetter() : ch.category() != QChar::Letter_Other)
            return false;
    }
    return true;
}

} // namespace

FindResult findInCells(const FindCells &cells, const FindQuery &query, int row, int col, bool backwards)
{
    FindResult out;
    if (query.text.isEmpty() || cells.rows <= 0 || cells.cols <= 0 || !cells.text)
        return out;
    // A column past the end, say 7 in a table of 5, gives the range 7 to 4, so the loop finds
    // nothing.
    const int firstCol = query.column >= 0 ? query.column : 0;
    const int lastCol = query.column >= 0 ? std::min(query.column, cells.cols - 1) : cells.cols - 1;
    // Reading-order position of the start; outside the cells it lies before
    // the first (forwards) or after the last (backwards).
    const bool inside = row >= 0 && row < cells.rows && col >= 0 && col < cells.cols;
    // With 4 columns, row 2, column 1 is position 9. Widening before the multiplication keeps
    // large tables from overflowing int.
    const qint64 start = inside ? qint64(row) * cells.cols + col : backwards ? qint64(cells.rows) * cells.cols : -1;

    const bool viaBytes = cells.bytes && bytesSearchExact(query);
    const QByteArray needle = query.text.toUtf8();
    auto matches = [&](int r, int c) {
        QByteArrayView utf8;
        if (viaBytes && cells.bytes(r, c, utf8))
            return utf8.contains(needle);
        return cellMatches(cells.text(r, c), query);
    };

    qint64 before = 0, atOrBefore = 0;
    int firstRow = -1, firstColHit = -1, lastRow = -1, lastColHit = -1;
    int afterRow = -1, afterCol = -1, beforeRow = -1, beforeCol = -1;
    for (int r = 0; r < cells.rows; ++r) {
        if (cells.rowShown && !cells.rowShown(r))
            continue;
        for (int c = firstCol; c <= lastCol; ++c) {
            if (cells.columnShown && !cells.columnShown(c))
                continue;
            if (!matches(r, c))
                continue;
            ++out.total;
            const qint64 at = qint64(r) * cells.cols + c;
            if (firstRow < 0) {
                firstRow = r;
                firstColHit = c;
            }
            lastRow = r;
            lastColHit = c;
            if (at < start) {
                ++before;
                beforeRow = r;
                beforeCol = c;
            }
            // A match on the start cell is counted here but not taken as the next one, so
            // repeating the search moves on.
            if (at <= start)
                ++atOrBefore;
            else if (afterRow < 0) {
                afterRow = r;
                afterCol = c;
            }
        }
    }
    if (out.total == 0)
        return out;
    // With matches at positions 2, 5 and 9 and start 5, forwards gives 9 as number 3 and backwards
    // gives 2 as number 1. Forwards from 9 wraps to 2; a lone match on the start cell wraps to
    // itself.
    if (!backwards) {
        if (afterRow >= 0) {
            out.row = afterRow;
            out.col = afterCol;
            out.index = atOrBefore + 1;
        } else {
            out.row = firstRow;
            out.col = firstColHit;
            out.index = 1;
            out.wrapped = true;
        }
    } else if (beforeRow >= 0) {
        out.row = beforeRow;
        out.col = beforeCol;
        out.index = before;
    } else {
        out.row = lastRow;
        out.col = lastColHit;
        out.index = out.total;
        out.wrapped = true;
    }
    return out;
}

FindCells flexGridCells(const FlexGrid &grid)
{
    FindCells cells;
    // Row 0 of the cells is the first record, so a result's row needs this count added to address
    // the grid. It is captured now; cells built before it changes would read shifted rows.
    const int fixed = grid.fixedRows();
    cells.rows = std::max(0, grid.rows() - fixed);
    cells.cols = grid.cols();
    cells.text = [&grid, fixed](int r, int c) {
        return grid.isNull(fixed + r, c) ? QString() : grid.textMatrix(fixed + r, c);
    };
    cells.bytes = [&grid, fixed](int r, int c, QByteArrayView &utf8) { return grid.storeBytes(fixed + r, c, utf8); };
    cells.rowShown = [&grid, fixed](int r) { return grid.rowHeight(fixed + r) != 0; };
    cells.columnShown = [&grid](int c) { return grid.colWidth(c) != 0; };
    return cells;
}

FindCells modelCells(const QAbstractItemModel &model, std::function<bool(int col)> columnShown, int nullRole)
{
    FindCells cells;
    cells.rows = model.rowCount();
    cells.cols = model.columnCount();
    cells.text = [&model, nullRole](int r, int c) {
        const QModelIndex i = model.index(r, c);
        // A negative nullRole turns the null test off.
        if (nullRole >= 0 && model.data(i, nullRole).toBool())
            return QString();
        return model.data(i, Qt::DisplayRole).toString();
    };
    cells.columnShown = std::move(columnShown);
    return cells;
}

} // namespace nv

#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>

class QAbstractItemModel;

namespace nv {

class FlexGrid;

/// What a find looks for: cells whose shown text contains the text.
struct FindQuery {
    QString text;
    bool matchCase = false;
    /// -1: every shown column; else only this one.
    int column = -1;
};

/// The cells a find walks, in reading order (left to right, then down):
/// rows 0 .. rows-1 and columns 0 .. cols-1 of what the grid shows as
/// records; a hidden row or column is passed over.
struct FindCells {
    int rows = 0;
    int cols = 0;
    /// The text a cell shows (empty for Null).
    std::function<QString(int row, int col)> text;
    /// Where it can: the cell's text as UTF-8 bytes, read without making a
    /// string of it (false: use text). Null: never.
    std::function<bool(int row, int col, QByteArrayView &utf8)> bytes;
    /// Null: every row / column is shown.
    std::function<bool(int row)> rowShown;
    std::function<bool(int col)> columnShown;
};

/// Where a find landed and how it counts.
struct FindResult {
    int row = -1, col = -1; ///< -1 when nothing matches
    qint64 index = 0;       ///< 1-based place of the hit among the matches, reading order
    qint64 total = 0;       ///< matches in all
    bool wrapped = false;   ///< the walk went round the end (or the start) to get there
    bool found() const { return row >= 0; }
};

/// Whether a cell's text holds the query's text (an empty query matches nothing).
bool cellMatches(const QString &cell, const FindQuery &query);

/// The next matching cell after (row, col), or the one before it when
/// backwards, going round the end; the start cell itself comes last. A
/// start outside the cells (-1, -1) starts before the first cell (after
/// the last one when backwards).
FindResult findInCells(const FindCells &cells, const FindQuery &query, int row, int col, bool backwards);

/// The records of a flex grid: its rows below the fixed rows (cell row r is
/// grid row fixedRows() + r), columns and rows of width or height 0 passed over.
FindCells flexGridCells(const FlexGrid &grid);

/// The rows of a model as a table view shows them (Qt::DisplayRole; a cell
/// the model calls Null through nullRole counts as empty), with the view's
/// hidden columns passed over.
FindCells modelCells(const QAbstractItemModel &model, std::function<bool(int col)> columnShown, int nullRole = -1);

} // namespace nv

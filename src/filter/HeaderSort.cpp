#include "filter/HeaderSort.h"

#include "db/ResultSet.h"
#include "grid/FlexGrid.h"

namespace nv {

namespace {

const QChar Down(0x2193);  // "↓" last sorted descending
const QChar Up(0x2191);    // "↑" last sorted ascending
constexpr int TypeRow = 2; // the table view's hidden type row

/// The first row from 0 to the fixed-row count (inclusive) with a non-zero
/// height; row 0 when there is none.
int markRow(const FlexGrid &grid)
{
    for (int r = 0; r <= grid.fixedRows() && r < grid.rows(); ++r)
        if (grid.rowHeight(r) != 0)
            return r;
    return 0;
}

} // namespace

DataKind headerSortKind(const FlexGrid &grid, int col)
{
    if (const auto rs = grid.dataSource(); rs && col >= 0 && col < rs->fieldCount())
        return dataKindOfCode(rs->field(col).type);
    if (grid.fixedRows() > TypeRow)
        return dataKindOfTypeText(grid.textMatrix(TypeRow, col));
    return DataKind::Text;
}

void sortGridByHeader(FlexGrid &grid)
{
    grid.setRedraw(false);
    const int mark = markRow(grid);
    const int remembered = grid.row();
    // Current row = end of the row selection: the sort takes every row below the fixed rows.
    grid.setRow(grid.fixedRows() - 1);
    const int mouseCol = grid.mouseCol();
    for (int j = 0; j < grid.cols(); ++j) {
        grid.setCol(j);
        QString text = grid.textMatrix(mark, j);
        if (j == mouseCol) {
            // The mark row is a fixed row unless every header row is hidden;
            // its text is read again after the sort, as it then shows.
            if (text.endsWith(Down)) {
                grid.sortRows(headerSortKind(grid, j), false);
                text = grid.textMatrix(mark, j);
                if (text.isEmpty())
                    text = Up;
                else
                    text.back() = Up;
            } else {
                grid.sortRows(headerSortKind(grid, j), true);
                text = grid.textMatrix(mark, j);
                if (text.endsWith(Up))
                    text.back() = Down;
                else
                    text.append(Down);
            }
            grid.setTextMatrix(mark, j, text);
        } else if (text.endsWith(Down) || text.endsWith(Up)) {
            text.chop(1);
            grid.setTextMatrix(mark, j, text);
        }
    }
    grid.setRow(remembered);
    grid.setRedraw(true);
}

} // namespace nv

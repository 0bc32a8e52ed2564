/*
 * Captures what a grid shows and writes it back. snapshotOf shares the bound result and copies
 * header rows and widths; both restore functions unbind and empty the grid first and end in
 * putHeader.
 */
#include "tableview/GridSnapshot.h"

#include "grid/FlexGrid.h"
#include "tableview/Captions.h"
#include "tableview/ViewQuery.h"

namespace nv {

namespace {

void putHeader(const GridSnapshot &s, FlexGrid &grid)
{
    const int cols = int(s.captions.size());
    if (cols > 0)
        grid.setCols(cols);
    const QString tab = QStringLiteral("\t");
    insertHeaderRows(grid, s.captions.join(tab), s.names.join(tab), s.types.join(tab));
    // The second bound covers a snapshot holding fewer widths than captions.
    for (int c = 0; c < cols && c < int(s.widths.size()); ++c)
        grid.setColWidth(c, s.widths[size_t(c)]);
}

} // namespace

GridSnapshot snapshotOf(const FlexGrid &grid)
{
    GridSnapshot s;
    s.result = grid.dataSource();
    // Rows 0 to 2 are read below, so a grid with fewer fixed rows yields the result alone, and
    // putHeader then leaves the column count as it is.
    if (grid.fixedRows() < 3)
        return s;
    for (int c = 0; c < grid.cols(); ++c) {
        s.captions << grid.textMatrix(0, c);
        s.names << grid.textMatrix(1, c);
        s.types << grid.textMatrix(2, c);
        s.widths.push_back(grid.colWidth(c));
    }
    return s;
}

void restoreSnapshot(const GridSnapshot &snapshot, FlexGrid &grid)
{
    grid.setDataSource(nullptr);
    grid.clear();
    grid.setRows(1);
    bindViewResult(snapshot.result, grid);
    putHeader(snapshot, grid);
}

void restoreHeader(const GridSnapshot &snapshot, FlexGrid &grid)
{
    grid.setDataSource(nullptr);
    grid.setRows(1);
    grid.clear();
    grid.setCols(0);
    putHeader(snapshot, grid);
}

} // namespace nv

#pragma once

#include "db/DbTypes.h"

namespace nv {

class FlexGrid;

/// Sorts the grid's records by the column under the mouse, alternating
/// descending and ascending, with the arrow mark at the end of the mark
/// row's header text. Numbers sort by value and dates by time, Nulls first
/// ascending (headerSortKind); text in gridsort::collationKey's order.
/// Never reports an error.
void sortGridByHeader(FlexGrid &grid);

/// What a column of the grid holds for the header sort: the type of its
/// field when the grid is bound to a result that has the column, else the
/// type text of row 2 in a grid with the table view's three header rows,
/// else text.
DataKind headerSortKind(const FlexGrid &grid, int col);

} // namespace nv

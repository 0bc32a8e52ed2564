#pragma once

namespace nv {

class FlexGrid;

/// Sorts the grid's records by the column under the mouse, alternating
/// descending and ascending, with the arrow mark at the end of the mark
/// row's header text. Never reports an error.
void sortGridByHeader(FlexGrid &grid);

} // namespace nv

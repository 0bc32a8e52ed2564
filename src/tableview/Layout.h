#pragma once

#include <QRect>

namespace nv {

/// What the table view's resize rules read: the window's outer size and the
/// controls' own sizes and visibility, all in twips.
struct LayoutInput {
    int W = 0, H = 0;
    int topHeight = 570, bottomHeight = 570;
    int selTableLeft = 600, selTableWidth = 1365;
    bool selTableVisible = true;
    int settingWidth = 1125, filterWidth = 1125, refreshWidth = 1125, zywWidth = 1695, execWidth = 1125;
    int exportWidth = 1125;
    int journalWidth = 1365;
    bool settingVisible = true, filterVisible = true, refreshVisible = true, execVisible = true;
    /// The table label's own width (0 while it is empty).
    int tablenameWidth = 0;
    /// The grids' place before this resize (kept where a rule is refused).
    QRect grid;
    /// The strips' width before this resize.
    int topWidth = 0, bottomWidth = 0;
};

/// Where the resize rules put the controls, in twips. Strips and grids as
/// rectangles in the window; the left positions of the strips' controls
/// inside their strip.
struct LayoutResult {
    QRect topStrip, bottomStrip, viewGrid, editGrid;
    int tableLabelLeft = 0;
    /// The row-count label right after the table label.
    int rowCountLeft = 0;
    int columnsButtonLeft = 0, filterButtonLeft = 0, refreshButtonLeft = 0, captionModeBoxLeft = 0,
        scriptButtonLeft = 0;
    /// The export button, left of the script button.
    int exportButtonLeft = 0;
    /// The journal button, left of the export button.
    int journalButtonLeft = 0;
};

/// The table view's resize rules, applied in order. A negative width or
/// height is refused and keeps the previous value (left positions may be
/// negative), so a tiny or minimised window leaves the grids as they were.
LayoutResult layoutTableView(const LayoutInput &in);

} // namespace nv

#include "tableview/Layout.h"

namespace nv {

LayoutResult layoutTableView(const LayoutInput &in)
{
    LayoutResult r;
    // 1-3: top strip across the window.
    r.topStrip = QRect(0, 0, in.W >= 0 ? in.W : in.topWidth, in.topHeight);
    const int topWidth = r.topStrip.width();
    // 4: the label follows the table button.
    r.tableLabelLeft = in.selTableVisible ? in.selTableLeft + in.selTableWidth + 300 : 150;
    // The row count follows the table label at the same gap, or takes its place while it is empty.
    r.rowCountLeft = in.tablenameWidth > 0 ? r.tableLabelLeft + in.tablenameWidth + 300 : r.tableLabelLeft;
    // 5-8: the right-hand group, a hidden member giving its place to its left neighbour.
    r.columnsButtonLeft = topWidth - in.settingWidth - 200;
    r.filterButtonLeft = in.settingVisible ? r.columnsButtonLeft - in.filterWidth - 120 : r.columnsButtonLeft;
    r.refreshButtonLeft = in.filterVisible ? r.filterButtonLeft - in.refreshWidth - 120 : r.filterButtonLeft;
    r.captionModeBoxLeft = in.refreshVisible ? r.refreshButtonLeft - in.zywWidth - 120 : r.refreshButtonLeft;
    // 9-11: bottom strip 360 above the outer bottom edge.
    r.bottomStrip = QRect(0, in.H - in.bottomHeight - 360, in.W >= 0 ? in.W : in.bottomWidth, in.bottomHeight);
    // 12
    r.scriptButtonLeft = topWidth - in.execWidth - 200;
    // The export button keeps the right-hand group's gap of 120 to the script button.
    r.exportButtonLeft = in.execVisible ? r.scriptButtonLeft - in.exportWidth - 120 : r.scriptButtonLeft;
    r.journalButtonLeft = r.exportButtonLeft - in.journalWidth - 120;
    // 13-16 and 17-20: both grids between the strips.
    QRect g = in.grid;
    g.moveTop(r.topStrip.top() + r.topStrip.height());
    g.moveLeft(150);
    if (in.W - 350 >= 0)
        g.setWidth(in.W - 350);
    const int height = r.bottomStrip.top() - r.topStrip.top() - r.topStrip.height();
    if (height >= 0)
        g.setHeight(height);
    r.viewGrid = g;
    r.editGrid = g;
    return r;
}

} // namespace nv

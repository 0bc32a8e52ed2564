#include "tableview/Layout.h"

namespace nv {

LayoutResult LayoutTableView(const LayoutInput &in)
{
    LayoutResult r;
    // 1-3: top strip across the window.
    r.picToolTop = QRect(0, 0, in.W >= 0 ? in.W : in.topWidth, in.topHeight);
    const int topWidth = r.picToolTop.width();
    // 4: the label follows the table button.
    r.lblTablenameLeft = in.selTableVisible ? in.selTableLeft + in.selTableWidth + 300 : 150;
    // The row count follows the table label at the same gap, or takes its place while it is empty.
    r.lblRowCountLeft = in.tablenameWidth > 0 ? r.lblTablenameLeft + in.tablenameWidth + 300 : r.lblTablenameLeft;
    // 5-8: the right-hand group, a hidden member giving its place to its left neighbour.
    r.cmdSettingLeft = topWidth - in.settingWidth - 200;
    r.cmdFilterLeft = in.settingVisible ? r.cmdSettingLeft - in.filterWidth - 120 : r.cmdSettingLeft;
    r.cmdRefreshLeft = in.filterVisible ? r.cmdFilterLeft - in.refreshWidth - 120 : r.cmdFilterLeft;
    r.cboZYWLeft = in.refreshVisible ? r.cmdRefreshLeft - in.zywWidth - 120 : r.cmdRefreshLeft;
    // 9-11: bottom strip 360 above the outer bottom edge.
    r.picToolBotton = QRect(0, in.H - in.bottomHeight - 360, in.W >= 0 ? in.W : in.bottomWidth, in.bottomHeight);
    // 12
    r.cmdExecSQLLeft = topWidth - in.execWidth - 200;
    // The export button keeps the right-hand group's gap of 120 to the script button.
    r.cmdExportLeft = in.execVisible ? r.cmdExecSQLLeft - in.exportWidth - 120 : r.cmdExecSQLLeft;
    // 13-16 and 17-20: both grids between the strips.
    QRect g = in.grid;
    g.moveTop(r.picToolTop.top() + r.picToolTop.height());
    g.moveLeft(150);
    if (in.W - 350 >= 0)
        g.setWidth(in.W - 350);
    const int height = r.picToolBotton.top() - r.picToolTop.top() - r.picToolTop.height();
    if (height >= 0)
        g.setHeight(height);
    r.grdTableData = g;
    r.DataGrid = g;
    return r;
}

} // namespace nv

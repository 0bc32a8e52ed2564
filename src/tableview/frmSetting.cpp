/*
 * Shows one tick entry per grid column and writes the choice back as column widths, where 0 hides
 * a column and -1 stands for the default width. The list is filled from grdData at the first show,
 * and entry i stands for column i, which cmdOKClick relies on. Ticks reach the grid only through
 * cmdOKClick, so cancelling changes nothing. SyncEditGrid then repeats the hidden columns in the
 * edit grid.
 */
#include "tableview/frmSetting.h"

#include "dictionary/DialogShape.h"
#include "platform/CheckList.h"
#include "platform/EditGrid.h"
#include "platform/FlexGrid.h"
#include "platform/ResultSet.h"

#include <QPushButton>
#include <QStringList>

namespace nv {

using dict::place;

QString ColumnEntryText(const FlexGrid &grid, int col)
{
    QStringList taken;
    // Shown rows "id" and "编号" give "id--编号"; if the second has height 0, the entry is just "id".
    // An empty text in a shown row still adds its separator.
    for (int r = 0; r < grid.fixedRows(); ++r)
        if (grid.rowHeight(r) != 0)
            taken << grid.textMatrix(r, col);
    return taken.join(QStringLiteral("--"));
}

bool SyncEditGrid(const FlexGrid &view, EditGrid &edit)
{
    // Bound first, so that the column count read next belongs to the view's present result.
    edit.setDataSource(view.dataSource());
    const int editCols = edit.model()->columnCount();
    for (int c = 0; c < view.cols(); ++c) {
        if (view.colWidth(c) != 0)
            continue;
        // With 3 edit columns and view columns 1 and 4 hidden, column 1 is hidden and column 4
        // ends the loop with false. Surplus columns that are shown do no harm.
        if (c >= editCols)
            return false;
        edit.setColumnHidden(c, true);
    }
    return true;
}

frmSetting::frmSetting(QWidget *parent) : QDialog(parent)
{
    dict::shapeFixedDialog(this, QStringLiteral("frmSetting"), QStringLiteral("设置"), 5265, 3240);

    lstHead = new CheckList(this);
    lstHead->setObjectName(QStringLiteral("lstHead"));
    lstHead->setAccessibleName(QStringLiteral("显示的列"));
    place(lstHead, 120, 120, 3615, 3000);

    cmdSelAll = dict::plainButton(QStringLiteral("cmdSelAll"), QStringLiteral("全选(&A)"), this);
    place(cmdSelAll, 3960, 120, 1125, 300);
    cmdUnSelAll = dict::plainButton(QStringLiteral("cmdUnSelAll"), QStringLiteral("全不选(&Z)"), this);
    place(cmdUnSelAll, 3960, 480, 1125, 300);
    cmdOK = dict::plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(cmdOK, 3960, 2400, 1125, 300);
    cmdExit = dict::plainButton(QStringLiteral("cmdExit"), QStringLiteral("取消(&X)"), this);
    place(cmdExit, 3960, 2760, 1125, 300);

    connect(cmdSelAll, &QPushButton::clicked, this, &frmSetting::cmdSelAllClick);
    connect(cmdUnSelAll, &QPushButton::clicked, this, &frmSetting::cmdUnSelAllClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmSetting::cmdOKClick);
    connect(cmdExit, &QPushButton::clicked, this, &frmSetting::cmdExitClick);
}

frmSetting::~frmSetting() = default;

void frmSetting::FormLoad()
{
    // Set before the test for a grid, so showEvent loads once at most, even when grdData is null.
    m_loaded = true;
    lstHead->clear();
    if (!grdData)
        return;
    for (int c = 0; c < grdData->cols(); ++c) {
        lstHead->addItem(ColumnEntryText(*grdData, c), c);
        const int width = grdData->colWidth(c);
        // A width of -1 is a shown column at its default width, so a plain test for a positive
        // width would untick it.
        lstHead->setChecked(c, width > 0 || width == -1);
    }
}

void frmSetting::showEvent(QShowEvent *event)
{
    if (!m_loaded)
        FormLoad();
    QDialog::showEvent(event);
    dict::centreOnScreen(this);
}

void frmSetting::cmdSelAllClick()
{
    for (int i = 0; i < lstHead->count(); ++i)
        lstHead->setChecked(i, true);
}

void frmSetting::cmdUnSelAllClick()
{
    for (int i = 0; i < lstHead->count(); ++i)
        lstHead->setChecked(i, false);
}

void frmSetting::cmdOKClick()
{
    if (grdData)
        for (int i = 0; i < lstHead->count(); ++i)
            grdData->setColWidth(i, lstHead->checked(i) ? -1 : 0);
    accept();
}

void frmSetting::cmdExitClick()
{
    reject();
}

} // namespace nv

/*
 * Lists a grid's columns as tickable entries and hands the ticks back as one bool per column, in
 * grid order. The dialog only reads the grid: loadContents fills the list, confirm stores the
 * ticks, and the caller collects them with takeShownColumns. showColumns is the step that turns
 * such a vector into widths. Width 0 is the mark of a hidden column throughout, and syncEditGrid
 * carries it over to the edit grid.
 */
#include "tableview/ColumnDialog.h"

#include "db/ResultSet.h"
#include "dictionary/DialogShape.h"
#include "grid/CheckList.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"

#include <QPushButton>
#include <QStringList>

namespace nv {

using dict::place;

QString columnEntryText(const FlexGrid &grid, int col)
{
    QStringList taken;
    for (int r = 0; r < grid.fixedRows(); ++r)
        if (grid.rowHeight(r) != 0)
            taken << grid.textMatrix(r, col);
    return taken.join(QStringLiteral("--"));
}

bool syncEditGrid(const FlexGrid &view, EditGrid &edit)
{
    // Bound before the column count is read, so that the count belongs to the new data.
    edit.setDataSource(view.dataSource());
    const int editCols = edit.model()->columnCount();
    for (int c = 0; c < view.cols(); ++c) {
        if (view.colWidth(c) != 0)
            continue;
        // A shown column past the edit grid's end is passed over; only a hidden one fails. Columns
        // hidden before the failure stay hidden.
        if (c >= editCols)
            return false;
        edit.setColumnHidden(c, true);
    }
    return true;
}

ColumnDialog::ColumnDialog(const FlexGrid *grid, QWidget *parent) : QDialog(parent), m_viewGrid(grid)
{
    dict::shapeFixedDialog(this, QStringLiteral("frmSetting"), QStringLiteral("设置"), 5265, 3240);

    m_columnList = new CheckList(this);
    m_columnList->setObjectName(QStringLiteral("lstHead"));
    m_columnList->setAccessibleName(QStringLiteral("显示的列"));
    place(m_columnList, 120, 120, 3615, 3000);

    m_selectAllButton = dict::plainButton(QStringLiteral("cmdSelAll"), QStringLiteral("全选(&A)"), this);
    place(m_selectAllButton, 3960, 120, 1125, 300);
    m_selectNoneButton = dict::plainButton(QStringLiteral("cmdUnSelAll"), QStringLiteral("全不选(&Z)"), this);
    place(m_selectNoneButton, 3960, 480, 1125, 300);
    m_okButton = dict::plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(m_okButton, 3960, 2400, 1125, 300);
    m_exitButton = dict::plainButton(QStringLiteral("cmdExit"), QStringLiteral("取消(&X)"), this);
    place(m_exitButton, 3960, 2760, 1125, 300);

    connect(m_selectAllButton, &QPushButton::clicked, this, &ColumnDialog::selectAll);
    connect(m_selectNoneButton, &QPushButton::clicked, this, &ColumnDialog::selectNone);
    connect(m_okButton, &QPushButton::clicked, this, &ColumnDialog::confirm);
    connect(m_exitButton, &QPushButton::clicked, this, &ColumnDialog::leave);
}

ColumnDialog::~ColumnDialog() = default;

void showColumns(FlexGrid &grid, const std::vector<bool> &shown)
{
    // Stops at the shorter of the two. -1 is the default width, so a shown column that had a width
    // of its own loses it.
    for (size_t i = 0; i < shown.size() && int(i) < grid.cols(); ++i)
        grid.setColWidth(int(i), shown[i] ? -1 : 0);
}

void ColumnDialog::loadContents()
{
    // Set even without a grid, so showEvent does not try again. Calling this directly refills the
    // list and drops the current ticks.
    m_loaded = true;
    m_columnList->clear();
    if (!m_viewGrid)
        return;
    for (int c = 0; c < m_viewGrid->cols(); ++c) {
        m_columnList->addItem(columnEntryText(*m_viewGrid, c), c);
        const int width = m_viewGrid->colWidth(c);
        // -1 must count as shown, since showColumns writes it.
        m_columnList->setChecked(c, width > 0 || width == -1);
    }
}

void ColumnDialog::showEvent(QShowEvent *event)
{
    // Only the first show loads, so ticks survive hiding and showing again.
    if (!m_loaded)
        loadContents();
    QDialog::showEvent(event);
    dict::centreOnScreen(this);
}

void ColumnDialog::selectAll()
{
    for (int i = 0; i < m_columnList->count(); ++i)
        m_columnList->setChecked(i, true);
}

void ColumnDialog::selectNone()
{
    for (int i = 0; i < m_columnList->count(); ++i)
        m_columnList->setChecked(i, false);
}

void ColumnDialog::confirm()
{
    std::vector<bool> shown;
    for (int i = 0; i < m_columnList->count(); ++i)
        shown.push_back(m_columnList->checked(i));
    // Stored before accept() ends the dialog, so the ticks are ready when the caller resumes.
    m_shown = std::move(shown);
    accept();
}

void ColumnDialog::leave()
{
    // m_shown is not touched, so takeShownColumns gives nothing unless an earlier confirmed result
    // is still uncollected.
    reject();
}

} // namespace nv

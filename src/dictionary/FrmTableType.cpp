/*
 * Edits the report categories in a grid filled from a result set. A double-click lays txtData over
 * the current cell; each change of its text goes straight into the grid, and leaving the box
 * appends a new blank row once the last one is used. Save takes the rows from the grid, so nothing
 * reaches the dictionary before it runs. The result set stays open while the dialog is in use and
 * is closed when it ends.
 */
#include "dictionary/FrmTableType.h"

#include "dictionary/CategoryRules.h"
#include "dictionary/DialogShape.h"
#include "dictionary/DictStatements.h"
#include "filter/HeaderSort.h"
#include "platform/Connection.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridView.h"
#include "platform/ResultSet.h"
#include "platform/Ui.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

namespace nv {

using namespace dict;

frmTableType::frmTableType(QWidget *parent) : QDialog(parent)
{
    shapeFixedDialog(this, QStringLiteral("frmTableType"), QStringLiteral("报表分类"), 3465, 4470);

    grdTable = new FlexGridView(this);
    m_grid = &grdTable->grid();
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->setAccessibleName(QStringLiteral("报表分类"));
    place(grdTable, 105, 105, 3255, 3735);

    txtData = new QLineEdit(this);
    txtData->setObjectName(QStringLiteral("txtData"));
    txtData->setAccessibleName(QStringLiteral("单元格内容"));
    txtData->setFrame(false);
    txtData->setTextMargins(1, 0, 0, 0);
    QPalette pal = txtData->palette();
    pal.setColor(QPalette::Base, QColor(192, 255, 255));
    pal.setColor(QPalette::Text, QColor(0, 0, 255));
    txtData->setPalette(pal);
    txtData->hide();

    cmdOK = plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(cmdOK, 1305, 3960, 975, 375);
    cmdExit = plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(cmdExit, 2385, 3960, 975, 375);

    connect(grdTable, &FlexGridView::doubleClicked, this, &frmTableType::GridDoubleClick);
    connect(txtData, &QLineEdit::textChanged, this, &frmTableType::editorChanged);
    connect(cmdOK, &QPushButton::clicked, this, &frmTableType::Save);
    connect(cmdExit, &QPushButton::clicked, this, &frmTableType::reject);
    // The filter sees the box lose focus and catches the keys that end an edit.
    txtData->installEventFilter(this);

    FormLoad();
}

// Covers an editor destroyed without passing through done. After a normal end m_rs is still set,
// so close is called a second time here.
frmTableType::~frmTableType()
{
    if (m_rs)
        m_rs->close();
}

void frmTableType::FormLoad()
{
    // An empty m_loadError stands for a good load; Save refuses to write while it holds text.
    m_loadError.clear();
    FlexGrid &g = *m_grid;
    g.setRedraw(false);
    try {
        m_rs = OpenCategoryGrid(DictConnection());
        g.setFixedRows(1);
        g.setDataSource(m_rs);
    } catch (const DbError &e) {
        m_rs.reset();
        m_loadError = e.description();
        // After a failure the grid gets two columns and a heading of its own, so the common steps
        // below still have something to work on.
        g.setDataSource(nullptr);
        g.setCols(2);
        g.setRows(1);
        g.addItem(QStringLiteral("ID\tType"), 0);
        reportDictError(this, QStringLiteral("读取报表分类失败："), m_loadError);
    }
    // The blank row is where a new category is typed. It also ensures that row 1 exists for
    // setRow(1), even with no categories stored.
    g.addItem(QString());
    g.setFixedRows(1);
    g.setRow(1);
    g.setCol(0);
    g.setRedraw(true);
}

void frmTableType::GridDoubleClick()
{
    FlexGrid &g = *m_grid;
    if (g.mouseRow() == 0) {
        SortGridByHeader(g);
        return;
    }
    if (g.row() < g.fixedRows() || g.col() < 0)
        return;
    ShowCellEditor(*grdTable, *txtData);
}

// Works on the grid's current cell, so row and column must be set beforehand. The box needs a
// parent widget that is also an ancestor of the view's viewport, or the mapping below fails.
void ShowCellEditor(FlexGridView &view, QLineEdit &box)
{
    FlexGrid &g = view.grid();
    // This may fire textChanged, but editorChanged finds the same text in the cell and writes
    // nothing.
    box.setText(g.text());
    QRect cell = view.visualCellRect(g.row(), g.col());
    // When the view reports no visible area for the cell, its position is taken from the grid,
    // which measures in twips, and converted to pixels.
    if (cell.isEmpty()) {
        const QRect twips = g.cellRect();
        cell = QRect(twipsToPixels(twips.left()), twipsToPixels(twips.top()), twipsToPixels(twips.width()),
                     twipsToPixels(twips.height()));
    }
    const QPoint topLeft = view.viewport()->mapTo(box.parentWidget(), cell.topLeft());
    // The box covers the whole cell: a box 100 twips shorter than the row
    // (as the Windows tool had it) cuts the text off with this toolkit's fonts.
    box.setGeometry(topLeft.x(), topLeft.y(), cell.width(), cell.height());
    box.show();
    box.raise();
    box.setFocus();
    // With everything selected, the first key typed replaces the old content.
    box.setSelection(0, int(box.text().size()));
}

void frmTableType::editorChanged(const QString &text)
{
    // Writing on every change means that leaving the box has nothing left to commit. It relies on
    // the current cell staying the same while the box is open.
    if (text != m_grid->text())
        m_grid->setText(text);
}

// Hiding the focused box makes it lose focus, which leads back here through the event filter;
// m_leaving stops that inner call. The visibility test makes the call harmless when no edit is
// open.
void frmTableType::editorLeft()
{
    if (m_leaving || !txtData->isVisible())
        return;
    m_leaving = true;
    txtData->hide();
    FlexGrid &g = *m_grid;
    const int last = g.rows() - 1;
    // With a heading and three rows, last is 3. If row 3 holds text in either column, a blank row
    // 4 is added; if both hold only spaces, row 3 remains the entry row.
    if (last >= g.fixedRows()
        && (!g.textMatrix(last, 1).trimmed().isEmpty() || !g.textMatrix(last, 0).trimmed().isEmpty()))
        g.addItem(QString());
    m_leaving = false;
}

bool frmTableType::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtData) {
        if (event->type() == QEvent::FocusOut) {
            // Another application or the box's own context menu taking the
            // focus leaves the edit open: the focus comes back to the box.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                editorLeft();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Escape ends the edit too; it must not close the editor and lose every change.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                // Moving the focus raises FocusOut with a reason that passes the test above, and
                // that calls editorLeft.
                grdTable->setFocus();   // ends the edit
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmTableType::Save()
{
    // Ends an edit still open when saving starts.
    editorLeft();
    try {
        Connection &conn = DictConnection();
        RequireWritable(conn);
        // After a failed load the grid does not hold the stored categories, so it must not be
        // written back. The handler below catches this error and leaves the dialog open.
        if (!m_loadError.isEmpty())
            throw DbError(QStringLiteral("报表分类没有读出（%1），不能保存。").arg(m_loadError));
        SaveCategories(conn, CategoryRowsToSave(*m_grid));
    } catch (const DbError &e) {
        reportDictError(this, QStringLiteral("报表分类没有保存，原有分类不变："), e.description());
        return;
    }
    accept();
}

// Closes the result set whether the dialog is accepted or rejected.
void frmTableType::done(int result)
{
    if (m_rs)
        m_rs->close();
    QDialog::done(result);
}

void frmTableType::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

} // namespace nv

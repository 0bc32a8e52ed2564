/*
 * Shows the dictionary's categories in a grid and edits them through one line edit laid over the
 * current cell. Typing goes straight into the grid through textChanged, so leaving the box only
 * hides it and, when the last row has been filled, appends a fresh empty one. The database is read
 * on load and written by save(), which hands over the whole grid to replace the stored list. A
 * failed load is remembered in m_loadError and blocks saving.
 */
#include "dictionary/CategoryEditor.h"

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "dictionary/CategoryRules.h"
#include "dictionary/DialogShape.h"
#include "dictionary/DictStatements.h"
#include "filter/HeaderSort.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "ui/UiSeam.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>

namespace nv {

using namespace dict;

CategoryEditor::CategoryEditor(Connection *dictionary, QWidget *parent) : QDialog(parent), m_dictionary(dictionary)
{
    shapeFixedDialog(this, QStringLiteral("frmTableType"), QStringLiteral("报表分类"), 3465, 4470);

    m_categoryGrid = new FlexGridView(this);
    m_grid = &m_categoryGrid->grid();
    m_categoryGrid->setObjectName(QStringLiteral("grdTable"));
    m_categoryGrid->setAccessibleName(QStringLiteral("报表分类"));
    place(m_categoryGrid, 105, 105, 3255, 3735);

    m_cellEditor = new QLineEdit(this);
    m_cellEditor->setObjectName(QStringLiteral("txtData"));
    m_cellEditor->setAccessibleName(QStringLiteral("单元格内容"));
    m_cellEditor->setFrame(false);
    m_cellEditor->setTextMargins(1, 0, 0, 0);
    QPalette pal = m_cellEditor->palette();
    pal.setColor(QPalette::Base, QColor(192, 255, 255));
    pal.setColor(QPalette::Text, QColor(0, 0, 255));
    m_cellEditor->setPalette(pal);
    m_cellEditor->hide();

    m_okButton = plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(m_okButton, 1305, 3960, 975, 375);
    m_exitButton = plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(m_exitButton, 2385, 3960, 975, 375);

    connect(m_categoryGrid, &FlexGridView::doubleClicked, this, &CategoryEditor::gridDoubleClicked);
    connect(m_cellEditor, &QLineEdit::textChanged, this, &CategoryEditor::editorChanged);
    connect(m_okButton, &QPushButton::clicked, this, &CategoryEditor::save);
    connect(m_exitButton, &QPushButton::clicked, this, &CategoryEditor::reject);
    m_cellEditor->installEventFilter(this);

    loadContents();
}

CategoryEditor::~CategoryEditor()
{
    if (m_rs)
        m_rs->close();
}

void CategoryEditor::loadContents()
{
    m_loadError.clear();
    FlexGrid &g = *m_grid;
    g.setRedraw(false);
    try {
        m_rs = openCategoryGrid(openDictionary(m_dictionary));
        g.setFixedRows(1);
        g.setDataSource(m_rs);
    } catch (const DbError &e) {
        // The grid gets a bare header in place of the result set, so the dialog still opens and
        // can show the reason.
        m_rs.reset();
        m_loadError = e.description();
        g.setDataSource(nullptr);
        g.setCols(2);
        g.setRows(1);
        g.addItem(QStringLiteral("ID\tType"), 0);
        reportDictError(this, QStringLiteral("读取报表分类失败："), m_loadError);
    }
    // The empty row at the bottom is where a new category is typed; it also gives setRow(1) a row
    // to select when the table holds no categories.
    g.addItem(QString());
    g.setFixedRows(1);
    g.setRow(1);
    g.setCol(0);
    g.setRedraw(true);
}

void CategoryEditor::gridDoubleClicked()
{
    FlexGrid &g = *m_grid;
    if (g.mouseRow() == 0) {
        sortGridByHeader(g);
        return;
    }
    if (g.row() < g.fixedRows() || g.col() < 0)
        return;
    showCellEditor(*m_categoryGrid, *m_cellEditor);
}

void showCellEditor(FlexGridView &view, QLineEdit &box)
{
    FlexGrid &g = view.grid();
    box.setText(g.text());
    QRect cell = view.visualCellRect(g.row(), g.col());
    // When the view gives no rectangle for the cell, the grid's own one is used, which is in twips
    // and has to be converted.
    if (cell.isEmpty()) {
        const QRect twips = g.cellRect();
        cell = QRect(twipsToPixels(twips.left()), twipsToPixels(twips.top()), twipsToPixels(twips.width()),
                     twipsToPixels(twips.height()));
    }
    // The cell is measured in the viewport, but the box is placed in its parent's coordinates.
    const QPoint topLeft = view.viewport()->mapTo(box.parentWidget(), cell.topLeft());
    // The box covers the whole cell: a box 100 twips shorter than the row
    // (as the Windows tool had it) cuts the text off with this toolkit's fonts.
    box.setGeometry(topLeft.x(), topLeft.y(), cell.width(), cell.height());
    box.show();
    box.raise();
    box.setFocus();
    box.setSelection(0, int(box.text().size()));
}

void CategoryEditor::editorChanged(const QString &text)
{
    // showCellEditor fills the box with the cell's own text, which also fires textChanged; the
    // comparison keeps that from writing to the grid.
    if (text != m_grid->text())
        m_grid->setText(text);
}

void CategoryEditor::editorLeft()
{
    // hide() can take the focus from the box and lead back here through the event filter, which
    // m_leaving stops. The visibility test covers save(), which calls this whether or not an edit
    // is open.
    if (m_leaving || !m_cellEditor->isVisible())
        return;
    m_leaving = true;
    m_cellEditor->hide();
    FlexGrid &g = *m_grid;
    // A row is added only when the last one holds an ID or a name, so leaving the box repeatedly
    // does not pile up blank rows.
    const int last = g.rows() - 1;
    if (last >= g.fixedRows() &&
        (!g.textMatrix(last, 1).trimmed().isEmpty() || !g.textMatrix(last, 0).trimmed().isEmpty()))
        g.addItem(QString());
    m_leaving = false;
}

bool CategoryEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_cellEditor) {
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
                m_categoryGrid->setFocus(); // ends the edit
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CategoryEditor::save()
{
    editorLeft();
    try {
        Connection &conn = openDictionary(m_dictionary);
        requireWritable(conn);
        // After a failed load the grid holds no categories, and saving it would delete the stored
        // ones.
        if (!m_loadError.isEmpty())
            throw DbError(QStringLiteral("报表分类没有读出（%1），不能保存。").arg(m_loadError));
        saveCategories(conn, categoryRowsToSave(*m_grid));
    } catch (const DbError &e) {
        reportDictError(this, QStringLiteral("报表分类没有保存，原有分类不变："), e.description());
        // The dialog stays open with the typed rows, so the user can correct them and save again.
        return;
    }
    accept();
}

void CategoryEditor::done(int result)
{
    // accept() and reject() both pass through here, so the result set is closed whichever way the
    // dialog ends; the destructor covers a dialog destroyed without that.
    if (m_rs)
        m_rs->close();
    QDialog::done(result);
}

void CategoryEditor::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

} // namespace nv

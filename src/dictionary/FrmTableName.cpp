/*
 * Lists dictionary tables by category and filter text and passes the chosen one to a ViewState.
 * FormLoad fills the category box and then the grid; later changes of category or filter text lead
 * back to RefreshTables, which rebuilds the whole grid. The two editors opened from here are
 * modal, and both lists are read again after either closes. m_filling silences the combo box slots
 * while code fills the boxes, and m_unloaded makes the next showing start afresh after a cancel.
 */
#include "dictionary/FrmTableName.h"

#include "connection/ViewState.h"
#include "dictionary/DialogShape.h"
#include "dictionary/DictStatements.h"
#include "dictionary/FrmEditTable.h"
#include "dictionary/FrmTableType.h"
#include "filter/HeaderSort.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridView.h"
#include "platform/ResultSet.h"
#include "platform/Ui.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace nv {

using namespace dict;

// Static, so the remembered category outlives a single dialog and is shared by all instances.
// changeTable sets it and RefreshCategories selects it again.
QString FrmTableName::strLastType;

namespace {
const QString FilterTip = QStringLiteral("选择查询方式");
}

FrmTableName::FrmTableName(ViewState *view, QWidget *parent)
    : QDialog(parent), m_view(view)
{
    shapeFixedDialog(this, QStringLiteral("FrmTableName"), QStringLiteral("数据表名"), 6390, 4095);

    cboTableName = new QComboBox(this);
    cboTableName->setObjectName(QStringLiteral("cboTableName"));
    cboTableName->setToolTip(FilterTip);
    cboTableName->setAccessibleName(QStringLiteral("类别"));
    place(cboTableName, 120, 120, 5055, 300);

    grdTable = new FlexGridView(this);
    m_grid = &grdTable->grid();
    grdTable->setObjectName(QStringLiteral("grdTable"));
    grdTable->setAccessibleName(QStringLiteral("数据表"));
    place(grdTable, 120, 480, 5055, 3135);

    cmdType = plainButton(QStringLiteral("cmdType"), QStringLiteral("类别(&T)"), this);
    place(cmdType, 5295, 120, 975, 375);
    cmdChange = plainButton(QStringLiteral("cmdChange"), QStringLiteral("修改(&C)"), this);
    place(cmdChange, 5295, 600, 975, 375);
    cmdOK = plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(cmdOK, 5295, 1860, 975, 375);
    cmdExit = plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(cmdExit, 5295, 3240, 975, 375);

    cboFilter = new QComboBox(this);
    cboFilter->setObjectName(QStringLiteral("cboFilter"));
    cboFilter->setToolTip(FilterTip);
    cboFilter->setAccessibleName(QStringLiteral("查询列"));
    cboFilter->addItem(QStringLiteral("表名"), 0);
    cboFilter->addItem(QStringLiteral("表中文名"), 1);
    cboFilter->addItem(QStringLiteral("数据库"), 2);
    place(cboFilter, 120, 3705, 1215, 300);

    txtFilter = new QLineEdit(this);
    txtFilter->setObjectName(QStringLiteral("txtFilter"));
    txtFilter->setAccessibleName(QStringLiteral("查询内容"));
    place(txtFilter, 1440, 3705, 3735, 300);

    setTabOrder(cboTableName, grdTable);
    setTabOrder(grdTable, cboFilter);
    setTabOrder(cboFilter, txtFilter);
    setTabOrder(txtFilter, cmdType);
    setTabOrder(cmdType, cmdChange);
    setTabOrder(cmdChange, cmdOK);
    setTabOrder(cmdOK, cmdExit);

    connect(cboTableName, &QComboBox::currentIndexChanged, this, &FrmTableName::categoryChosen);
    connect(cboFilter, &QComboBox::currentIndexChanged, this, &FrmTableName::filterColumnChosen);
    // Choosing the column already shown clears the text too.
    connect(cboFilter, &QComboBox::activated, this, &FrmTableName::filterColumnChosen);
    // Each edit of the text runs the query again, so no separate search step is needed.
    connect(txtFilter, &QLineEdit::textChanged, this, &FrmTableName::RefreshTables);
    connect(grdTable, &FlexGridView::doubleClicked, this, &FrmTableName::ChooseTable);
    connect(cmdOK, &QPushButton::clicked, this, &FrmTableName::ChooseTable);
    connect(cmdType, &QPushButton::clicked, this, &FrmTableName::openCategoryEditor);
    connect(cmdChange, &QPushButton::clicked, this, &FrmTableName::changeTable);
    connect(cmdExit, &QPushButton::clicked, this, &FrmTableName::reject);
    txtFilter->installEventFilter(this);
    grdTable->installEventFilter(this);

    // Comes last because it uses the grid and all the boxes created above. Their signals are
    // already connected, which is why the load has to hold them back.
    FormLoad();
}

FrmTableName::~FrmTableName() = default;

void FrmTableName::FormLoad()
{
    m_grid->setCols(3);
    m_grid->setColWidth(0, 2000);
    m_grid->setColWidth(1, 2000);
    m_grid->setColWidth(2, 700);
    // Without the flag, a change of index here would reach filterColumnChosen, which clears the
    // text and could start a query before the categories are filled.
    m_filling = true;
    cboFilter->setCurrentIndex(0);
    m_filling = false;
    {
        // A fresh load starts without filter text; the list is queried below.
        const QSignalBlocker block(txtFilter);
        txtFilter->clear();
    }
    // The order matters: the table query reads the category selected by RefreshCategories.
    RefreshCategories();
    RefreshTables();
    m_unloaded = false;
}

// Rebuilds the box as AllCategories, the stored names, then OtherCategory. The two fixed entries
// are added even when the read fails, so a selection is possible in either case.
void FrmTableName::RefreshCategories()
{
    m_filling = true;
    cboTableName->clear();
    cboTableName->addItem(AllCategories);
    try {
        cboTableName->addItems(CategoryNames(DictConnection()));
    } catch (const DbError &e) {
        reportDictError(this, QStringLiteral("读取数据表类别失败："), e.description());
    }
    cboTableName->addItem(OtherCategory);
    // Index 0 is AllCategories, so only a result above 0 is a real match. With stored names A and
    // B, a remembered B is found at 2 and selected; a name that no longer exists gives -1 and
    // falls back to 0.
    const int remembered = strLastType.isEmpty() ? -1 : cboTableName->findText(strLastType, Qt::MatchExactly);
    cboTableName->setCurrentIndex(remembered > 0 ? remembered : 0);
    m_filling = false;
}

// Runs the query for the current category, filter column and text, then puts the heading row back.
// Redraw stays off until the end, so the half-built grid is not painted.
void FrmTableName::RefreshTables()
{
    FlexGrid &g = *m_grid;
    g.setRedraw(false);
    // The fixed row is dropped while the data is replaced. The heading is then inserted as an
    // ordinary row 0 and fixed again below.
    g.setFixedRows(0);
    std::shared_ptr<ResultSet> rs;
    try {
        rs = OpenTableList(DictConnection(),
                           TableListFor(cboTableName->currentText(), cboFilter->currentData().toInt(), txtFilter->text()));
    } catch (const DbError &) {
        // The list shows empty when its statement fails; no message.
    }
    if (rs) {
        g.setDataSource(rs);
    } else {
        g.setDataSource(nullptr);
        g.setRows(0);
    }
    g.setCols(3);
    g.addItem(QStringLiteral("表名\t表中文名\t数据库"), 0);
    // After a failed query only the heading exists and rows() is 1. A blank row of height 0 gives
    // setRow(1) a row to stand on without showing it; ChooseTable ignores it because its name is
    // empty.
    if (g.rows() < 2) {
        g.addItem(QString(), 1);
        g.setRowHeight(1, 0);
    }
    g.setFixedRows(1);
    g.setRow(1);
    g.setCol(0);
    g.setRedraw(true);
}

void FrmTableName::ChooseTable()
{
    FlexGrid &g = *m_grid;
    // A double-click on the heading sorts the list and leaves the dialog open.
    if (g.mouseRow() == 0) {
        SortGridByHeader(g);
        return;
    }
    if (g.rows() <= g.fixedRows() || g.row() < g.fixedRows())
        return;
    const QString name = g.textMatrix(g.row(), 0);
    if (name.isEmpty())
        return;
    // The view is optional: without one the dialog is still accepted, but the choice is stored
    // nowhere. The label is optional as well.
    if (m_view) {
        m_view->strTableName = name;
        m_view->strDBSource = g.textMatrix(g.row(), 2);
        if (m_view->lblTablename)
            m_view->lblTablename->setText(name + QStringLiteral("--") + g.textMatrix(g.row(), 1));
    }
    done(QDialog::Accepted);
}

// Accepting and rejecting both pass through here, and the close box arrives by way of reject. Only
// an accepted result leaves the lists as they are for the next showing.
void FrmTableName::done(int result)
{
    if (result != QDialog::Accepted)
        m_unloaded = true;
    QDialog::done(result);
}

void FrmTableName::showEvent(QShowEvent *event)
{
    // Loading before the base call means the window appears with its new contents.
    if (m_unloaded)
        FormLoad();
    QDialog::showEvent(event);
    centreOnScreen(this);
}

bool FrmTableName::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter only moves to the list, which has already followed the text. Returning true
            // keeps the key from the dialog's default button handling.
            if (watched == txtFilter) {
                grdTable->setFocus();
                return true;
            }
            if (watched == grdTable) {
                ChooseTable();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmTableName::categoryChosen()
{
    if (!m_filling)
        RefreshTables();
}

void FrmTableName::filterColumnChosen()
{
    // Picking another column fires both connected signals. The first call clears the text and so
    // queries once; the second finds an empty box, which emits nothing.
    if (!m_filling)
        txtFilter->clear();   // re-queries when there was text
}

void FrmTableName::openCategoryEditor()
{
    {
        // The inner block destroys the editor before the lists are read again.
        frmTableType editor(this);
        ui::ExecModal(editor);
    }
    RefreshCategories();
    RefreshTables();
}

void FrmTableName::changeTable()
{
    // Stored before the check below, so AllCategories can be remembered too; RefreshCategories
    // then finds it at 0 and selects the same entry.
    strLastType = cboTableName->currentText();
    if (strLastType == AllCategories) {
        ui::MsgBox(QStringLiteral("请先选择该表类别！"), ui::Icon::Question, {}, ui::Buttons::Ok, this);
        cboTableName->setFocus();
        return;
    }
    {
        frmEditTable editor(this);
        const FlexGrid &g = *m_grid;
        // A current row inside the heading counts as no row, and the editor then gets empty names.
        const int r = g.row() >= g.fixedRows() ? g.row() : -1;
        editor.EngName = r < 0 ? QString() : g.textMatrix(r, 0);
        editor.ChiName = r < 0 ? QString() : g.textMatrix(r, 1);
        editor.TType = strLastType;
        ui::ExecModal(editor);
    }
    RefreshCategories();
    RefreshTables();
}

} // namespace nv

/*
 * Runs the table view window: it lays out the two tool strips, keeps a viewing grid and an editing
 * grid over the same area, and opens the picker, filter, column, script and journal dialogs. An
 * action sets the state that a read depends on (m_tableName, m_database, m_condition, m_script,
 * m_mode) and then calls loadTableData, which fills the viewing grid. Dialogs that could replace
 * or rearrange the rows are opened only after submitEdits has succeeded. Positions are computed in
 * twips by layoutTableView from what layoutInput measures, and applied in pixels on each resize.
 */
#include "tableview/TableView.h"

#include "db/DbError.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "dictionary/TablePicker.h"
#include "filter/FilterDialog.h"
#include "filter/HeaderSort.h"
#include "grid/EditGrid.h"
#include "grid/FindBar.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "grid/GridCopy.h"
#include "session/AboutArt.h"
#include "session/Notice.h"
#include "session/Session.h"
#include "settings/ProductProfile.h"
#include "tableview/Captions.h"
#include "tableview/ColumnDialog.h"
#include "tableview/ExportUi.h"
#include "tableview/JournalWindow.h"
#include "tableview/Layout.h"
#include "tableview/LoadSummary.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableLoad.h"
#include "tableview/ViewQuery.h"
#include "ui/LoadProgressDialog.h"
#include "ui/UiSeam.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>

namespace nv {

namespace {

// Each edge is converted from twips by itself. Where a pixel is 15 twips (96 dpi), a height of 300
// becomes 20 pixels.
void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// A plain child widget does not paint its own Window colour unless autoFillBackground is on, so
// setting the palette alone would change nothing visible.
void paintBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The buttons of both strips share one line: top 120 and height 300 end at 420 twips, inside a
// strip 570 high. The left given here is only a starting place for those that applyLayout moves.
QPushButton *toolButton(const QString &name, const QString &caption, QWidget *strip, int left, int width)
{
    auto *b = new QPushButton(caption, strip);
    b->setObjectName(name);
    b->setAutoDefault(false);
    placeTwips(b, left, 120, width, 300);
    return b;
}

int widthTwips(const QWidget *w)
{
    return pixelsToTwips(w->width());
}

} // namespace

// The controls must exist before the contents are loaded: initView writes to the label, the
// caption box and the logo, and then starts the first load from inside this constructor.
TableView::TableView(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    buildControls();
    loadContents();
}

TableView::~TableView()
{
    // The dialogs go first: they may point at this window's grid.
    m_scriptWindow.reset();
    m_filter.reset();
    m_picker.reset();
}

// Each control is a child of this window or of one of its strips, so Qt deletes it with its
// parent. The find keys and the filter bar are built after both grids, and the signals are
// connected last.
void TableView::buildControls()
{
    setObjectName(QStringLiteral("mdiTableData"));
    setWindowTitle(QString());
    paintBackground(this, backgroundColour());

    m_topStrip = new QWidget(this);
    m_topStrip->setObjectName(QStringLiteral("picToolTop"));
    paintBackground(m_topStrip, backgroundColour());
    placeTwips(m_topStrip, 0, 0, 16500, 570);

    m_logo = new QLabel(m_topStrip);
    m_logo->setObjectName(QStringLiteral("imgLogo"));
    m_logo->setTextFormat(Qt::PlainText);
    m_logo->setAccessibleName(QStringLiteral("标志"));
    m_logo->setScaledContents(true);
    // The picture is asked for at twice the label's side of 300 twips, and setScaledContents fits
    // it into the label.
    m_logo->setPixmap(about_art::logo(twipsToPixels(300) * 2));
    m_logo->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter turns a left button release on it into
    // logoClicked.
    m_logo->installEventFilter(this);
    placeTwips(m_logo, 120, 120, 300, 300);

    m_chooseTableButton =
        toolButton(QStringLiteral("CmdSelTable"), QStringLiteral("选择数据表(&T)"), m_topStrip, 600, 1365);

    m_tableLabel = new QLabel(m_topStrip);
    m_tableLabel->setObjectName(QStringLiteral("lblTablename"));
    m_tableLabel->setTextFormat(Qt::PlainText); // names from the dictionary, never markup
    m_tableLabel->setAttribute(Qt::WA_TranslucentBackground);
    // The name and the row count start at the same place; placeRowCount later moves the count to
    // the position the layout gives it for the width of the name.
    m_tableLabel->move(twipsToPixels(2265), twipsToPixels(180));

    m_rowCountLabel = new QLabel(m_topStrip);
    m_rowCountLabel->setObjectName(QStringLiteral("lblRowCount"));
    m_rowCountLabel->setTextFormat(Qt::PlainText);
    m_rowCountLabel->setAttribute(Qt::WA_TranslucentBackground);
    m_rowCountLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_rowCountLabel->move(twipsToPixels(2265), twipsToPixels(180));

    m_captionModeBox = new QComboBox(m_topStrip);
    m_captionModeBox->setObjectName(QStringLiteral("cboZYW"));
    // The texts themselves are the keys: initView finds its choice by text and applyCaptionMode is
    // given currentText, so the entries must stay equal to these constants.
    m_captionModeBox->addItems({CaptionChinese, CaptionEnglish, CaptionBoth});
    m_captionModeBox->setToolTip(QStringLiteral("选择查询方式"));
    m_captionModeBox->setAccessibleName(QStringLiteral("选择查询方式"));
    placeTwips(m_captionModeBox, 10870, 120, 1695, 300);

    m_refreshButton = toolButton(QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)"), m_topStrip, 12685, 1125);
    m_filterButton = toolButton(QStringLiteral("cmdFilter"), QStringLiteral("过滤(&L)"), m_topStrip, 13930, 1125);
    m_columnsButton = toolButton(QStringLiteral("cmdSetting"), QStringLiteral("设置(&S)"), m_topStrip, 15175, 1125);

    m_bottomStrip = new QWidget(this);
    m_bottomStrip->setObjectName(QStringLiteral("picToolBotton"));
    paintBackground(m_bottomStrip, backgroundColour());
    placeTwips(m_bottomStrip, 0, 4620, 16500, 570);

    // The text of this button is also the record of the mode, which isEditMode reads back, so it
    // has to start as ViewCaption.
    m_editButton = toolButton(QStringLiteral("cmdCharge"), QString::fromUtf8(ViewCaption), m_bottomStrip, 120, 1365);
    setChargeColour(activeBorderColour());
    m_exportButton = toolButton(QStringLiteral("cmdExport"), QStringLiteral("导出(&E)"), m_bottomStrip, 13930, 1125);
    m_exportButton->setAccessibleName(QStringLiteral("导出"));
    m_exportButton->setToolTip(QStringLiteral("把表格中显示的数据导出为 Excel 或 CSV 文件"));
    m_scriptButton = toolButton(QStringLiteral("cmdExecSQL"), QStringLiteral("脚本(&Q)"), m_bottomStrip, 15175, 1125);
    m_journalButton =
        toolButton(QStringLiteral("cmdJournal"), QStringLiteral("修改记录(&J)"), m_bottomStrip, 12445, 1365);
    m_journalButton->setToolTip(QStringLiteral("查看、导出和撤销写入数据库的修改"));
    m_stopButton = toolButton(QStringLiteral("cmdStopLoad"), QStringLiteral("停止读取(&P)"), m_bottomStrip, 1605, 1365);
    m_stopButton->setToolTip(QStringLiteral("停止读取，只显示已经读出的数据"));
    m_stopButton->hide(); // shown while rows are still coming
    m_resultBox = new QComboBox(m_bottomStrip);
    m_resultBox->setObjectName(QStringLiteral("cboResult"));
    m_resultBox->setAccessibleName(QStringLiteral("结果"));
    m_resultBox->setToolTip(QStringLiteral("脚本返回的结果集：选择要显示的一个"));
    placeTwips(m_resultBox, 3090, 120, 1500, 300);
    m_resultBox->hide(); // shown while a script's rows of several results are

    m_viewGridView = new FlexGridView(this);
    m_viewGridView->setObjectName(QStringLiteral("grdTableData"));
    m_viewGridView->setAccessibleName(QStringLiteral("数据"));
    placeTwips(m_viewGridView, 150, 570, 16150, 4050);
    installGridCopyShortcut(m_viewGridView, m_viewGridView->grid());

    // The editing grid takes the same rectangle as the viewing grid. It starts hidden, and
    // toggleEditMode shows one as it hides the other.
    m_editGridView = new EditGrid(this);
    m_editGridView->setObjectName(QStringLiteral("DataGrid"));
    m_editGridView->setAccessibleName(QStringLiteral("修改数据"));
    placeTwips(m_editGridView, 150, 570, 16150, 4050);
    // Six pixels are added to the font's height, so a font 14 pixels high gives rows of 20.
    m_editGridView->verticalHeader()->setDefaultSectionSize(m_editGridView->fontMetrics().height() + 6);
    m_editGridView->hide();

    buildFindAndKeys();
    buildFilterBar();

    connect(m_chooseTableButton, &QPushButton::clicked, this, &TableView::openTablePicker);
    // QComboBox::activated comes only from a choice by the user, so the setCurrentIndex in
    // initView does not run captionModeChosen.
    connect(m_captionModeBox, &QComboBox::activated, this, &TableView::captionModeChosen);
    connect(m_refreshButton, &QPushButton::clicked, this, &TableView::refresh);
    connect(m_filterButton, &QPushButton::clicked, this, &TableView::openFilter);
    connect(m_columnsButton, &QPushButton::clicked, this, &TableView::openColumnDialog);
    connect(m_scriptButton, &QPushButton::clicked, this, &TableView::openScriptWindow);
    connect(m_exportButton, &QPushButton::clicked, this, &TableView::exportView);
    connect(m_journalButton, &QPushButton::clicked, this, &TableView::openJournal);
    connect(m_editButton, &QPushButton::clicked, this, &TableView::toggleEditMode);
    connect(m_viewGridView, &FlexGridView::doubleClicked, this, &TableView::viewGridDoubleClicked);
    connect(m_stopButton, &QPushButton::clicked, this, &TableView::stopLoad);
    connect(m_resultBox, &QComboBox::activated, this, &TableView::resultChosen);
    // The user gave up a refused row's edits: the rows are read again (the
    // load under way, when there is one, does it already).
    connect(m_editGridView, &EditGrid::rowDropped, this, [this] {
        // The call is queued so that the edit grid finishes sending its signal before its rows are
        // replaced. With this window as the context object, the call is dropped if the window is
        // destroyed first.
        if (!m_loading)
            QMetaObject::invokeMethod(
                this, [this] { loadTableData(); }, Qt::QueuedConnection);
    });
}

// The connection is looked up by m_database at each call and not kept, so a table picked from
// another database is read over the connection for that one.
Connection *TableView::currentConnection() const
{
    return m_session.connectionFor(m_database);
}

FlexGrid &TableView::viewGrid() const
{
    return m_viewGridView->grid();
}

// There is no separate flag for the mode. TableLoad::finish also asks here which grid to leave on
// screen, so the button's text must be right before a load starts.
bool TableView::isEditMode() const
{
    return m_editButton->text() != QString::fromUtf8(ViewCaption);
}

void TableView::loadContents()
{
    m_tableName = defaultTableFor(m_session.productCode());
    initView();
}

// Sets the starting state, table mode with both captions, before it loads, because the load reads
// m_mode and the caption box. An unreadable dictionary costs only the picker here; the table is
// still loaded.
void TableView::initView()
{
    try {
        m_picker =
            std::make_unique<TablePicker>(m_session.dictionary.get(), this, captionSourceOf(m_session).fieldTable);
    } catch (const DbError &) {
        m_picker.reset(); // made again when the button is pressed
    }
    m_captionModeBox->setCurrentIndex(m_captionModeBox->findText(CaptionBoth));
    m_tableLabel->clear();
    m_tableCaption.clear();
    m_mode = Mode::Table;
    m_logo->setToolTip(ui::plainToolTip(m_session.notice.intro));
    loadTableData();
}

// False means the edit could not be submitted. Callers then return before they change the table,
// the condition or the mode, so the pending row stays with the data it belongs to.
bool TableView::submitEdits()
{
    return m_editGridView->submitPending();
}

void TableView::emptyViewGrid()
{
    FlexGrid &grid = viewGrid();
    grid.setDataSource(nullptr);
    grid.setRows(1);
    grid.clear();
    grid.setCols(0);
    insertHeaderRows(grid, {}, {}, {});
}

QString TableView::rowCountText() const
{
    return m_rowCountText;
}

// The whole text is kept in m_rowCountText, the tooltip and the accessible name, since the label
// itself may show a shortened form. TableLoad calls this on its ticks as well as at the end, so it
// must stay cheap.
void TableView::showLoadSummary(const QString &text, bool partial)
{
    m_rowCountText = text;
    m_rowCountLabel->setToolTip(ui::plainToolTip(text));
    m_rowCountLabel->setAccessibleName(text);
    QPalette p = m_rowCountLabel->palette();
    // The normal colour comes from the window's palette and not the label's, which may still hold
    // the partial colour from an earlier load.
    p.setColor(QPalette::WindowText, partial ? partialColour() : palette().color(QPalette::WindowText));
    m_rowCountLabel->setPalette(p);
    placeRowCount();
}

void TableView::reportNotUpdatable()
{
    std::shared_ptr<ResultSet> rs = m_editGridView->dataSource();
    // Nothing is said when there is no result, when it can be edited, or when it has no fields, as
    // after a script that returned no rows.
    if (!rs || rs->isUpdatable() || rs->fieldCount() == 0)
        return;
    ui::messageBox(QStringLiteral("这些数据只能查看，不能修改。") + QStringLiteral("\r\n") + rs->notUpdatableReason(),
                   ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
}

void TableView::openTablePicker()
{
    // Waiting edits go before another table is chosen: a refused write keeps
    // the rows and the label of the table they belong to.
    if (!submitEdits())
        return;
    // initView leaves the picker empty when the dictionary cannot be read. The button tries again,
    // and this time a failure is told to the user.
    if (!m_picker) {
        try {
            m_picker =
                std::make_unique<TablePicker>(m_session.dictionary.get(), this, captionSourceOf(m_session).fieldTable);
        } catch (const DbError &e) {
            ui::messageBox(QStringLiteral("数据字典读取失败，请查看！") + QStringLiteral("\r\n") + e.description(),
                           ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
            return;
        }
    }
    ui::execModal(*m_picker);
    QString field;
    // Name and database are taken together, since currentConnection depends on the second. The
    // kept script result is dropped too, because it does not belong to the chosen table.
    if (const auto choice = m_picker->takeChoice()) {
        field = choice->field;
        m_tableName = choice->name;
        m_database = choice->database;
        m_tableCaption = choice->name + QStringLiteral("--") + choice->chineseName;
        m_tableLabel->setText(m_tableCaption);
        m_filter.reset(); // the filter list belongs to the table it was made for
        m_keptScriptResult.reset();
    }
    m_tableLabel->adjustSize();
    placeRowCount(); // the row count follows the new table name
    if (!m_tableCaption.isEmpty()) {
        m_condition.clear();
        m_mode = Mode::Table;
        // A field is looked for only after a successful load; until then the grid does not hold
        // the columns of the chosen table.
        if (loadTableData() && !field.isEmpty())
            showField(field);
    }
}

void TableView::showField(const QString &field)
{
    // The field names are the second header row.
    FlexGrid &grid = viewGrid();
    for (int c = 0; c < grid.cols(); ++c) {
        if (grid.textMatrix(1, c).compare(field, Qt::CaseInsensitive) == 0) {
            // The selected row is kept if it is a data row, otherwise the first row under the
            // headers is used. With 3 fixed rows and no data, row becomes 3 and rows() is 3, so
            // there is no cell to show and the grid only scrolls to the column.
            const int row = grid.row() >= grid.fixedRows() ? grid.row() : grid.fixedRows();
            if (row < grid.rows())
                m_viewGridView->showCell(row, c);
            else
                grid.setLeftCol(c);
            return;
        }
    }
}

// Only the headings change, so nothing is read again; the columns are fitted anew because the
// other captions have other widths.
void TableView::captionModeChosen()
{
    applyCaptionMode(viewGrid(), m_captionModeBox->currentText());
    autoFitColumns(viewGrid(), m_viewGridView->font());
}

void TableView::refresh()
{
    loadTableData();
    // TableLoad sets m_reload at its start, and openFilter would take that as a reason to build a
    // new dialog. A refresh keeps the same table, so the flag is cleared and the dialog stays with
    // what it holds.
    m_reload = false;
}

void TableView::openFilter()
{
    if (!submitEdits())
        return;
    // A load since the last refresh or search may have brought other columns, so the dialog is
    // made anew; otherwise the existing one is reused.
    if (m_reload || !m_filter)
        m_filter = std::make_unique<FilterDialog>(this);
    m_filter->setViewGrid(&viewGrid());
    const bool searched = ui::execModal(*m_filter) == QDialog::Accepted; // 查询, not 取消
    // No value means the dialog has no condition to hand over and the present one stays; a value
    // that is an empty string replaces it.
    if (auto condition = m_filter->takeCondition()) {
        m_condition = std::move(*condition);
        m_conditionWords = m_filter->lastConditionWords();
        // Remembers which condition the words describe, since m_condition can change without them,
        // as when TableLoad::finish clears one the server refused.
        m_wordsFor = m_condition;
    }
    // A search reloads with a condition, and also without one when the rows
    // on screen are not the whole table (filtered, or none after a failure).
    if (!m_condition.isEmpty() || (searched && m_mode == Mode::Table && m_shownCondition != m_condition))
        loadTableData();
    // The search's own load has set the flag again; clearing it lets the next opening show the
    // same dialog.
    m_reload = false;
}

void TableView::openColumnDialog()
{
    if (!submitEdits())
        return;
    try {
        ColumnDialog dialog(&viewGrid(), this);
        ui::execModal(dialog);
        // The choice is applied to the viewing grid, the widths are fitted there, and only then is
        // the edit grid brought into line, so that it follows the final columns.
        if (const auto shown = dialog.takeShownColumns())
            showColumns(viewGrid(), *shown);
        autoFitColumns(viewGrid(), m_viewGridView->font());
        syncEditGrid(viewGrid(), *m_editGridView);
    } catch (...) {
        // The column sequence ends without a message.
    }
}

void TableView::openScriptWindow()
{
    if (!submitEdits())
        return;
    if (!m_scriptWindow)
        m_scriptWindow = std::make_unique<ScriptWindow>(this);
    // The always true 1=1 lets a condition that begins with AND be appended as it is, and keeps
    // the statement valid when there is none: table T then gives "select * from T where 1=1 ".
    m_scriptWindow->setScriptText(QStringLiteral("select * from ") + viewTableName(m_tableName, currentConnection()) +
                                  QStringLiteral(" where 1=1 ") + m_condition);
    m_scriptWindow->setConnection(currentConnection());
    m_scriptWindow->setDictionary(m_session.dictionary.get(), captionSourceOf(m_session).fieldTable);
    m_scriptWindow->setLoadProgress(m_progressOverride);
    ui::execModal(*m_scriptWindow);
    // The time the script took is kept with its result: TableLoad::read takes the result over
    // instead of running the script again, and the time is added to the summary.
    m_scriptResultMs = m_scriptWindow->resultMs();
    m_scriptResult = m_scriptWindow->takeResult();
    if (auto script = m_scriptWindow->takeScript()) {
        m_script = std::move(*script);
        m_mode = Mode::Script;
        m_filter.reset();
        // Only one reading SELECT may run again on a reload; any other script
        // ran once, now, and its result is what reloads show.
        m_keptScriptResult = isSingleReadingSelect(m_script) ? nullptr : m_scriptResult;
    }
    if (!m_script.isEmpty())
        loadTableData();
    // A result that no load has taken must not stay here, or a later load would take it for its
    // own.
    m_scriptResult.reset();
}

void TableView::exportView()
{
    exportViewInteractive(this, viewGrid(), m_mode == Mode::Table ? m_tableName : QStringLiteral("脚本结果"),
                          &m_exportFolder);
}

// The first field that knows its base table decides, so a join reports the table of its earliest
// such column. Without one, a script gives an empty name and table mode falls back on m_tableName.
QString TableView::shownTable() const
{
    if (const std::shared_ptr<ResultSet> rs = viewGrid().dataSource())
        for (int i = 0; i < rs->fieldCount(); ++i)
            if (!rs->field(i).baseTable.isEmpty())
                return rs->field(i).baseTable;
    if (m_mode != Mode::Table)
        return {};
    // The name is wrapped in a SELECT so that the parser splits it: the parts dbo and Orders give
    // Orders. If it yields no parts, the name is used whole.
    const QStringList parts = parseSimpleSelect(QStringLiteral("select * from ") + m_tableName).tableParts;
    return parts.isEmpty() ? m_tableName : parts.last();
}

void TableView::openJournal()
{
    if (!submitEdits())
        return;
    Journal *journal = Journal::installed();
    if (!journal) {
        ui::messageBox(QStringLiteral("修改记录没有打开。"), ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return;
    }
    const QString table = shownTable();
    JournalWindow window(*journal, m_session, table, this);
    ui::execModal(window);
    // The rows are read again only if the journal window changed the table on screen. Names are
    // compared without regard to case, and an empty name, as a script may give, never matches.
    if (!table.isEmpty() && window.touchedTables().contains(table, Qt::CaseInsensitive))
        loadTableData();
}

void TableView::setChargeColour(const QColor &colour)
{
    QPalette p = m_editButton->palette();
    p.setColor(QPalette::Button, colour);
    m_editButton->setPalette(p);
}

void TableView::toggleEditMode()
{
    if (!isEditMode()) {
        m_editButton->setText(QString::fromUtf8(EditCaption));
        setChargeColour(activeCaptionTextColour());
        m_editGridView->show();
        m_viewGridView->hide();
        // The count is noted on entering edit mode and compared on leaving: 5 and then 7 means
        // rows were written and are read again, while 5 and 5 saves the read.
        m_writesAtEdit = m_editGridView->gridModel().writeCount();
        reportNotUpdatable();
        return;
    }
    if (!submitEdits())
        return; // the edit stays where the user can correct or drop it
    // The text changes before showWrittenRows loads; otherwise isEditMode would still be true and
    // TableLoad::finish would bring the edit grid back to the front.
    m_editButton->setText(QString::fromUtf8(ViewCaption));
    setChargeColour(activeBorderColour());
    m_editGridView->hide();
    m_viewGridView->show();
    if (m_editGridView->gridModel().writeCount() != m_writesAtEdit)
        showWrittenRows();
}

void TableView::showWrittenRows()
{
    // The same rows read again, as 刷新 reads them; the columns the user
    // hid stay hidden and the grid stays where it was.
    FlexGrid &grid = viewGrid();
    // Taken before the load, which clears the grid and resets its column widths.
    const GridSnapshot before = snapshotOf(grid);
    const int topRow = grid.topRow(), row = grid.row(), col = grid.col(), leftCol = grid.leftCol();
    const bool reload = m_reload;
    if (!loadTableData())
        return;
    // Puts back the value from before the load, so that leaving edit mode does not by itself make
    // openFilter discard its dialog.
    m_reload = reload;
    // With other column names the old positions and widths would fall on the wrong columns, so the
    // grid is left as the load made it.
    if (snapshotOf(grid).names != before.names)
        return;
    // A hidden column is one of width 0. Only those are carried over; the others keep the widths
    // fitted to the new rows.
    for (int c = 0; c < grid.cols() && c < int(before.widths.size()); ++c)
        if (before.widths[size_t(c)] == 0)
            grid.setColWidth(c, 0);
    if (row < grid.rows() && col < grid.cols()) {
        grid.setRow(row);
        grid.setCol(col);
    }
    // There may be fewer rows than before: a top row of 50 in a grid that now has 40 rows becomes
    // 39, the last one.
    grid.setTopRow(std::min(topRow, grid.rows() - 1));
    grid.setLeftCol(std::min(leftCol, std::max(grid.cols() - 1, 0)));
}

void TableView::viewGridDoubleClicked()
{
    const int row = viewGrid().mouseRow();
    // Only rows 0 to 2 count as headings here; a double click outside the rows or on a row further
    // down does nothing.
    if (row < 0 || row > 2)
        return;
    // A sort needs every row: not while they are still coming.
    if (m_loading) {
        ui::messageBox(QStringLiteral("数据还在读取中，读取完成后才能排序。"), ui::Icon::Information, {},
                       ui::Buttons::Ok, this);
        return;
    }
    sortGridByHeader(viewGrid());
}

void TableView::logoClicked()
{
    openWithShell(m_session.notice.webAddress, this);
}

bool TableView::eventFilter(QObject *watched, QEvent *event)
{
    // The release is consumed by returning true, so the label does not handle it as well; other
    // events go on to the base class.
    if (watched == m_logo && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        logoClicked();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TableView::closeEvent(QCloseEvent *event)
{
    // If the pending edit cannot be settled, the close is refused and the window stays open with
    // the edit still in it.
    if (!m_editGridView->settlePending()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TableView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

LayoutInput TableView::layoutInput() const
{
    // The outer size counts the document frame, as the window's own size did.
    const QWidget *outer = qobject_cast<const QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    LayoutInput in;
    in.W = pixelsToTwips(outer->width());
    in.H = pixelsToTwips(outer->height());
    in.topHeight = pixelsToTwips(m_topStrip->height());
    in.bottomHeight = pixelsToTwips(m_bottomStrip->height());
    in.selTableLeft = pixelsToTwips(m_chooseTableButton->x());
    in.selTableWidth = widthTwips(m_chooseTableButton);
    // isHidden is asked and not isVisible, which is false for each child until the window itself
    // is on screen; the layout must already count these buttons then.
    in.selTableVisible = !m_chooseTableButton->isHidden();
    in.settingWidth = widthTwips(m_columnsButton);
    in.filterWidth = widthTwips(m_filterButton);
    in.refreshWidth = widthTwips(m_refreshButton);
    in.zywWidth = widthTwips(m_captionModeBox);
    in.execWidth = widthTwips(m_scriptButton);
    in.exportWidth = widthTwips(m_exportButton);
    in.journalWidth = widthTwips(m_journalButton);
    in.execVisible = !m_scriptButton->isHidden();
    // The size hint follows the text at once, whereas the width changes only with adjustSize. An
    // empty name takes no room at all.
    in.tablenameWidth = m_tableLabel->text().isEmpty() ? 0 : pixelsToTwips(m_tableLabel->sizeHint().width());
    in.settingVisible = !m_columnsButton->isHidden();
    in.filterVisible = !m_filterButton->isHidden();
    in.refreshVisible = !m_refreshButton->isHidden();
    in.topWidth = widthTwips(m_topStrip);
    in.bottomWidth = widthTwips(m_bottomStrip);
    const QRect g = m_viewGridView->geometry();
    in.grid = QRect(pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height()));
    return in;
}

// For when the name or the count changes while the window keeps its size: the layout is computed
// again, but only the count is moved.
void TableView::placeRowCount()
{
    placeRowCount(layoutTableView(layoutInput()).rowCountLeft);
}

void TableView::placeRowCount(int leftTwips)
{
    // The count stops short of the right-hand group; what does not fit is cut
    // off at the end (the tooltip has it all), so that the group never covers it.
    const int left = twipsToPixels(leftTwips);
    // The limit is the left edge of the nearest control that is not hidden, or the strip's own
    // edge when all four are hidden.
    int right = m_topStrip->width();
    for (const QWidget *w : {static_cast<QWidget *>(m_captionModeBox), static_cast<QWidget *>(m_refreshButton),
                             static_cast<QWidget *>(m_filterButton), static_cast<QWidget *>(m_columnsButton)})
        if (!w->isHidden())
            right = std::min(right, w->x());
    // With left at 300, the nearest control at 725 and a gap of 8 pixels, 417 pixels remain. In a
    // narrow window the difference can go below zero, hence the lower limit.
    const int room = std::max(0, right - left - twipsToPixels(120));
    const QFontMetrics metrics(m_rowCountLabel->font());
    // Measured on the full text and not on the label's, so that a count cut short comes back whole
    // when the window is widened.
    m_rowCountLabel->setText(metrics.horizontalAdvance(m_rowCountText) <= room
                                 ? m_rowCountText
                                 : metrics.elidedText(m_rowCountText, Qt::ElideRight, room));
    m_rowCountLabel->adjustSize();
    m_rowCountLabel->move(left, m_rowCountLabel->y());
}

void TableView::applyLayout()
{
    // All measurements are taken before anything is moved, so the result does not mix old and new
    // positions.
    const LayoutResult r = layoutTableView(layoutInput());
    auto toPixels = [](const QRect &t) {
        return QRect(twipsToPixels(t.x()), twipsToPixels(t.y()), twipsToPixels(t.width()), twipsToPixels(t.height()));
    };
    m_topStrip->setGeometry(toPixels(r.topStrip));
    m_bottomStrip->setGeometry(toPixels(r.bottomStrip));
    m_viewGridView->setGeometry(toPixels(r.viewGrid));
    m_editGridView->setGeometry(toPixels(r.editGrid));
    // From here on only the left edges change; the heights on the strip stay as buildControls set
    // them.
    m_tableLabel->move(twipsToPixels(r.tableLabelLeft), m_tableLabel->y());
    m_columnsButton->move(twipsToPixels(r.columnsButtonLeft), m_columnsButton->y());
    m_filterButton->move(twipsToPixels(r.filterButtonLeft), m_filterButton->y());
    m_refreshButton->move(twipsToPixels(r.refreshButtonLeft), m_refreshButton->y());
    m_captionModeBox->move(twipsToPixels(r.captionModeBoxLeft), m_captionModeBox->y());
    m_scriptButton->move(twipsToPixels(r.scriptButtonLeft), m_scriptButton->y());
    m_exportButton->move(twipsToPixels(r.exportButtonLeft), m_exportButton->y());
    m_journalButton->move(twipsToPixels(r.journalButtonLeft), m_journalButton->y());
    // Comes after the strip and the buttons are in place, because it reads their pixel positions
    // to find the room left for the count.
    placeRowCount(r.rowCountLeft);
    placeFilterBar();
    placeFindBar();
}

} // namespace nv

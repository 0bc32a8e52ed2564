/*
 * Runs the table window: it loads a table or an accepted script into grdTableData and shares that
 * result with DataGrid, which covers the same area and takes its place while editing. The button
 * handlers change the shared state (strCondition, iType and the kept script result) and then call
 * LoadTableData, where iType 0 picks the table query and other values the script. Pending edits
 * are submitted before a reload, and a failed submit stops it. The caption of cmdCharge is itself
 * the record of the mode. LayoutTableView computes positions in twips, which are turned into
 * pixels at each resize.
 */
#include "tableview/mdiTableData.h"

#include "connection/AboutArt.h"
#include "connection/Globals.h"
#include "connection/Notice.h"
#include "connection/ProductProfile.h"
#include "dictionary/FrmTableName.h"
#include "filter/HeaderSort.h"
#include "filter/frmFilter.h"
#include "platform/DbError.h"
#include "platform/EditGrid.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridView.h"
#include "platform/GridCopy.h"
#include "platform/LoadProgressDialog.h"
#include "platform/ResultSet.h"
#include "platform/Ui.h"
#include "tableview/Captions.h"
#include "tableview/ExportUi.h"
#include "tableview/Layout.h"
#include "tableview/LoadSummary.h"
#include "tableview/ViewQuery.h"
#include "tableview/frmExecSQL.h"
#include "tableview/frmSetting.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPushButton>

namespace nv {

namespace {

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void paintBackground(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    // A child widget does not fill its own background by default, so without this the Window
    // colour set above would not show.
    w->setAutoFillBackground(true);
}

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

mdiTableData::mdiTableData(QWidget *parent) : QWidget(parent)
{
    buildControls();
    // Must follow buildControls: the load started here already uses the combo box, the labels and
    // both grids.
    FormLoad();
}

mdiTableData::~mdiTableData()
{
    // The dialogs go first: they point at this window's view state.
    m_execSql.reset();
    m_filter.reset();
    m_picker.reset();
}

void mdiTableData::buildControls()
{
    setObjectName(QStringLiteral("mdiTableData"));
    setWindowTitle(QString());
    paintBackground(this, backgroundColour());

    picToolTop = new QWidget(this);
    picToolTop->setObjectName(QStringLiteral("picToolTop"));
    paintBackground(picToolTop, backgroundColour());
    placeTwips(picToolTop, 0, 0, 16500, 570);

    imgLogo = new QLabel(picToolTop);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAccessibleName(QStringLiteral("标志"));
    imgLogo->setScaledContents(true);
    // The picture is drawn at twice the label's 300 twips, and setScaledContents brings it down to
    // fit.
    imgLogo->setPixmap(about_art::Logo(twipsToPixels(300) * 2));
    imgLogo->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches for the mouse release instead.
    imgLogo->installEventFilter(this);
    placeTwips(imgLogo, 120, 120, 300, 300);

    CmdSelTable = toolButton(QStringLiteral("CmdSelTable"), QStringLiteral("选择数据表(&T)"), picToolTop, 600, 1365);

    lblTablename = new QLabel(picToolTop);
    lblTablename->setObjectName(QStringLiteral("lblTablename"));
    lblTablename->setAttribute(Qt::WA_TranslucentBackground);
    lblTablename->move(twipsToPixels(2265), twipsToPixels(180));

    lblRowCount = new QLabel(picToolTop);
    lblRowCount->setObjectName(QStringLiteral("lblRowCount"));
    lblRowCount->setAttribute(Qt::WA_TranslucentBackground);
    lblRowCount->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Starts at the same spot as lblTablename; the layout moves it to the place computed for it.
    lblRowCount->move(twipsToPixels(2265), twipsToPixels(180));

    cboZYW = new QComboBox(picToolTop);
    cboZYW->setObjectName(QStringLiteral("cboZYW"));
    cboZYW->addItems({CaptionChinese, CaptionEnglish, CaptionBoth});
    cboZYW->setToolTip(QStringLiteral("选择查询方式"));
    cboZYW->setAccessibleName(QStringLiteral("选择查询方式"));
    placeTwips(cboZYW, 10870, 120, 1695, 300);

    cmdRefresh = toolButton(QStringLiteral("cmdRefresh"), QStringLiteral("刷新(&R)"), picToolTop, 12685, 1125);
    cmdFilter = toolButton(QStringLiteral("cmdFilter"), QStringLiteral("过滤(&F)"), picToolTop, 13930, 1125);
    cmdSetting = toolButton(QStringLiteral("cmdSetting"), QStringLiteral("设置(&S)"), picToolTop, 15175, 1125);

    picToolBotton = new QWidget(this);
    picToolBotton->setObjectName(QStringLiteral("picToolBotton"));
    paintBackground(picToolBotton, backgroundColour());
    placeTwips(picToolBotton, 0, 4620, 16500, 570);

    // isEditMode compares against this caption, so the window starts in view mode, in step with
    // DataGrid being hidden below.
    cmdCharge = toolButton(QStringLiteral("cmdCharge"), QString::fromUtf8(ViewCaption), picToolBotton, 120, 1365);
    setChargeColour(activeBorderColour());
    cmdExport = toolButton(QStringLiteral("cmdExport"), QStringLiteral("导出(&E)"), picToolBotton, 13930, 1125);
    cmdExport->setAccessibleName(QStringLiteral("导出"));
    cmdExport->setToolTip(QStringLiteral("把表格中显示的数据导出为 Excel 或 CSV 文件"));
    cmdExecSQL = toolButton(QStringLiteral("cmdExecSQL"), QStringLiteral("脚本(&S)"), picToolBotton, 15175, 1125);

    grdTableData = new FlexGridView(this);
    grdTableData->setObjectName(QStringLiteral("grdTableData"));
    grdTableData->setAccessibleName(QStringLiteral("数据"));
    placeTwips(grdTableData, 150, 570, 16150, 4050);
    InstallGridCopyShortcut(grdTableData, grdTableData->grid());

    DataGrid = new EditGrid(this);
    DataGrid->setObjectName(QStringLiteral("DataGrid"));
    DataGrid->setAccessibleName(QStringLiteral("修改数据"));
    placeTwips(DataGrid, 150, 570, 16150, 4050);
    DataGrid->verticalHeader()->setDefaultSectionSize(DataGrid->fontMetrics().height() + 6);
    DataGrid->hide();

    connect(CmdSelTable, &QPushButton::clicked, this, &mdiTableData::CmdSelTableClick);
    // activated fires only for a choice by the user, so setCurrentIndex in InitView does not
    // trigger cboZYWClick before the first load.
    connect(cboZYW, &QComboBox::activated, this, &mdiTableData::cboZYWClick);
    connect(cmdRefresh, &QPushButton::clicked, this, &mdiTableData::cmdRefreshClick);
    connect(cmdFilter, &QPushButton::clicked, this, &mdiTableData::cmdFilterClick);
    connect(cmdSetting, &QPushButton::clicked, this, &mdiTableData::cmdSettingClick);
    connect(cmdExecSQL, &QPushButton::clicked, this, &mdiTableData::cmdExecSQLClick);
    connect(cmdExport, &QPushButton::clicked, this, &mdiTableData::cmdExportClick);
    connect(cmdCharge, &QPushButton::clicked, this, &mdiTableData::cmdChargeClick);
    connect(grdTableData, &FlexGridView::doubleClicked, this, &mdiTableData::grdTableDataDblClick);
}

FlexGrid &mdiTableData::viewGrid() const
{
    return grdTableData->grid();
}

bool mdiTableData::isEditMode() const
{
    // Any caption other than ViewCaption counts as edit mode, so a new text on this button would
    // also switch the mode.
    return cmdCharge->text() != QString::fromUtf8(ViewCaption);
}

void mdiTableData::FormLoad()
{
    // The table name must be set first, because InitView loads it at once.
    strTableName = DefaultTableFor(ClassifyProduct(gSoftName));
    InitView();
}

void mdiTableData::InitView()
{
    try {
        m_picker = std::make_unique<FrmTableName>(this, this);
    } catch (const DbError &) {
        m_picker.reset(); // made again when the button is pressed
    }
    // Chosen before the load, since LoadTableData reads the combo's text to decide which captions
    // to show.
    cboZYW->setCurrentIndex(cboZYW->findText(CaptionBoth));
    lblTablename->clear();
    iType = 0;
    imgLogo->setToolTip(gNoticeIntro);
    LoadTableData();
}

bool mdiTableData::submitEdits()
{
    // False tells the caller to stop: reloading, the column dialog, the script window and leaving
    // edit mode all end there.
    return DataGrid->submitPending();
}

void mdiTableData::emptyViewGrid()
{
    // Detaches the result of a failed load and leaves a grid without columns whose header rows are
    // made from empty lists, so the remaining steps of LoadTableData still find a grid in a known
    // state.
    FlexGrid &grid = viewGrid();
    grid.setDataSource(nullptr);
    grid.setRows(1);
    grid.clear();
    grid.setCols(0);
    InsertHeaderRows(grid, {}, {}, {});
}

// Returns false when edits could not be submitted or a DbError was reported. A read that was
// stopped part way still returns true; showLoadSummary marks it by colour.
bool mdiTableData::LoadTableData()
{
    // A row whose edits cannot be written stays in the edit grid; the reload waits.
    if (!submitEdits()) {
        // The kept result was meant for this load alone; left in place, a later load in script
        // mode would show it as its own.
        m_scriptResult.reset();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // While this is set, cmdFilterClick builds a new filter dialog instead of showing the old one
    // again.
    bUpdate = true;
    FlexGrid &grid = viewGrid();
    // Drawing stays off until setRedraw(true) further down, so an early return added in between
    // would leave the grid frozen.
    grid.setRedraw(false);
    grid.clear();
    grid.setRows(1);
    ResetColumnWidths(grid, -1);

    std::shared_ptr<ResultSet> rs;
    // Moved out, so the trial result serves one load only; a later refresh in script mode runs the
    // script again.
    std::shared_ptr<ResultSet> trial = std::move(m_scriptResult);
    // The script ran before this clock started, so its time is added in the summary: a trial of
    // 800 ms and 50 ms of binding are shown as 850 ms.
    const qint64 trialMs = trial ? m_scriptResultMs : 0;
    std::unique_ptr<LoadProgressDialog> window;
    LoadProgress *progress = m_progressOverride;
    if (!progress) {
        window = std::make_unique<LoadProgressDialog>(
            this,
            iType == 0 ? QStringLiteral("正在读取数据表 %1 ……").arg(strTableName) : QStringLiteral("正在执行脚本……"));
        window->setShowAfterMs(m_progressDelayMs);
        progress = window.get();
    }
    QString failure;
    try {
        if (iType == 0) {
            rs = BindViewQuery(strTableName, strDBSource, grid, strCondition, progress);
            LoadFieldCaptions(strTableName, grid);
        } else {
            if (trial) {
                // Binding the trial result avoids a second run, which for a script that changes
                // data would apply the change twice.
                rs = trial;
                BindViewResult(rs, grid);
            } else {
                rs = BindViewQuery(QString(), strDBSource, grid, strExecSQL, progress);
            }
            LoadResultCaptions(strExecSQL, *rs, grid);
        }
    } catch (const DbError &e) {
        failure = e.description().isEmpty() ? QStringLiteral("未知错误") : e.description();
        // An error raised after the binding leaves rs set, so it is dropped here and the grid
        // emptied; the summary and the messages below then see no result.
        rs.reset();
        emptyViewGrid();
        // A connection left closed is opened again for the next action.
        RecoverConnection(ConnectionFor(strDBSource));
    }
    // The caption mode comes before the fitting, as in cboZYWClick, so that columns are fitted
    // with the header rows already chosen.
    ApplyCaptionMode(grid, cboZYW->currentText());
    AutoFitColumns(grid);
    try {
        // Also done after a failure, when the grid has no source, so that the edit grid does not
        // keep the previous rows.
        DataGrid->setDataSource(grid.dataSource());
    } catch (...) {
        // The view stands without the edit grid.
    }
    grid.setRedraw(true);
    // Closes the progress window before any message box appears. progress may point to it and must
    // not be used from here on.
    window.reset();
    showLoadSummary(LoadSummaryText(rs.get(), clock.elapsed() + trialMs), rs && rs->isPartial());

    if (!failure.isEmpty()) {
        ui::MsgBox(QStringLiteral("数据读取失败，请查看！") + QStringLiteral("\r\n") + failure, ui::Icon::Exclamation,
                   {}, ui::Buttons::Ok, this);
        return false;
    }
    // No fields means the script returned no row set, as an update does. A stopped run is left
    // out, because the message says that the script was executed.
    if (iType != 0 && rs && rs->fieldCount() == 0 && !rs->isPartial()) {
        const int changed = rs->rowsAffected();
        // A count of 3 is named in the message; a negative count is no number of rows, so the text
        // without a figure is used.
        ui::MsgBox(changed >= 0 ? QStringLiteral("脚本已执行，没有返回数据行；%1 行数据被修改。").arg(changed)
                                : QStringLiteral("脚本已执行，没有返回数据行。"),
                   ui::Icon::None, {}, ui::Buttons::Ok, this);
    } else if (isEditMode()) {
        reportNotUpdatable();
    }
    return true;
}

QString mdiTableData::rowCountText() const
{
    return m_rowCountText;
}

void mdiTableData::showLoadSummary(const QString &text, bool partial)
{
    // The full text is kept apart from the label, which may hold a shortened form; placeRowCount
    // measures from this one each time.
    m_rowCountText = text;
    lblRowCount->setToolTip(text);
    lblRowCount->setAccessibleName(text);
    QPalette p = lblRowCount->palette();
    // The normal colour comes from the window's palette, since the label's own may still hold the
    // partial colour of an earlier load.
    p.setColor(QPalette::WindowText, partial ? partialColour() : palette().color(QPalette::WindowText));
    lblRowCount->setPalette(p);
    placeRowCount();
}

void mdiTableData::reportNotUpdatable()
{
    std::shared_ptr<ResultSet> rs = DataGrid->dataSource();
    // Silent when there is no result, when it can be edited, and when it has no fields and so
    // nothing to edit.
    if (!rs || rs->isUpdatable() || rs->fieldCount() == 0)
        return;
    ui::MsgBox(QStringLiteral("这些数据只能查看，不能修改。") + QStringLiteral("\r\n") + rs->notUpdatableReason(),
               ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
}

void mdiTableData::CmdSelTableClick()
{
    // InitView leaves the picker null when it cannot be built, so each press tries again and this
    // time reports the error.
    if (!m_picker) {
        try {
            m_picker = std::make_unique<FrmTableName>(this, this);
        } catch (const DbError &e) {
            ui::MsgBox(QStringLiteral("数据字典读取失败，请查看！") + QStringLiteral("\r\n") + e.description(),
                       ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
            return;
        }
    }
    ui::ExecModal(*m_picker);
    lblTablename->adjustSize();
    placeRowCount(); // the row count follows the new table name
    if (!lblTablename->text().isEmpty()) {
        // The old condition may name columns that the chosen table lacks, and iType 0 leads the
        // load back from a script to the table.
        strCondition.clear();
        iType = 0;
        LoadTableData();
    }
}

void mdiTableData::cboZYWClick()
{
    // Works on the rows already loaded; no query is run for a change of captions.
    ApplyCaptionMode(viewGrid(), cboZYW->currentText());
    AutoFitColumns(viewGrid());
}

void mdiTableData::cmdRefreshClick()
{
    LoadTableData();
    bUpdate = false;
}

void mdiTableData::cmdFilterClick()
{
    if (bUpdate || !m_filter)
        m_filter = std::make_unique<frmFilter>(this, this);
    m_filter->grdData = &viewGrid();
    ui::ExecModal(*m_filter);
    if (!strCondition.isEmpty())
        LoadTableData();
    // LoadTableData sets the flag again, so it is cleared after the reload; the next press then
    // shows the same dialog with its entries.
    bUpdate = false;
}

void mdiTableData::cmdSettingClick()
{
    // SyncEditGrid binds the edit grid anew, so pending edits have to be written before the dialog
    // opens.
    if (!submitEdits())
        return;
    try {
        frmSetting dialog(this);
        dialog.grdData = &viewGrid();
        ui::ExecModal(dialog);
        // Columns ticked in the dialog come back with the default width, so they are fitted before
        // the edit grid follows.
        AutoFitColumns(viewGrid());
        SyncEditGrid(viewGrid(), *DataGrid);
    } catch (...) {
        // The column sequence ends without a message.
    }
}

void mdiTableData::cmdExecSQLClick()
{
    if (!submitEdits())
        return;
    if (!m_execSql)
        m_execSql = std::make_unique<frmExecSQL>(this, this);
    // The window opens with the present table query, for example "select * from T where 1=1 and
    // a=1", in place of the text typed last time.
    m_execSql->txtSQL->setPlainText(QStringLiteral("select * from ") + strTableName + QStringLiteral(" where 1=1 ") +
                                    strCondition);
    m_execSql->setLoadProgress(m_progressOverride);
    ui::ExecModal(*m_execSql);
    m_scriptResultMs = m_execSql->resultMs();
    // Null unless a script was accepted in this showing; LoadTableData then has no trial result
    // and queries by itself.
    m_scriptResult = m_execSql->takeResult();
    if (!strExecSQL.isEmpty())
        LoadTableData();
    m_scriptResult.reset();
}

void mdiTableData::cmdExportClick()
{
    // A script result belongs to no single table, so a fixed name is passed in place of
    // strTableName.
    ExportViewInteractive(this, viewGrid(), iType == 0 ? strTableName : QStringLiteral("脚本结果"));
}

void mdiTableData::setChargeColour(const QColor &colour)
{
    QPalette p = cmdCharge->palette();
    p.setColor(QPalette::Button, colour);
    cmdCharge->setPalette(p);
}

void mdiTableData::cmdChargeClick()
{
    if (!isEditMode()) {
        // Edit mode is entered even for a result that cannot be changed; reportNotUpdatable only
        // tells the user why, once the edit grid is in view.
        cmdCharge->setText(QString::fromUtf8(EditCaption));
        setChargeColour(activeCaptionTextColour());
        DataGrid->show();
        grdTableData->hide();
        reportNotUpdatable();
        return;
    }
    if (!submitEdits())
        return; // the edit stays where the user can correct or drop it
    cmdCharge->setText(QString::fromUtf8(ViewCaption));
    setChargeColour(activeBorderColour());
    DataGrid->hide();
    grdTableData->show();
}

void mdiTableData::grdTableDataDblClick()
{
    const int row = viewGrid().mouseRow();
    // Rows 0 to 2 are the header rows, so a double click on row 3 or below does not sort, nor does
    // a negative row.
    if (row >= 0 && row <= 2)
        SortGridByHeader(viewGrid());
}

void mdiTableData::imgLogoClick()
{
    OpenWithShell(gNoticeWebAddress, this);
}

bool mdiTableData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgLogo && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        imgLogoClick();
        // The release is used up here; other events go on to the base class.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void mdiTableData::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

LayoutInput mdiTableData::layoutInput() const
{
    // The outer size counts the document frame, as the window's own size did.
    const QWidget *outer = qobject_cast<const QMdiSubWindow *>(parentWidget()) ? parentWidget() : this;
    LayoutInput in;
    in.W = pixelsToTwips(outer->width());
    in.H = pixelsToTwips(outer->height());
    in.topHeight = pixelsToTwips(picToolTop->height());
    in.bottomHeight = pixelsToTwips(picToolBotton->height());
    in.selTableLeft = pixelsToTwips(CmdSelTable->x());
    in.selTableWidth = widthTwips(CmdSelTable);
    // isHidden is asked, not isVisible, which is false for every child until the window itself is
    // shown and would lay out the strip as if it had no buttons.
    in.selTableVisible = !CmdSelTable->isHidden();
    in.settingWidth = widthTwips(cmdSetting);
    in.filterWidth = widthTwips(cmdFilter);
    in.refreshWidth = widthTwips(cmdRefresh);
    in.zywWidth = widthTwips(cboZYW);
    in.execWidth = widthTwips(cmdExecSQL);
    in.exportWidth = widthTwips(cmdExport);
    in.execVisible = !cmdExecSQL->isHidden();
    // The size hint follows the text even before the label is resized. An empty name counts as 0,
    // so it claims no room.
    in.tablenameWidth = lblTablename->text().isEmpty() ? 0 : pixelsToTwips(lblTablename->sizeHint().width());
    in.settingVisible = !cmdSetting->isHidden();
    in.filterVisible = !cmdFilter->isHidden();
    in.refreshVisible = !cmdRefresh->isHidden();
    in.topWidth = widthTwips(picToolTop);
    in.bottomWidth = widthTwips(picToolBotton);
    const QRect g = grdTableData->geometry();
    in.grid = QRect(pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height()));
    return in;
}

void mdiTableData::placeRowCount()
{
    // For a changed text or table name without a resize: the layout is computed again, but only
    // the row count is moved.
    placeRowCount(LayoutTableView(layoutInput()).lblRowCountLeft);
}

void mdiTableData::placeRowCount(int leftTwips)
{
    // The count stops short of the right-hand group; what does not fit is cut
    // off at the end (the tooltip has it all), so that the group never covers it.
    const int left = twipsToPixels(leftTwips);
    // With the whole group hidden, the strip's own width is the limit; otherwise the leftmost
    // control still showing sets it.
    int right = picToolTop->width();
    for (const QWidget *w : {static_cast<QWidget *>(cboZYW), static_cast<QWidget *>(cmdRefresh),
                             static_cast<QWidget *>(cmdFilter), static_cast<QWidget *>(cmdSetting)})
        if (!w->isHidden())
            right = std::min(right, w->x());
    // With left at 300, the nearest control at 700 and a gap of 8 pixels, 392 remain, so a text
    // 450 pixels wide is shortened. When the group reaches past left, the room is 0, not negative.
    const int room = std::max(0, right - left - twipsToPixels(120));
    const QFontMetrics metrics(lblRowCount->font());
    lblRowCount->setText(metrics.horizontalAdvance(m_rowCountText) <= room
                             ? m_rowCountText
                             : metrics.elidedText(m_rowCountText, Qt::ElideRight, room));
    lblRowCount->adjustSize();
    lblRowCount->move(left, lblRowCount->y());
}

void mdiTableData::applyLayout()
{
    // All positions are computed from the sizes as they stand before anything moves, so the order
    // of the moves below cannot change the result.
    const LayoutResult r = LayoutTableView(layoutInput());
    auto toPixels = [](const QRect &t) {
        return QRect(twipsToPixels(t.x()), twipsToPixels(t.y()), twipsToPixels(t.width()), twipsToPixels(t.height()));
    };
    picToolTop->setGeometry(toPixels(r.picToolTop));
    picToolBotton->setGeometry(toPixels(r.picToolBotton));
    grdTableData->setGeometry(toPixels(r.grdTableData));
    DataGrid->setGeometry(toPixels(r.DataGrid));
    // Only the left edge is computed for the labels and buttons; each keeps its own height in the
    // strip.
    lblTablename->move(twipsToPixels(r.lblTablenameLeft), lblTablename->y());
    cmdSetting->move(twipsToPixels(r.cmdSettingLeft), cmdSetting->y());
    cmdFilter->move(twipsToPixels(r.cmdFilterLeft), cmdFilter->y());
    cmdRefresh->move(twipsToPixels(r.cmdRefreshLeft), cmdRefresh->y());
    cboZYW->move(twipsToPixels(r.cboZYWLeft), cboZYW->y());
    cmdExecSQL->move(twipsToPixels(r.cmdExecSQLLeft), cmdExecSQL->y());
    cmdExport->move(twipsToPixels(r.cmdExportLeft), cmdExport->y());
    // Comes last, because it measures the room up to the new positions of the right-hand controls
    // and the new width of the strip.
    placeRowCount(r.lblRowCountLeft);
}

} // namespace nv

// One load of the table view: the statement runs on the connection's thread;
// the first screen of rows is shown as soon as the reader has stored it (it
// wakes the waiting window) and the rest fills in while the user scrolls and
// reads. Commands that need the whole result are off until the load ends.
#include "tableview/TableLoad.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "session/Session.h"
#include "tableview/Captions.h"
#include "tableview/LoadSummary.h"
#include "tableview/TableView.h"
#include "tableview/ViewQuery.h"
#include "ui/UiSeam.h"

#include <QComboBox>
#include <QLocale>
#include <QPushButton>

namespace nv {

namespace {

QString rowsSoFarText(qint64 rows)
{
    return QStringLiteral("正在读取……已读取 %1 行").arg(QLocale(QLocale::Chinese, QLocale::China).toString(rows));
}

} // namespace

TableLoad::TableLoad(TableView &view) : m_view(view)
{
    m_clock.start();
    m_view.m_loading = true;
    m_view.m_reload = true;
    m_view.m_load = this;
    FlexGrid &grid = m_view.viewGrid();
    // What is on screen now, for a load that the server never answers.
    m_before = snapshotOf(grid);
    m_sameAsShown = !m_view.m_shownKey.isEmpty() && m_view.m_shownKey == m_view.loadKey();
    m_summaryBefore = m_view.m_rowCountText;
    grid.setRedraw(false);
    grid.clear();
    grid.setRows(1);
    resetColumnWidths(grid, -1);
    m_view.showResultChooser(nullptr); // the results of what was shown go with it
    m_conn = m_view.currentConnection();
    m_what = m_view.m_mode == TableView::Mode::Table ? QStringLiteral("正在读取数据表 %1 ……").arg(m_view.m_tableName)
                                                     : QStringLiteral("正在执行脚本……");
    m_view.setCommandsEnabled(false);
}

TableLoad::~TableLoad()
{
    m_window.reset();
    m_view.m_load = nullptr;
    m_view.m_loading = false;
    m_view.setCommandsEnabled(true);
}

void TableLoad::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_view.m_stopButton->setEnabled(false);
    if (m_conn)
        m_conn->cancelRunning();
}

void TableLoad::showRowsSoFar(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells)
{
    FlexGrid &grid = m_view.viewGrid();
    m_preview = std::make_shared<ResultSet>();
    m_preview->openPreview(fields, std::move(cells));
    bindViewResult(m_preview, grid);
    try {
        if (m_view.m_mode == TableView::Mode::Table)
            loadFieldCaptions(captionSourceOf(m_view.m_session), m_view.m_tableName, grid);
        else
            loadResultCaptions(captionSourceOf(m_view.m_session), m_view.m_script, *m_preview, grid);
    } catch (const DbError &) {
        // The captions come again with the whole result.
    }
    applyCaptionMode(grid, m_view.m_captionModeBox->currentText());
    autoFitColumns(grid, m_view.m_viewGridView->font());
    grid.setRedraw(true);
    // The edit grid takes the rows once they are all there; meanwhile they are read here.
    if (m_view.isEditMode()) {
        m_view.m_editGridView->hide();
        m_view.m_viewGridView->show();
    }
}

void TableLoad::tick(const DbJob &job)
{
    std::shared_ptr<const std::vector<FieldInfo>> fields;
    const std::shared_ptr<const CellStore> cells = job.rowsSoFar(&fields);
    const qint64 rows = cells ? cells->rowCount() : 0;
    if (!m_preview && cells && fields && rows >= m_view.screenRows()) {
        showRowsSoFar(*fields, cells);
        m_lastFillMs = m_clock.elapsed();
    } else if (m_preview) {
        // The rest fills in ten times a second: enough to scroll on, little work beside the read.
        if (m_clock.elapsed() - m_lastFillMs < 100)
            return;
        m_lastFillMs = m_clock.elapsed();
        m_view.viewGrid().appendStoreRows();
    }
    m_view.showLoadSummary(rowsSoFarText(rows), false);
    // The progress window only while no screen of rows has come, and until a cancel has been carried out.
    const bool wanted = !m_preview && m_clock.elapsed() >= m_view.m_progressDelayMs;
    if (wanted && !m_window) {
        m_window = std::make_unique<LoadProgressDialog>(&m_view, m_what);
        QObject::connect(m_window.get(), &LoadProgressDialog::cancelRequested, &m_view, &TableView::stopLoad);
    }
    if (!m_window)
        return;
    if (wanted || m_window->isCancelled()) {
        m_window->setProgress(rows, m_clock.elapsed());
        if (!m_window->isVisible()) {
            m_window->show();
            m_window->raise();
        }
    } else {
        m_window.reset();
    }
}

std::shared_ptr<ResultSet> TableLoad::read(QString &failure, bool &linkLost)
{
    TableView &v = m_view;
    std::shared_ptr<ResultSet> trial = std::move(v.m_scriptResult);
    WaitHooks hooks;
    hooks.tick = [this](const DbJob &job) { tick(job); };
    // The reader wakes the window as soon as a screen of rows is stored
    // (a view not on screen has none to show: its ticks look now and then).
    hooks.wakeAtRows = v.isVisible() ? v.screenRows() : 0;
    hooks.needsProgressWindow = [] { return false; }; // the view shows its own
    // The rows can be scrolled, read and copied, and the load stopped; the
    // commands are off meanwhile (the progress window is a child of the view).
    hooks.inputTo = {&v};
    try {
        if (v.m_mode == TableView::Mode::Table) {
            const QString table = v.m_tableName.isEmpty() ? QString() : viewTableName(v.m_tableName, m_conn);
            return openViewResult(viewQueryText(table, v.m_condition), m_conn, v.m_progressOverride, QueryText::Built,
                                  hooks, m_what);
        }
        if (trial)
            return trial;
        // A script that changed data ran once, at 执行: its result stands.
        if (v.m_keptScriptResult)
            return v.m_keptScriptResult;
        return openViewResult(v.m_script, m_conn, v.m_progressOverride, QueryText::Script, hooks, m_what);
    } catch (const DbError &e) {
        failure = e.description().isEmpty() ? QStringLiteral("未知错误") : e.description();
        linkLost = Connection::isConnectionLost(e);
    }
    return nullptr;
}

TableLoad::Outcome TableLoad::run()
{
    const qint64 trialMs = m_view.m_scriptResult ? m_view.m_scriptResultMs : 0;
    QString failure;
    bool linkLost = false;
    std::shared_ptr<ResultSet> rs = read(failure, linkLost);
    return finish(std::move(rs), failure, linkLost, trialMs);
}

TableLoad::Outcome TableLoad::finish(std::shared_ptr<ResultSet> rs, QString failure, bool linkLost, qint64 trialMs)
{
    TableView &v = m_view;
    FlexGrid &grid = v.viewGrid();
    // The whole result takes the place of the rows so far, where the user has scrolled to.
    const bool shownSoFar = m_preview != nullptr;
    const int topRow = grid.topRow(), row = grid.row(), col = grid.col(), rowSel = grid.rowSel(),
              colSel = grid.colSel(), leftCol = grid.leftCol();
    grid.setRedraw(false);
    m_window.reset();
    if (shownSoFar) {
        grid.clear();
        grid.setRows(1);
        resetColumnWidths(grid, -1);
    }
    if (rs) {
        try {
            bindViewResult(rs, grid);
            if (v.m_mode == TableView::Mode::Table)
                loadFieldCaptions(captionSourceOf(v.m_session), v.m_tableName, grid);
            else
                loadResultCaptions(captionSourceOf(v.m_session), v.m_script, *rs, grid);
        } catch (const DbError &e) {
            failure = e.description().isEmpty() ? QStringLiteral("未知错误") : e.description();
            rs.reset();
        }
    }
    m_preview.reset();
    bool rowsKept = false, conditionDropped = false;
    if (!rs) {
        if (m_conn && m_conn->isDropped())
            linkLost = true;
        rowsKept = v.showAfterFailure(m_before, linkLost && m_sameAsShown);
        // A condition the server refused is set aside, so that 刷新 reads the
        // table again; the filter dialog still holds it, to be mended.
        if (!linkLost && v.m_mode == TableView::Mode::Table && !v.m_condition.isEmpty()) {
            v.m_condition.clear();
            conditionDropped = true;
        }
        if (!rowsKept) {
            v.m_shownKey.clear();
            v.m_shownCondition.reset();
        }
        // A connection left closed is opened again for the next action.
        recoverConnection(m_conn);
    } else {
        v.m_shownKey = v.loadKey();
        v.m_shownCondition = v.m_mode == TableView::Mode::Table ? std::optional<QString>(v.m_condition) : std::nullopt;
        if (v.m_mode == TableView::Mode::Table) {
            v.m_lastHeader = snapshotOf(grid);
            v.m_lastHeader.result.reset();
            v.m_lastHeaderKey = v.m_tableName + u'|' + v.m_database;
        }
    }
    applyCaptionMode(grid, v.m_captionModeBox->currentText());
    autoFitColumns(grid, v.m_viewGridView->font());
    if (rs && shownSoFar) {
        // Only rows of the store are here: the same rows in the same places.
        if (row < grid.rows() && col < grid.cols()) {
            grid.setRow(row);
            grid.setCol(col);
            grid.setRowSel(std::min(rowSel, grid.rows() - 1));
            grid.setColSel(std::min(colSel, grid.cols() - 1));
        }
        grid.setTopRow(std::min(topRow, grid.rows() - 1));
        grid.setLeftCol(std::min(leftCol, std::max(grid.cols() - 1, 0)));
    }
    try {
        v.m_editGridView->setDataSource(grid.dataSource());
    } catch (...) {
        // The view stands without the edit grid.
    }
    if (rs && v.m_mode != TableView::Mode::Table)
        v.showResultChooser(rs);
    if (v.isEditMode()) {
        v.m_viewGridView->hide();
        v.m_editGridView->show();
    }
    grid.setRedraw(true);
    v.m_loading = false;
    v.updateTableLabel();
    v.updateFilterBar();
    if (rowsKept)
        v.showLoadSummary(m_summaryBefore, m_before.result->isPartial());
    else
        v.showLoadSummary(loadSummaryText(rs.get(), m_clock.elapsed() + trialMs), rs && rs->isPartial());

    if (!failure.isEmpty()) {
        ui::messageBox(v.failureText(failure, linkLost, rowsKept, conditionDropped), ui::Icon::Exclamation, {},
                       ui::Buttons::Ok, &v);
        return Outcome::Failed;
    }
    // Told after the result is on screen: what the script ran gave beside its rows.
    const QString notes = v.m_mode != TableView::Mode::Table && rs ? scriptNotes(*rs) : QString();
    if (v.m_mode != TableView::Mode::Table && rs && rs->fieldCount() == 0 && !rs->isPartial()) {
        const int changed = rs->rowsAffected();
        ui::messageBox((changed >= 0 ? QStringLiteral("脚本已执行，没有返回数据行；%1 行数据被修改。").arg(changed)
                                     : QStringLiteral("脚本已执行，没有返回数据行。")) +
                           (notes.isEmpty() ? QString() : QStringLiteral("\r\n") + notes),
                       ui::Icon::None, {}, ui::Buttons::Ok, &v);
        // Nothing to show: back to the table shown before the script, so that
        // its rows as they are now are on screen and 刷新 reads them again.
        v.m_mode = TableView::Mode::Table;
        v.m_keptScriptResult.reset();
        return v.m_tableName.isEmpty() ? Outcome::Shown : Outcome::TableAgain;
    }
    if (rs && !rs->partialReason().isEmpty())
        ui::messageBox(brokenReadText(*rs), ui::Icon::Exclamation, {}, ui::Buttons::Ok, &v);
    if (!notes.isEmpty())
        ui::messageBox(notes, ui::Icon::None, {}, ui::Buttons::Ok, &v);
    if (v.isEditMode())
        v.reportNotUpdatable();
    return Outcome::Shown;
}

} // namespace nv

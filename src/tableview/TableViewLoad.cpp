// The table view's load: the statement runs on the connection's thread; the
// first screen of rows is shown as soon as it has come and the rest fills in
// while the user scrolls and reads. Commands that need the whole result are
// off until the load ends.
#include "tableview/TableView.h"
#include "tableview/LoadWatch.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/LoadProgress.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "session/Session.h"
#include "tableview/Captions.h"
#include "tableview/LoadSummary.h"
#include "tableview/ViewQuery.h"
#include "ui/LoadProgressDialog.h"
#include "ui/UiSeam.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLocale>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>

namespace nv {


namespace {

QString rowsSoFarText(qint64 rows)
{
    return QStringLiteral("正在读取……已读取 %1 行").arg(QLocale(QLocale::Chinese, QLocale::China).toString(rows));
}

} // namespace

int TableView::screenRows() const
{
    const int rowPixels = std::max(1, viewGrid().rowHeight(viewGrid().rows() > 0 ? viewGrid().rows() - 1 : 0));
    return std::max(1, m_viewGridView->viewport()->height() / std::max(rowPixels, twipsToPixels(240)) + 1);
}

void TableView::setCommandsEnabled(bool on)
{
    const QString busy = on ? QString() : QStringLiteral("数据还在读取中，读取完成后可用");
    for (QWidget *w : std::initializer_list<QWidget *>{m_chooseTableButton, m_captionModeBox, m_refreshButton,
                                                       m_filterButton, m_columnsButton, m_editButton, m_exportButton,
                                                       m_journalButton, m_scriptButton}) {
        w->setEnabled(on);
        w->setStatusTip(busy);
    }
    m_stopButton->setVisible(!on);
    m_stopButton->setEnabled(!on);
}

void TableView::stopLoad()
{
    if (!m_watch || m_watch->stopped)
        return;
    m_watch->stopped = true;
    m_stopButton->setEnabled(false);
    if (m_watch->conn)
        m_watch->conn->cancelRunning();
}

void TableView::showRowsSoFar(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells)
{
    LoadWatch &w = *m_watch;
    FlexGrid &grid = viewGrid();
    w.preview = std::make_shared<ResultSet>();
    w.preview->openPreview(fields, std::move(cells));
    bindViewResult(w.preview, grid);
    try {
        if (m_mode == Mode::Table)
            loadFieldCaptions(captionSourceOf(m_session), m_tableName, grid);
        else
            loadResultCaptions(captionSourceOf(m_session), m_script, *w.preview, grid);
    } catch (const DbError &) {
        // The captions come again with the whole result.
    }
    applyCaptionMode(grid, m_captionModeBox->currentText());
    autoFitColumns(grid, m_viewGridView->font());
    grid.setRedraw(true);
    // The edit grid takes the rows once they are all there; meanwhile they are read here.
    if (isEditMode()) {
        m_editGridView->hide();
        m_viewGridView->show();
    }
}

void TableView::watchLoad(const DbJob &job)
{
    if (!m_watch)
        return;
    LoadWatch &w = *m_watch;
    std::shared_ptr<const std::vector<FieldInfo>> fields;
    const std::shared_ptr<const CellStore> cells = job.rowsSoFar(&fields);
    const qint64 rows = cells ? cells->rowCount() : 0;
    if (!w.preview && cells && fields && rows >= screenRows()) {
        showRowsSoFar(*fields, cells);
    } else if (w.preview) {
        // The rest fills in ten times a second: enough to scroll on, little work beside the read.
        if (w.clock.elapsed() - w.lastFillMs < 100)
            return;
        w.lastFillMs = w.clock.elapsed();
        viewGrid().appendStoreRows();
    }
    showLoadSummary(rowsSoFarText(rows), false);
    // The progress window only while no screen of rows has come, and until a cancel has been carried out.
    const bool wanted = !w.preview && w.clock.elapsed() >= m_progressDelayMs;
    if (wanted && !w.window) {
        w.window = std::make_unique<LoadProgressDialog>(this, w.what);
        connect(w.window.get(), &LoadProgressDialog::cancelRequested, this, &TableView::stopLoad);
    }
    if (!w.window)
        return;
    if (wanted || w.window->isCancelled()) {
        w.window->setProgress(rows, w.clock.elapsed());
        if (!w.window->isVisible()) {
            w.window->show();
            w.window->raise();
        }
    } else {
        w.window.reset();
    }
}

QString TableView::loadKey() const
{
    const QChar sep = u'\x1f';
    return m_mode == Mode::Table ? QStringLiteral("T") + sep + m_tableName + sep + m_database
                                 : QStringLiteral("S") + sep + m_database + sep + m_script;
}

bool TableView::showAfterFailure(const GridSnapshot &before, bool keepRows)
{
    FlexGrid &grid = viewGrid();
    if (keepRows && before.result) {
        restoreSnapshot(before, grid);
        return true;
    }
    emptyViewGrid();
    if (m_mode != Mode::Table)
        return false;
    // The table's columns: from the dictionary, else from its last load.
    try {
        grid.setRows(1);
        grid.clear();
        grid.setCols(0);
        loadFieldCaptions(captionSourceOf(m_session), m_tableName, grid);
    } catch (const DbError &) {
        emptyViewGrid();
    }
    if (grid.cols() == 0 && m_lastHeaderKey == m_tableName + u'|' + m_database)
        restoreHeader(m_lastHeader, grid);
    return false;
}

QString TableView::failureText(const QString &cause, bool linkLost, bool rowsKept, bool conditionDropped) const
{
    const QString nl = QStringLiteral("\r\n");
    if (linkLost)
        return QStringLiteral("与服务器的连接已断开，这次没有读出数据") +
               (rowsKept ? QStringLiteral("；表格中仍是断开前读出的数据") : QString()) +
               QStringLiteral("。下一次操作时会自动重新连接。") + nl + cause;
    // The table is named: the first load reads one the user did not choose.
    const QString what = m_mode == Mode::Table && !m_tableName.isEmpty()
                             ? QStringLiteral("数据表“%1”：").arg(m_tableName)
                             : QString();
    return QStringLiteral("数据读取失败，请查看！") + nl + what + cause +
           (conditionDropped ? nl + QStringLiteral("过滤条件没有生效，已经取消：刷新显示全部数据，在“过滤”中可以修改条件后再查询。")
                             : QString());
}

bool TableView::loadTableData()
{
    // A row whose edits cannot be written stays in the edit grid; the reload waits.
    if (!submitEdits()) {
        m_scriptResult.reset();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    m_loading = true;
    m_reload = true;
    FlexGrid &grid = viewGrid();
    // What is on screen now, for a load that the server never answers.
    const GridSnapshot before = snapshotOf(grid);
    const bool sameAsShown = !m_shownKey.isEmpty() && m_shownKey == loadKey();
    const QString summaryBefore = m_rowCountText;
    grid.setRedraw(false);
    grid.clear();
    grid.setRows(1);
    resetColumnWidths(grid, -1);

    showResultChooser(nullptr); // the results of what was shown go with it
    std::shared_ptr<ResultSet> rs;
    std::shared_ptr<ResultSet> trial = std::move(m_scriptResult);
    const qint64 trialMs = trial ? m_scriptResultMs : 0;
    m_watch = std::make_unique<LoadWatch>();
    m_watch->clock.start();
    m_watch->conn = currentConnection();
    m_watch->what =
        m_mode == Mode::Table ? QStringLiteral("正在读取数据表 %1 ……").arg(m_tableName) : QStringLiteral("正在执行脚本……");
    setCommandsEnabled(false);
    const auto loadingEnds = qScopeGuard([this] {
        m_watch.reset();
        m_loading = false;
        setCommandsEnabled(true);
    });
    WaitHooks hooks;
    hooks.tick = [this](const DbJob &job) { watchLoad(job); };
    hooks.needsProgressWindow = [] { return false; }; // the view shows its own
    // The rows can be scrolled, read and copied, and the load stopped; the
    // commands are off meanwhile (the progress window is a child of the view).
    hooks.inputTo = {this};
    QString failure;
    bool linkLost = false;
    try {
        if (m_mode == Mode::Table) {
            const QString table = m_tableName.isEmpty() ? QString() : viewTableName(m_tableName, currentConnection());
            rs = openViewResult(viewQueryText(table, m_condition), currentConnection(), m_progressOverride,
                                QueryText::Built, hooks, m_watch->what);
        } else if (trial) {
            rs = trial;
        } else if (m_keptScriptResult) {
            // A script that changed data ran once, at 执行: its result stands.
            rs = m_keptScriptResult;
        } else {
            rs = openViewResult(m_script, currentConnection(), m_progressOverride, QueryText::Script, hooks,
                                m_watch->what);
        }
    } catch (const DbError &e) {
        failure = e.description().isEmpty() ? QStringLiteral("未知错误") : e.description();
        linkLost = Connection::isConnectionLost(e);
        rs.reset();
    }
    // The whole result takes the place of the rows so far, where the user has scrolled to.
    const bool shownSoFar = m_watch->preview != nullptr;
    const int topRow = grid.topRow(), row = grid.row(), col = grid.col(), rowSel = grid.rowSel(),
              colSel = grid.colSel(), leftCol = grid.leftCol();
    grid.setRedraw(false);
    m_watch->window.reset();
    if (shownSoFar) {
        grid.clear();
        grid.setRows(1);
        resetColumnWidths(grid, -1);
    }
    if (rs) {
        try {
            bindViewResult(rs, grid);
            if (m_mode == Mode::Table)
                loadFieldCaptions(captionSourceOf(m_session), m_tableName, grid);
            else
                loadResultCaptions(captionSourceOf(m_session), m_script, *rs, grid);
        } catch (const DbError &e) {
            failure = e.description().isEmpty() ? QStringLiteral("未知错误") : e.description();
            rs.reset();
        }
    }
    bool rowsKept = false, conditionDropped = false;
    if (!rs) {
        if (const Connection *conn = currentConnection(); conn && conn->isDropped())
            linkLost = true;
        rowsKept = showAfterFailure(before, linkLost && sameAsShown);
        // A condition the server refused is set aside, so that 刷新 reads the
        // table again; the filter dialog still holds it, to be mended.
        if (!linkLost && m_mode == Mode::Table && !m_condition.isEmpty()) {
            m_condition.clear();
            conditionDropped = true;
        }
        if (!rowsKept) {
            m_shownKey.clear();
            m_shownCondition.reset();
        }
        // A connection left closed is opened again for the next action.
        recoverConnection(currentConnection());
    } else {
        m_shownKey = loadKey();
        m_shownCondition = m_mode == Mode::Table ? std::optional<QString>(m_condition) : std::nullopt;
        if (m_mode == Mode::Table) {
            m_lastHeader = snapshotOf(grid);
            m_lastHeader.result.reset();
            m_lastHeaderKey = m_tableName + u'|' + m_database;
        }
    }
    applyCaptionMode(grid, m_captionModeBox->currentText());
    autoFitColumns(grid, m_viewGridView->font());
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
        m_editGridView->setDataSource(grid.dataSource());
    } catch (...) {
        // The view stands without the edit grid.
    }
    if (rs && m_mode != Mode::Table)
        showResultChooser(rs);
    if (isEditMode()) {
        m_viewGridView->hide();
        m_editGridView->show();
    }
    grid.setRedraw(true);
    m_loading = false;
    if (rowsKept)
        showLoadSummary(summaryBefore, before.result->isPartial());
    else
        showLoadSummary(loadSummaryText(rs.get(), clock.elapsed() + trialMs), rs && rs->isPartial());

    if (!failure.isEmpty()) {
        ui::messageBox(failureText(failure, linkLost, rowsKept, conditionDropped), ui::Icon::Exclamation, {},
                       ui::Buttons::Ok, this);
        return false;
    }
    // Told after the result is on screen: what the script ran gave beside its rows.
    const QString notes = m_mode != Mode::Table && rs ? scriptNotes(*rs) : QString();
    if (m_mode != Mode::Table && rs && rs->fieldCount() == 0 && !rs->isPartial()) {
        const int changed = rs->rowsAffected();
        ui::messageBox((changed >= 0 ? QStringLiteral("脚本已执行，没有返回数据行；%1 行数据被修改。").arg(changed)
                                     : QStringLiteral("脚本已执行，没有返回数据行。")) +
                           (notes.isEmpty() ? QString() : QStringLiteral("\r\n") + notes),
                       ui::Icon::None, {}, ui::Buttons::Ok, this);
        // Nothing to show: back to the table shown before the script, so that
        // its rows as they are now are on screen and 刷新 reads them again.
        m_mode = Mode::Table;
        m_keptScriptResult.reset();
        if (!m_tableName.isEmpty()) {
            m_watch.reset();
            setCommandsEnabled(true);
            return loadTableData();
        }
        return true;
    }
    if (rs && !rs->partialReason().isEmpty())
        ui::messageBox(brokenReadText(*rs), ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
    if (!notes.isEmpty())
        ui::messageBox(notes, ui::Icon::None, {}, ui::Buttons::Ok, this);
    if (isEditMode())
        reportNotUpdatable();
    return true;
}

} // namespace nv

namespace nv {

void TableView::showResultChooser(std::shared_ptr<ResultSet> rs)
{
    m_results = rs && !rs->moreResults().empty() ? std::move(rs) : nullptr;
    m_resultBox->clear();
    if (!m_results) {
        m_resultBox->hide();
        return;
    }
    const int count = int(m_results->moreResults().size()) + 1;
    for (int i = 1; i <= count; ++i)
        m_resultBox->addItem(QStringLiteral("结果 %1/%2").arg(i).arg(count));
    m_resultBox->setCurrentIndex(0);
    m_resultShown = 0;
    m_resultBox->show();
}

void TableView::resultChosen(int index)
{
    if (!m_results || index < 0 || size_t(index) > m_results->moreResults().size())
        return;
    if (index == m_resultShown)
        return;
    if (!submitEdits()) {
        m_resultBox->setCurrentIndex(m_resultShown);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::shared_ptr<ResultSet> rs = m_results;
    if (index > 0) {
        rs = std::make_shared<ResultSet>();
        rs->openRows(m_results->moreResults()[size_t(index - 1)],
                     QStringLiteral("脚本的第 %1 个结果集只能查看，不能修改").arg(index + 1));
    }
    FlexGrid &grid = viewGrid();
    grid.setRedraw(false);
    grid.clear();
    grid.setRows(1);
    resetColumnWidths(grid, -1);
    bindViewResult(rs, grid);
    try {
        loadResultCaptions(captionSourceOf(m_session), m_script, *rs, grid);
    } catch (const DbError &) {
        // The field names stand as captions.
    }
    applyCaptionMode(grid, m_captionModeBox->currentText());
    autoFitColumns(grid, m_viewGridView->font());
    try {
        m_editGridView->setDataSource(grid.dataSource());
    } catch (...) {
        // The view stands without the edit grid.
    }
    grid.setRedraw(true);
    m_resultBox->setCurrentIndex(index);
    m_resultShown = index;
    showLoadSummary(loadSummaryText(rs.get(), clock.elapsed()), rs->isPartial());
}

} // namespace nv

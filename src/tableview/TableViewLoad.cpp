// The table view's side of its loads (each one a TableLoad): what a screen
// of rows is, the commands that wait for the whole result, the stop, and what
// stays on screen after a failure.
#include "tableview/TableLoad.h"
#include "tableview/TableView.h"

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
    if (m_load)
        m_load->stop();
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
    const QString what =
        m_mode == Mode::Table && !m_tableName.isEmpty() ? QStringLiteral("数据表“%1”：").arg(m_tableName) : QString();
    return QStringLiteral("数据读取失败，请查看！") + nl + what + cause +
           (conditionDropped
                ? nl + QStringLiteral("过滤条件没有生效，已经取消：刷新显示全部数据，在“过滤”中可以修改条件后再查询。")
                : QString());
}

bool TableView::loadTableData()
{
    // One load after the other, never one inside another: a script without
    // rows hands over to a load of the table shown before it.
    for (;;) {
        // A row whose edits cannot be written stays in the edit grid; the reload waits.
        if (!submitEdits()) {
            m_scriptResult.reset();
            return false;
        }
        TableLoad load(*this);
        switch (load.run()) {
        case TableLoad::Outcome::Shown:
            return true;
        case TableLoad::Outcome::Failed:
            return false;
        case TableLoad::Outcome::TableAgain:
            break;
        }
    }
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

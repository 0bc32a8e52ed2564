// What the table view says it shows: the table label (the chosen table, or
// the script's result), the line naming the condition in force with its
// 清除过滤, and the filter menu of a view grid cell.

#include "filter/ConditionBuilder.h"
#include "filter/FilterDialog.h"
#include "filter/QuickFilter.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "tableview/TableView.h"
#include "ui/UiSeam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace nv {

namespace {

constexpr int FilterBarHeight = 330; // twips

} // namespace

void TableView::buildFilterBar()
{
    m_filterStrip = new QWidget(this);
    m_filterStrip->setObjectName(QStringLiteral("picFilter"));
    m_filterStrip->setAccessibleName(QStringLiteral("过滤条件"));
    QPalette p = m_filterStrip->palette();
    p.setColor(QPalette::Window, QColor(255, 248, 220)); // a filter in force stands out
    m_filterStrip->setPalette(p);
    m_filterStrip->setAutoFillBackground(true);
    auto *row = new QHBoxLayout(m_filterStrip);
    row->setContentsMargins(twipsToPixels(150), 0, twipsToPixels(150), 0);
    m_filterLabel = new QLabel(m_filterStrip);
    m_filterLabel->setObjectName(QStringLiteral("lblFilter"));
    m_filterLabel->setTextFormat(Qt::PlainText); // values typed by the user, never markup
    m_filterLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_clearFilterButton = new QPushButton(QStringLiteral("清除过滤(&U)"), m_filterStrip);
    m_clearFilterButton->setObjectName(QStringLiteral("cmdClearFilter"));
    m_clearFilterButton->setAutoDefault(false);
    m_clearFilterButton->setToolTip(QStringLiteral("取消过滤条件，显示全部数据"));
    row->addWidget(m_filterLabel, 1);
    row->addWidget(m_clearFilterButton);
    m_filterStrip->hide();
    connect(m_clearFilterButton, &QPushButton::clicked, this, &TableView::clearFilter);

    m_viewGridView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_viewGridView, &QWidget::customContextMenuRequested, this, &TableView::viewGridMenuRequested);
}

void TableView::placeFilterBar()
{
    if (!m_filterStrip || m_filterStrip->isHidden())
        return;
    const int height = twipsToPixels(FilterBarHeight);
    for (QWidget *grid : {static_cast<QWidget *>(m_viewGridView), static_cast<QWidget *>(m_editGridView)}) {
        QRect g = grid->geometry();
        g.setTop(g.top() + height);
        grid->setGeometry(g.normalized());
    }
    const QRect g = m_viewGridView->geometry();
    m_filterStrip->setGeometry(g.x(), g.y() - height, g.width(), height);
    m_filterStrip->raise();
}

QString TableView::filterWords() const
{
    if (m_mode != Mode::Table || !m_shownCondition || m_shownCondition->trimmed().isEmpty())
        return {};
    // A condition given as text (not through the filter) is named as it is.
    return m_wordsFor == *m_shownCondition && !m_conditionWords.isEmpty() ? m_conditionWords
                                                                          : m_shownCondition->trimmed();
}

void TableView::updateFilterBar()
{
    const QString words = filterWords();
    const bool show = !words.isEmpty();
    const QString text = QStringLiteral("过滤条件：") + words;
    m_filterLabel->setText(text);
    m_filterLabel->setToolTip(ui::plainToolTip(text));
    m_filterLabel->setAccessibleName(text);
    if (show == !m_filterStrip->isHidden())
        return;
    m_filterStrip->setVisible(show);
    applyLayout();
}

void TableView::updateTableLabel()
{
    // The label names the chosen table (the picker puts it there); a
    // script's rows are named as the script's result, never as that table's.
    const bool script = m_mode != Mode::Table;
    m_tableLabel->setToolTip(script ? ui::plainToolTip(m_script) : QString());
    if (script == m_labelShowsScript)
        return;
    m_labelShowsScript = script;
    m_tableLabel->setText(script ? QStringLiteral("脚本结果") : m_tableCaption);
    m_tableLabel->adjustSize();
    applyLayout(); // the row count follows the label
}

QMenu *TableView::cellFilterMenu(int row, int col)
{
    if (m_mode != Mode::Table || m_loading)
        return nullptr;
    const QList<QuickFilterCommand> commands = quickFilterCommands(viewGrid(), row, col);
    if (commands.isEmpty() && filterWords().isEmpty())
        return nullptr;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("mnuCellFilter"));
    menu->setToolTipsVisible(true);
    const QString caption = columnCaption(viewGrid(), col);
    for (const QuickFilterCommand &c : commands) {
        QAction *action = menu->addAction(c.caption);
        action->setEnabled(!c.cell.isEmpty());
        if (!c.cell.isEmpty())
            action->setToolTip(termWords(caption, c.cell));
        const QString word = c.word;
        connect(action, &QAction::triggered, this, [this, row, col, word] { quickFilter(row, col, word); });
        if (c.word == QStringLiteral("不等于") || c.word == QStringLiteral("结尾是"))
            menu->addSeparator();
    }
    if (!filterWords().isEmpty()) {
        if (!commands.isEmpty())
            menu->addSeparator();
        connect(menu->addAction(QStringLiteral("清除过滤(&U)")), &QAction::triggered, this, &TableView::clearFilter);
    }
    return menu;
}

void TableView::viewGridMenuRequested(const QPoint &pos)
{
    const auto [row, col] = m_viewGridView->cellAt(pos);
    FlexGrid &grid = viewGrid();
    if (row >= grid.fixedRows() && col >= 0) {
        grid.setRow(row);
        grid.setCol(col);
    }
    QMenu *menu = cellFilterMenu(row, col);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_viewGridView->viewport()->mapToGlobal(pos));
}

bool TableView::quickFilter(int row, int col, const QString &word)
{
    if (m_mode != Mode::Table || m_loading)
        return false;
    QString cell;
    for (const QuickFilterCommand &c : quickFilterCommands(viewGrid(), row, col))
        if (c.word == word)
            cell = c.cell;
    if (cell.isEmpty() || !submitEdits())
        return false;
    // The filter dialog's list holds the conditions in force when its last
    // 查询 made them; the new one goes there, as 增加 would put it. A list
    // that does not hold them (changed and cancelled, or none) is not used:
    // its conditions were never applied.
    const bool listInForce = m_filter && m_filter->isLoaded() && m_filter->viewGrid() == &viewGrid() &&
                             m_filter->conditionFromRows() == m_condition;
    if (!listInForce) {
        m_filter = std::make_unique<FilterDialog>(this);
        m_filter->setViewGrid(&viewGrid());
    }
    if (listInForce || m_condition.isEmpty()) {
        if (!m_filter->setColumnCondition(col, cell))
            return false;
        m_condition = m_filter->conditionFromRows();
        m_conditionWords = m_filter->conditionWords();
    } else {
        // A condition in force that no list holds: the new term is added to it.
        const QString known = m_wordsFor == m_condition ? m_conditionWords : m_condition.trimmed();
        m_condition += buildTerm(stripSortMark(viewGrid().textMatrix(1, col)), viewGrid().textMatrix(2, col), cell,
                                 dialectOf(viewGrid()));
        m_conditionWords = known + QStringLiteral(" 且 ") + termWords(columnCaption(viewGrid(), col), cell);
    }
    m_wordsFor = m_condition;
    loadTableData();
    m_reload = false; // the filter's own search: its list stays
    return true;
}

void TableView::clearFilter()
{
    if (m_loading || !submitEdits())
        return;
    m_condition.clear();
    m_conditionWords.clear();
    m_wordsFor.clear();
    if (m_filter)
        m_filter->clearConditions();
    loadTableData();
    m_reload = false;
}

} // namespace nv

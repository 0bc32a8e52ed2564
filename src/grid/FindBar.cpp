/*
 * Runs a text search over whichever grid the target provider returns at that moment. Two adapters
 * give the view grid and a table view the same interface, translating between grid positions and
 * the search's own row and column numbers. The buttons, Enter and the public find methods all end
 * in find(), which hands the target's cells, the query and the current cell to findInCells, moves
 * to the hit and writes the count. Until a provider is set, a find only opens the bar.
 */
#include "grid/FindBar.h"

#include "grid/FlexGridView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

namespace nv {

FindCells FlexGridFindTarget::cells() const
{
    return flexGridCells(m_view.grid());
}

std::pair<int, int> FlexGridFindTarget::current() const
{
    // Search rows start below the fixed rows: with 2 fixed rows, grid row 5 is search row 3. A
    // current row among the fixed ones or past the end counts as none.
    const FlexGrid &g = m_view.grid();
    if (g.row() < g.fixedRows() || g.row() >= g.rows())
        return {-1, -1};
    return {g.row() - g.fixedRows(), g.col()};
}

void FlexGridFindTarget::goTo(int row, int col)
{
    // Adds back the fixed rows that current() takes off.
    m_view.showCell(m_view.grid().fixedRows() + row, col);
}

QWidget *FlexGridFindTarget::widget() const
{
    return &m_view;
}

FindCells TableFindTarget::cells() const
{
    if (!m_view.model())
        return {};
    QTableView *view = &m_view;
    // Hidden columns are left out, so a find does not land where nothing shows. The lambda holds
    // the view's pointer, not this; it can outlive the adapter but not the view.
    return modelCells(
        *m_view.model(), [view](int c) { return !view->isColumnHidden(c); }, m_nullRole);
}

std::pair<int, int> TableFindTarget::current() const
{
    const QModelIndex i = m_view.currentIndex();
    return i.isValid() ? std::pair{i.row(), i.column()} : std::pair{-1, -1};
}

void TableFindTarget::goTo(int row, int col)
{
    if (!m_view.model())
        return;
    const QModelIndex i = m_view.model()->index(row, col);
    m_view.setCurrentIndex(i); // leaving a row with edits writes them, as a click would
    // Asks for the current index again instead of using i: when writing the row being left fails,
    // the grid may be back on that row.
    m_view.scrollTo(m_view.currentIndex());
}

QWidget *TableFindTarget::widget() const
{
    return &m_view;
}

FindBar::FindBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("fraFind"));
    setAccessibleName(QStringLiteral("查找"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);

    m_label = new QLabel(QStringLiteral("查找(&N)："), this);
    m_label->setObjectName(QStringLiteral("lblFind"));
    m_label->setTextFormat(Qt::PlainText);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("txtFind"));
    m_text->setAccessibleName(QStringLiteral("查找内容"));
    m_text->setClearButtonEnabled(true);
    m_text->setMinimumWidth(240);
    m_text->setMaximumWidth(320);
    m_label->setBuddy(m_text);
    // Lets eventFilter see Enter and Escape before the line edit does.
    m_text->installEventFilter(this);

    m_previous = new QPushButton(QStringLiteral("上一个"), this);
    m_previous->setObjectName(QStringLiteral("cmdFindPrevious"));
    m_previous->setToolTip(QStringLiteral("查找上一个 (Shift+F3)"));
    m_next = new QPushButton(QStringLiteral("下一个"), this);
    m_next->setObjectName(QStringLiteral("cmdFindNext"));
    m_next->setToolTip(QStringLiteral("查找下一个 (F3)"));
    // With autoDefault off, Enter in a dialog does not press these buttons. Tab-only focus means a
    // click leaves the focus where it was.
    for (QPushButton *b : {m_previous, m_next}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::TabFocus);
    }

    m_matchCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_matchCase->setObjectName(QStringLiteral("chkMatchCase"));
    m_matchCase->setChecked(false);

    m_scope = new QComboBox(this);
    m_scope->setObjectName(QStringLiteral("cboFindScope"));
    // The order matters: query() takes index 1 to mean the current column.
    m_scope->addItems({QStringLiteral("所有列"), QStringLiteral("当前列")});
    m_scope->setAccessibleName(QStringLiteral("查找范围"));
    m_scope->setToolTip(QStringLiteral("在所有列中查找，或只在当前单元格所在的列中查找"));

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblFindCount"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setMinimumWidth(150);

    m_close = new QPushButton(QStringLiteral("关闭"), this);
    m_close->setObjectName(QStringLiteral("cmdFindClose"));
    m_close->setAccessibleName(QStringLiteral("关闭查找"));
    m_close->setToolTip(QStringLiteral("关闭查找 (Esc)"));
    m_close->setAutoDefault(false);
    m_close->setFocusPolicy(Qt::TabFocus);

    row->addWidget(m_label);
    row->addWidget(m_text);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_matchCase);
    row->addWidget(m_scope);
    row->addWidget(m_count);
    row->addStretch(1);
    row->addWidget(m_close);

    connect(m_next, &QPushButton::clicked, this, [this] { findNext(); });
    connect(m_previous, &QPushButton::clicked, this, [this] { findPrevious(); });
    connect(m_close, &QPushButton::clicked, this, &FindBar::close);
    // A changed text, case setting or scope makes the shown count stale, so it is emptied until
    // the next find.
    connect(m_text, &QLineEdit::textEdited, m_count, &QLabel::clear);
    connect(m_matchCase, &QCheckBox::toggled, m_count, &QLabel::clear);
    connect(m_scope, &QComboBox::activated, m_count, &QLabel::clear);
    hide();
}

FindBar::~FindBar() = default;

int FindBar::barHeight() const
{
    return sizeHint().height();
}

QString FindBar::countText() const
{
    return m_count->text();
}

void FindBar::open()
{
    // Read before show(), so the owner is told to lay out again only when the bar really appears.
    const bool wasHidden = isHidden();
    show();
    if (wasHidden)
        emit visibilityChanged();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindBar::close()
{
    if (isHidden())
        return;
    // Fetched before the bar hides and the owner reacts to the signal; the focus goes back only if
    // that grid is visible.
    FindTarget *target = m_target ? m_target() : nullptr;
    hide();
    emit visibilityChanged();
    if (target && target->widget()->isVisible())
        target->widget()->setFocus(Qt::OtherFocusReason);
}

FindResult FindBar::findNext()
{
    return find(false);
}

FindResult FindBar::findPrevious()
{
    return find(true);
}

FindQuery FindBar::query(const FindTarget &target) const
{
    FindQuery q;
    q.text = m_text->text();
    q.matchCase = m_matchCase->isChecked();
    // Without a current cell the column is -1, which is raised to 0, so the first column is
    // searched.
    if (m_scope->currentIndex() == 1)
        q.column = std::max(0, target.current().second);
    return q;
}

FindResult FindBar::find(bool backwards)
{
    FindTarget *target = m_target ? m_target() : nullptr;
    // With nothing to look for or nowhere to look, the bar opens for input and a default result is
    // returned.
    if (m_text->text().isEmpty() || !target) {
        open();
        return {};
    }
    if (isHidden()) {
        // F3 with the bar closed: it shows again, where the count is read, the focus staying in the grid.
        show();
        emit visibilityChanged();
    }
    const auto [row, col] = target->current();
    const FindResult hit = findInCells(target->cells(), query(*target), row, col, backwards);
    // On a miss the grid's current cell stays where it was.
    if (!hit.found()) {
        m_count->setText(QStringLiteral("没有找到“%1”").arg(m_text->text()));
        return hit;
    }
    target->goTo(hit.row, hit.col);
    // With hit.index 3 and hit.total 12 the label reads "第 3 处，共 12 处".
    QString text = QStringLiteral("第 %1 处，共 %2 处").arg(hit.index).arg(hit.total);
    // A search that passed the end says it went on from the start; a backward one says the
    // reverse.
    if (hit.wrapped)
        text += backwards ? QStringLiteral("（已从末尾继续）") : QStringLiteral("（已从开头继续）");
    m_count->setText(text);
    return hit;
}

bool FindBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            find(key->modifiers() & Qt::ShiftModifier);
            // Returning true ends the key here, so Enter does not also reach a surrounding
            // dialog's default button.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace nv

// The table view's find bar and the keys of the window: Ctrl+F, F3 and
// Shift+F3 find in the grid shown, F5 reads the rows again as 刷新 does.

#include "grid/EditGrid.h"
#include "grid/EditGridModel.h"
#include "grid/FindBar.h"
#include "grid/FlexGridView.h"
#include "tableview/TableView.h"

#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>

namespace nv {

void TableView::buildFindAndKeys()
{
    // The edit grid is headed as the view grid is, in its caption mode.
    m_editGridView->gridModel().setHeaderGrid(&viewGrid());

    m_viewFind = std::make_unique<FlexGridFindTarget>(*m_viewGridView);
    m_editFind = std::make_unique<TableFindTarget>(*m_editGridView, EditGridModel::IsNullRole);
    m_findBar = new FindBar(this);
    m_findBar->setTargetProvider(
        [this]() -> FindTarget * { return m_editGridView->isHidden() ? m_viewFind.get() : m_editFind.get(); });
    connect(m_findBar, &FindBar::visibilityChanged, this, &TableView::applyLayout);

    auto key = [this](const QKeySequence &sequence, auto act) {
        auto *shortcut = new QShortcut(sequence, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, act);
    };
    key(QKeySequence::Find, [this] { m_findBar->open(); });
    key(QKeySequence(Qt::Key_F3), [this] { m_findBar->findNext(); });
    key(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_findBar->findPrevious(); });
    key(QKeySequence(Qt::Key_F5), [this] {
        if (m_refreshButton->isEnabled())
            m_refreshButton->click();
    });
}

void TableView::placeFindBar()
{
    if (!m_findBar || m_findBar->isHidden())
        return;
    const int height = m_findBar->barHeight();
    for (QWidget *grid : {static_cast<QWidget *>(m_viewGridView), static_cast<QWidget *>(m_editGridView)}) {
        QRect g = grid->geometry();
        g.setHeight(std::max(0, g.height() - height));
        grid->setGeometry(g);
    }
    const QRect g = m_viewGridView->geometry();
    m_findBar->setGeometry(g.x(), g.y() + g.height(), g.width(), height);
    m_findBar->raise();
}

} // namespace nv

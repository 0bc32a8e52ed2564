#include "grid/EditGrid.h"

#include "db/ResultSet.h"
#include "ui/UiSeam.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace nv {

namespace {

/// Writes an editor's text back only when the user changed it, so opening
/// and leaving a Null cell keeps it Null, while clearing a cell's text on
/// purpose writes the empty text.
class ChangedOnlyDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && !line->isModified())
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

} // namespace

EditGrid::EditGrid(QWidget *parent) : QTableView(parent), m_model(std::make_unique<EditGridModel>())
{
    setModel(m_model.get());
    setItemDelegate(new ChangedOnlyDelegate(this));
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
}

EditGrid::~EditGrid()
{
    setModel(nullptr);
}

void EditGrid::setDataSource(std::shared_ptr<ResultSet> rs)
{
    m_model->setResultSet(std::move(rs));
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnHidden(c, false);
}

bool EditGrid::submitPending()
{
    if (m_model->pendingRow() < 0)
        return true;
    try {
        m_model->commitRow();
        return true;
    } catch (const DbError &e) {
        ui::messageBox(e.description(), ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return false;
    }
}

void EditGrid::setCurrentNull()
{
    const QModelIndex cur = currentIndex();
    if (cur.isValid())
        m_model->setData(cur, QVariant(), Qt::EditRole);
}

void EditGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous); // commits an open editor first
    if (m_reverting)
        return;
    const int pending = m_model->pendingRow();
    if (pending < 0 || !current.isValid() || current.row() == pending)
        return;
    if (submitPending())
        return;
    // Back to the row whose edits could not be written.
    m_reverting = true;
    const int col = previous.isValid() && previous.row() == pending ? previous.column() : current.column();
    setCurrentIndex(m_model->index(pending, col));
    m_reverting = false;
}

void EditGrid::keyPressEvent(QKeyEvent *event)
{
    if (state() != QAbstractItemView::EditingState) {
        if (event->key() == Qt::Key_Escape && m_model->pendingRow() >= 0) {
            m_model->cancelRow();
            event->accept();
            return;
        }
        if (event->key() == Qt::Key_0 && (event->modifiers() & Qt::ControlModifier)) {
            setCurrentNull();
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace nv

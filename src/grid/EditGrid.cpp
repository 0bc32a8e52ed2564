/*
 * A table view for editing a database result, in which changes collect in one pending row of the
 * model until that row is written or dropped. Moving to another row leads through currentChanged
 * to submitPending, which writes the row or brings the user back to it; settlePending is the
 * variant that offers to save again, drop or stay. Both first commit an open cell editor, since
 * its text is not in the model until then. Keys for Null, empty text, undo and copy are handled
 * here while no editor is open.
 */
#include "grid/EditGrid.h"

#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "grid/CellTip.h"
#include "grid/GridCopy.h"
#include "ui/UiSeam.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>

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
        // isModified is set by typing and cleared by setText, so loading the cell's value does not
        // count as a change. An editor that is not a QLineEdit is written back in every case.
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
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
}

EditGrid::~EditGrid()
{
    // m_model is destroyed before the QTableView base, so the view lets go of it first.
    setModel(nullptr);
}

// Hidden columns are remembered by position, so they are all shown again; otherwise a column
// hidden for the last result would hide an unrelated one in the new result.
void EditGrid::setDataSource(std::shared_ptr<ResultSet> rs)
{
    m_model->setResultSet(std::move(rs));
    for (int c = 0; c < m_model->columnCount(); ++c)
        setColumnHidden(c, false);
}

void EditGrid::commitOpenEditor()
{
    if (state() != QAbstractItemView::EditingState)
        return;
    // The delegate's editor is a child of the viewport; a shortcut pressed
    // while it has the focus would otherwise leave its text behind.
    for (QWidget *editor : viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        // The text must be committed before the editor closes, as closing does not write it.
        // NoHint keeps the view from opening an editor in a neighbouring cell.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// True means the row may be left: nothing was pending, the row was written, or the user gave up
// the edits. False means that the edits are still pending.
bool EditGrid::submitPending()
{
    commitOpenEditor();
    if (m_model->pendingRow() < 0)
        return true;
    try {
        m_model->commitRow();
        return true;
    } catch (const DbError &e) {
        // Errors other than a write conflict are only reported, and the edits stay for the user to
        // correct.
        if (!isWriteConflict(e)) {
            ui::messageBox(e.description(), ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
            return false;
        }
        const QString question =
            e.description() + QStringLiteral("\n\n要继续修改这一行吗？\n选择“是”继续修改；"
                                             "选择“否”放弃您对这一行的修改，重新读取数据库中的数据。");
        // Only No drops the edits; Yes, or another way of closing the box, keeps them.
        if (ui::messageBox(question, ui::Icon::Question, {}, ui::Buttons::YesNo, this) != ui::Answer::No)
            return false;
        m_model->cancelRow();
        emit rowDropped();
        return true;
    }
}

bool EditGrid::settlePending()
{
    commitOpenEditor();
    while (m_model->pendingRow() >= 0) {
        try {
            m_model->commitRow();
        } catch (const DbError &e) {
            const QString question = QStringLiteral("修改的数据未能保存：\n") + e.description() +
                                     QStringLiteral("\n\n选择“是”再次保存；选择“否”放弃这些修改；选择“取消”留在这里。");
            switch (ui::messageBox(question, ui::Icon::Question, {}, ui::Buttons::YesNoCancel, this)) {
            case ui::Answer::Yes:
                // Goes on with the while loop, not the switch, so the same row is tried again
                // until it is written or the user chooses otherwise.
                continue;
            case ui::Answer::No:
                m_model->cancelRow();
                return true;
            default:
                return false;
            }
        }
    }
    return true;
}

// An invalid QVariant stands for Null. A cell that the model does not mark editable is left alone.
void EditGrid::setCurrentNull()
{
    const QModelIndex cur = currentIndex();
    if (cur.isValid() && (m_model->flags(cur) & Qt::ItemIsEditable))
        m_model->setData(cur, QVariant(), Qt::EditRole);
}

void EditGrid::clearCurrentText()
{
    const QModelIndex cur = currentIndex();
    const std::shared_ptr<ResultSet> rs = m_model->resultSet();
    if (!cur.isValid() || !rs || !(m_model->flags(cur) & Qt::ItemIsEditable) ||
        !isTextType(rs->field(cur.column()).type))
        return;
    // The Null test comes first because a Null cell may read as empty text too; Delete on it still
    // goes on and turns Null into the empty text.
    if (!m_model->data(cur, EditGridModel::IsNullRole).toBool() &&
        m_model->data(cur, Qt::EditRole).toString().isEmpty())
        return; // empty already: nothing to write
    m_model->setData(cur, QVariant(QStringLiteral("")), Qt::EditRole);
}

// Gives the cell's text only where the cell cannot show all of it, otherwise an empty string,
// which showCellTip takes as no tip.
QString EditGrid::cutTextAt(const QPoint &pos) const
{
    const QModelIndex i = indexAt(pos);
    if (!i.isValid())
        return {};
    const QString text = m_model->data(i, Qt::DisplayRole).toString();
    if (text.isEmpty())
        return {};
    // The room the item delegate leaves for the text: the cell less its margins.
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    // With a style margin of 2, margin is 3 and a cell 100 pixels wide leaves 94 for the text.
    // Text with a line break counts as cut even when it would fit.
    const int room = visualRect(i).width() - 2 * margin;
    if (fontMetrics().horizontalAdvance(text) <= room && !text.contains(u'\n'))
        return {};
    return text;
}

bool EditGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // Away from the cells both the text and the rectangle are empty, and the rectangle is then
        // not used.
        showCellTip(help, cutTextAt(help->pos()), viewport(), visualRect(indexAt(help->pos())));
        return true;
    }
    return QTableView::viewportEvent(event);
}

void EditGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous); // commits an open editor first
    // setCurrentIndex below calls this method again; the flag ends that nested call before it can
    // start another write.
    if (m_reverting)
        return;
    const int pending = m_model->pendingRow();
    if (pending < 0 || !current.isValid() || current.row() == pending)
        return;
    if (submitPending())
        return;
    // Back to the row whose edits could not be written.
    m_reverting = true;
    // Returns to the cell the user left if it was in the pending row. Leaving row 4, column 2 for
    // row 5 with a failed write leads back to row 4, column 2.
    const int col = previous.isValid() && previous.row() == pending ? previous.column() : current.column();
    setCurrentIndex(m_model->index(pending, col));
    m_reverting = false;
}

void EditGrid::keyPressEvent(QKeyEvent *event)
{
    // While a cell editor is open, these keys are not taken here. Escape is taken only with a row
    // pending; otherwise it goes on to QTableView.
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
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            clearCurrentText();
            event->accept();
            return;
        }
        const bool copyWithHeader =
            event->key() == Qt::Key_C && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
        // Handled before QTableView, whose own copy takes just the current cell and not the whole
        // selection. Ctrl+Shift+C adds the header.
        if (copyWithHeader || event->matches(QKeySequence::Copy)) {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(tableSelectionAsTsv(*this, copyWithHeader));
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

} // namespace nv

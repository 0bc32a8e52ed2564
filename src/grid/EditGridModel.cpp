/*
 * Serves the cells of a result set to a Qt view and keeps the edits of one row until they are
 * written. setData puts an edit both in the result set and in m_pending; the cells of that row are
 * read from m_pending first, and commitRow can repeat the edits from it. While a row's edits wait,
 * edits to other rows are refused; commitRow, cancelRow or a new binding ends the wait. A DbError
 * while a cell's value is read gives empty text, or not Null, so a failed read shows as a blank
 * cell.
 */
#include "grid/EditGridModel.h"

#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "db/WriteJournal.h"
#include "grid/FlexGrid.h"
#include "grid/GridCopy.h"

#include <QColor>
#include <QFont>
#include <limits>

namespace nv {

EditGridModel::EditGridModel(QObject *parent) : QAbstractTableModel(parent) {}

EditGridModel::~EditGridModel() = default;

void EditGridModel::setResultSet(std::shared_ptr<ResultSet> rs)
{
    beginResetModel();
    // The old result is shared and may live on elsewhere, so its waiting edits are withdrawn
    // before the pointer is replaced. A failure here does not stop the new binding.
    if (m_rs && m_pendingRow >= 0) {
        try {
            m_rs->cancelUpdate();
        } catch (const DbError &) {
        }
    }
    m_rs = std::move(rs);
    m_pending.clear();
    m_pendingRow = -1;
    m_rows = m_cols = 0;
    if (m_rs) {
        try {
            m_cols = m_rs->fieldCount();
            // A result whose state() is 0 shows its columns but no rows. The 64-bit record count
            // is capped, since Qt counts rows in int.
            m_rows = m_rs->state() ? int(std::min<qint64>(m_rs->recordCount(), std::numeric_limits<int>::max())) : 0;
        } catch (const DbError &) {
            // When only the record count throws, m_cols is already set and the headers still show.
            m_rows = 0;
        }
    }
    endResetModel();
}

void EditGridModel::setHeaderGrid(const FlexGrid *grid)
{
    // Without this the former grid would go on refreshing the headers after another one is set.
    disconnect(m_headerWatch);
    m_headerGrid = grid;
    if (grid)
        m_headerWatch = connect(grid, &FlexGrid::changed, this, [this] {
            // With no columns the last section would be -1, which is no valid range for the
            // signal.
            if (m_cols > 0)
                emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
        });
    if (m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

QStringList EditGridModel::headerLines(int c) const
{
    QStringList lines;
    const FlexGrid *grid = m_headerGrid.data();
    if (!grid || c >= grid->cols())
        return lines;
    // Hidden fixed rows (height 0) give no line. An empty list makes headerData fall back to the
    // field name.
    for (int r = 0; r < std::min(grid->fixedRows(), grid->rows()); ++r) {
        if (grid->rowHeight(r) == 0)
            continue;
        QString text = grid->textMatrix(r, c);
        // Drops a sort arrow at the end: "Name↓" becomes "Name", and a cell holding the arrow
        // alone then counts as empty.
        if (text.endsWith(QChar(0x2193)) || text.endsWith(QChar(0x2191)))
            text.chop(1);
        if (!text.isEmpty())
            lines << text;
    }
    return lines;
}

int EditGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int EditGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

// A waiting edit decides before the stored value does. An invalid QVariant is Null; an edit to
// empty text is not.
bool EditGridModel::isNullCell(int row, int col) const
{
    if (row == m_pendingRow) {
        auto it = m_pending.find(col);
        if (it != m_pending.end())
            return it->second.isNull();
    }
    try {
        return m_rs->isNullAt(row, col);
    } catch (const DbError &) {
        return false;
    }
}

QString EditGridModel::cellText(int row, int col) const
{
    if (row == m_pendingRow) {
        auto it = m_pending.find(col);
        if (it != m_pending.end())
            return it->second.toString();
    }
    try {
        return m_rs->textAt(row, col);
    } catch (const DbError &) {
        return {};
    }
}

QString EditGridModel::displayText(int row, int col) const
{
    // Binary data is edited as its whole hex text and shown cut, as the view grid shows it.
    const bool pending = row == m_pendingRow && m_pending.count(col);
    // A waiting edit of a binary cell is shown whole, as typed; only stored bytes are cut.
    if (pending || !isBinaryType(m_rs->field(col).type))
        return cellText(row, col);
    try {
        return binaryDisplayText(m_rs->valueAt(row, col).toByteArray());
    } catch (const DbError &) {
        return {};
    }
}

QVariant EditGridModel::data(const QModelIndex &index, int role) const
{
    if (!m_rs || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = index.row(), col = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return isNullCell(row, col) ? QStringLiteral("NULL") : displayText(row, col);
    case Qt::EditRole:
        // A Null cell opens its editor empty, so the word NULL never gets into the text being
        // edited.
        return isNullCell(row, col) ? QString() : cellText(row, col);
    case Qt::ForegroundRole:
        if (isNullCell(row, col))
            return QColor(Qt::gray);
        return {};
    case Qt::FontRole:
        if (isNullCell(row, col)) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    case Qt::TextAlignmentRole:
        // Numbers stand right-aligned, as in the view grid.
        if (dataKindOfCode(m_rs->field(col).type) == DataKind::Number)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
        return {};
    case IsNullRole:
        return isNullCell(row, col);
    default:
        return {};
    }
}

QVariant EditGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!m_rs || section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        if (section >= m_cols)
            return {};
        const QString name = m_rs->field(section).name;
        switch (role) {
        case Qt::DisplayRole: {
            const QStringList lines = headerLines(section);
            return lines.isEmpty() ? name : lines.join(u'\n');
        }
        case HeaderTextRole: {
            // One line, as the view grid's copy heads a column.
            const QStringList lines = headerLines(section);
            // Takes the first line other than this placeholder: of "未定义" and "Name" it returns
            // "Name". When each line is the placeholder, the first is returned.
            for (const QString &line : lines)
                if (line != QStringLiteral("未定义"))
                    return line;
            return lines.isEmpty() ? name : lines.first();
        }
        case Qt::ToolTipRole:
            return name;
        default:
            return {};
        }
    }
    if (role != Qt::DisplayRole)
        return {};
    if (section >= m_rows)
        return {};
    // The row with edits waiting carries a pencil, as a record selector does.
    return section == m_pendingRow ? QStringLiteral("\u270E %1").arg(section + 1) : QString::number(section + 1);
}

Qt::ItemFlags EditGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Needs a writable result as well as a writable column, so one read-only column does not lock
    // the others.
    if (index.isValid() && m_rs && m_rs->isUpdatable() && index.column() < m_cols &&
        !m_rs->field(index.column()).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

bool EditGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !m_rs || !m_rs->isUpdatable() ||
        !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    const int row = index.row(), col = index.column();
    // The result set holds the edits of one row at a time; the waiting row must be written or
    // dropped first.
    if (m_pendingRow >= 0 && m_pendingRow != row)
        return false;
    // Reduces the value to two forms, invalid for Null or a string, which isNullCell and cellText
    // rely on.
    const QVariant v = value.isNull() ? QVariant() : QVariant(value.toString());
    try {
        // setValue takes only a column, so the first edit of a row has to bring the result's
        // position there.
        if (m_pendingRow < 0 && m_rs->position() != row)
            m_rs->move(row);
        // Comes before m_pending changes: a value the result set refuses leaves the model as it
        // was.
        m_rs->setValue(col, v);
    } catch (const DbError &) {
        return false;
    }
    m_pending[col] = v;
    if (m_pendingRow != row) {
        m_pendingRow = row;
        // The row header gains its pencil with the first edit only; later edits of the row leave
        // it unchanged.
        emit headerDataChanged(Qt::Vertical, row, row);
    }
    emit dataChanged(index, index);
    return true;
}

void EditGridModel::commitRow()
{
    if (!m_rs || m_pendingRow < 0)
        return;
    // Kept in a local because m_pendingRow is reset before the signals that need the row go out.
    const int row = m_pendingRow;
    if (m_rs->position() != row) {
        // Someone moved the shared result: go back and give it the edits again.
        m_rs->move(row);
        for (const auto &[col, v] : m_pending)
            m_rs->setValue(col, v);
    }
    // The journal records the write before it is sent, or refuses it.
    JournaledWrite journaled(*m_rs, row, m_pending);
    try {
        // A failure is noted in the journal and thrown on before anything is cleared, so the row
        // stays pending and commitRow can be called again.
        m_rs->update();
    } catch (const DbError &e) {
        journaled.failed(e);
        throw;
    }
    journaled.done();
    ++m_writes;
    // Cleared before the signals, so that views asking for data again read the result set and no
    // longer the edits.
    m_pending.clear();
    m_pendingRow = -1;
    if (m_cols > 0)
        emit dataChanged(index(row, 0), index(row, m_cols - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

void EditGridModel::cancelRow()
{
    if (!m_rs || m_pendingRow < 0)
        return;
    const int row = m_pendingRow;
    // An error from the result set is swallowed: the model forgets the edits either way, and other
    // rows can be edited again.
    try {
        m_rs->cancelUpdate();
    } catch (const DbError &) {
    }
    m_pending.clear();
    m_pendingRow = -1;
    // The whole row is refreshed, since any of its cells may have shown an edit that is now gone.
    if (m_cols > 0)
        emit dataChanged(index(row, 0), index(row, m_cols - 1));
    emit headerDataChanged(Qt::Vertical, row, row);
}

} // namespace nv

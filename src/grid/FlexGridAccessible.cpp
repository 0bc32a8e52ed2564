/*
 * Presents a flex grid to assistive technology as a table with child cells. Table rows leave out
 * the fixed rows while child indexes count them, so methods convert by adding or subtracting
 * fixedRows(). Lookups by index, point, focus or table position end in gridCell(), which makes a
 * cell on first use, registers it with QAccessible and remembers its id in m_cells. Cells hold
 * just a view pointer and a position and read the grid when asked. A model reset or the table's
 * destruction drops the remembered cells.
 */
#include "grid/FlexGridAccessible.h"

#include "grid/FlexGridView.h"

#include <QWindow>
#include <algorithm>
#include <limits>

namespace nv {

namespace {

// Packs both numbers into one key: row 2, column 3 gives 0x0000000200000003. The column goes
// through quint32 so that a negative value could not sign-extend into the row half.
quint64 cellKey(int gridRow, int col)
{
    return (quint64(quint32(gridRow)) << 32) | quint32(col);
}

// Returning nullptr for other objects lets Qt go on to ask its other factories.
QAccessibleInterface *flexGridFactory(const QString &, QObject *object)
{
    if (auto *view = qobject_cast<FlexGridView *>(object))
        return new FlexGridAccessible(view);
    return nullptr;
}

} // namespace

// --- the table ---

FlexGridAccessible::FlexGridAccessible(FlexGridView *view) : QAccessibleWidget(view, QAccessible::Table) {}

FlexGridAccessible::~FlexGridAccessible()
{
    forgetCells();
}

void FlexGridAccessible::installFactory()
{
    // The function-local static runs its initialiser once, however many views call this.
    static const bool installed = [] {
        QAccessible::installFactory(flexGridFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

int FlexGridAccessible::childIndex(const FlexGrid &grid, int gridRow, int col)
{
    if (gridRow < 0 || gridRow >= grid.rows() || col < 0 || col >= grid.cols())
        return -1;
    // Multiplied in 64 bits, because rows times columns can pass the int range. With 3 columns,
    // row 2, column 1 is child 2 * 3 + 1 = 7.
    const qint64 index = qint64(gridRow) * grid.cols() + col;
    return index > std::numeric_limits<int>::max() ? -1 : int(index);
}

FlexGridView *FlexGridAccessible::view() const
{
    return static_cast<FlexGridView *>(widget());
}

FlexGrid &FlexGridAccessible::grid() const
{
    return view()->grid();
}

void FlexGridAccessible::forgetCells()
{
    // QAccessible owns the registered cells, so they are destroyed through their ids. Pointers
    // handed out earlier are dangling after this.
    for (QAccessible::Id id : std::as_const(m_cells))
        QAccessible::deleteAccessibleInterface(id);
    m_cells.clear();
}

QAccessibleInterface *FlexGridAccessible::gridCell(int gridRow, int col) const
{
    if (!isValid() || gridRow < 0 || gridRow >= grid().rows() || col < 0 || col >= grid().cols())
        return nullptr;
    const quint64 key = cellKey(gridRow, col);
    // An id is kept rather than a pointer because QAccessible may have deleted the interface
    // meanwhile. The lookup then yields nullptr and a new cell replaces the stale entry below.
    if (auto it = m_cells.constFind(key); it != m_cells.constEnd())
        if (QAccessibleInterface *cell = QAccessible::accessibleInterface(it.value()))
            return cell;
    auto *cell = new FlexGridCellAccessible(view(), gridRow, col);
    // Registering hands ownership of the cell to QAccessible; m_cells only remembers the id.
    m_cells.insert(key, QAccessible::registerAccessibleInterface(cell));
    return cell;
}

int FlexGridAccessible::childCount() const
{
    if (!isValid())
        return 0;
    const qint64 n = qint64(grid().rows()) * grid().cols();
    return int(std::min<qint64>(n, std::numeric_limits<int>::max()));
}

QAccessibleInterface *FlexGridAccessible::child(int index) const
{
    // The column check guards the division below. An index past the last cell gives a row that
    // gridCell() rejects.
    if (!isValid() || index < 0 || grid().cols() <= 0)
        return nullptr;
    return gridCell(index / grid().cols(), index % grid().cols());
}

int FlexGridAccessible::indexOfChild(const QAccessibleInterface *child) const
{
    const auto *cell = dynamic_cast<const FlexGridCellAccessible *>(child);
    // Cells of another grid are rejected by comparing parents, which works because QAccessible
    // keeps one interface per view.
    if (!cell || !isValid() || cell->parent() != this)
        return -1;
    return childIndex(grid(), cell->gridRow(), cell->gridColumn());
}

QAccessibleInterface *FlexGridAccessible::childAt(int x, int y) const
{
    if (!isValid())
        return nullptr;
    // A point outside the cells comes back as -1, -1, which gridCell() turns into nullptr.
    const auto [row, col] = view()->cellAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
    return gridCell(row, col);
}

QAccessibleInterface *FlexGridAccessible::focusChild() const
{
    if (!isValid())
        return nullptr;
    return gridCell(grid().row(), grid().col());
}

void *FlexGridAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TableInterface)
        return static_cast<QAccessibleTableInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface *FlexGridAccessible::cellAt(int row, int column) const
{
    // Negative rows must be stopped before the shift: with one fixed row, -1 would become grid row
    // 0, a header cell.
    if (!isValid() || row < 0)
        return nullptr;
    return gridCell(row + grid().fixedRows(), column);
}

int FlexGridAccessible::rowCount() const
{
    // The grid may have fewer rows than fixed rows, hence the floor at 0.
    return isValid() ? std::max(0, grid().rows() - grid().fixedRows()) : 0;
}

int FlexGridAccessible::columnCount() const
{
    return isValid() ? grid().cols() : 0;
}

QString FlexGridAccessible::columnDescription(int column) const
{
    if (!isValid() || column < 0 || column >= grid().cols())
        return {};
    QStringList texts;
    for (int r = 0; r < std::min(grid().fixedRows(), grid().rows()); ++r) {
        const QString t = grid().textMatrix(r, column);
        if (grid().rowPixels(r) > 0 && !t.isEmpty())
            texts << t;
    }
    return texts.join(u' ');
}

// Turns the current cell and the moving end, in either order, into table rows. With one fixed row,
// row() 4 and rowSel() 2 give top 1 and bottom 3. A range starting in the fixed rows is cut to
// begin at record 0; one lying wholly inside them gets a negative bottom and returns false. The
// outputs mean something only when the result is true.
bool FlexGridAccessible::selection(int &top, int &bottom, int &left, int &right) const
{
    if (!isValid())
        return false;
    const FlexGrid &g = grid();
    top = std::max(std::min(g.row(), g.rowSel()), g.fixedRows()) - g.fixedRows();
    bottom = std::max(g.row(), g.rowSel()) - g.fixedRows();
    left = std::min(g.col(), g.colSel());
    right = std::max(g.col(), g.colSel());
    return bottom >= top && bottom < rowCount() && right < g.cols() && left >= 0;
}

int FlexGridAccessible::selectedCellCount() const
{
    int top, bottom, left, right;
    if (!selection(top, bottom, left, right))
        return 0;
    const qint64 n = qint64(bottom - top + 1) * (right - left + 1);
    return int(std::min<qint64>(n, std::numeric_limits<int>::max()));
}

QList<QAccessibleInterface *> FlexGridAccessible::selectedCells() const
{
    QList<QAccessibleInterface *> cells;
    int top, bottom, left, right;
    if (!selection(top, bottom, left, right))
        return cells;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            cells << cellAt(r, c);
    return cells;
}

QList<int> FlexGridAccessible::selectedRows() const
{
    QList<int> rows;
    int top, bottom, left, right;
    // There is a single range, so rows count as selected only when it spans the full width, and
    // then each row in it does.
    if (selection(top, bottom, left, right) && left == 0 && right == grid().cols() - 1)
        for (int r = top; r <= bottom; ++r)
            rows << r;
    return rows;
}

QList<int> FlexGridAccessible::selectedColumns() const
{
    QList<int> columns;
    int top, bottom, left, right;
    // The same rule turned around: the range must run from the first record to the last.
    if (selection(top, bottom, left, right) && top == 0 && bottom == rowCount() - 1)
        for (int c = left; c <= right; ++c)
            columns << c;
    return columns;
}

bool FlexGridAccessible::isRowSelected(int row) const
{
    return selectedRows().contains(row);
}

bool FlexGridAccessible::isColumnSelected(int column) const
{
    return selectedColumns().contains(column);
}

bool FlexGridAccessible::selectRow(int row)
{
    if (!isValid() || row < 0 || row >= rowCount() || grid().cols() <= 0)
        return false;
    FlexGrid &g = grid();
    // The current cell goes to the first column, then the moving end is stretched to the last.
    // With one fixed row, table row 2 is grid row 3.
    g.setRow(row + g.fixedRows());
    g.setCol(0);
    g.setColSel(g.cols() - 1);
    return true;
}

bool FlexGridAccessible::selectColumn(int column)
{
    // Without records fixedRows() would not be a row of the grid, so there is nothing to select.
    if (!isValid() || column < 0 || column >= grid().cols() || rowCount() <= 0)
        return false;
    FlexGrid &g = grid();
    g.setCol(column);
    g.setRow(g.fixedRows());
    g.setRowSel(g.rows() - 1);
    return true;
}

void FlexGridAccessible::modelChange(QAccessibleTableModelChangeEvent *event)
{
    // Cells stand for grid places and read the grid when asked, so only a
    // new shape makes cached ones worth dropping (they would point past it).
    if (event->modelChangeType() == QAccessibleTableModelChangeEvent::ModelReset)
        forgetCells();
}

// --- a cell ---

FlexGridCellAccessible::FlexGridCellAccessible(FlexGridView *view, int gridRow, int col)
    : m_view(view), m_row(gridRow), m_col(col)
{
}

// Only the upper bounds are tested, since the grid can shrink under a cell; gridCell() has ruled
// out negative positions before making one. m_view is a QPointer and turns null when the view is
// destroyed.
bool FlexGridCellAccessible::isValid() const
{
    return m_view && m_row < m_view->grid().rows() && m_col < m_view->grid().cols();
}

bool FlexGridCellAccessible::isHeader() const
{
    return m_view && m_row < m_view->grid().fixedRows();
}

QWindow *FlexGridCellAccessible::window() const
{
    return m_view ? m_view->window()->windowHandle() : nullptr;
}

QAccessibleInterface *FlexGridCellAccessible::parent() const
{
    // Asks QAccessible for the view's interface instead of storing it; indexOfChild() relies on
    // getting the same object back.
    return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
}

QString FlexGridCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid() || t != QAccessible::Name)
        return {};
    return m_view->grid().textMatrix(m_row, m_col);
}

QRect FlexGridCellAccessible::rect() const
{
    if (!isValid())
        return {};
    const QRect r = m_view->visualCellRect(m_row, m_col);
    if (r.isEmpty())
        return {};
    // Only the corner needs mapping to the screen, as the size stays the same.
    return QRect(m_view->viewport()->mapToGlobal(r.topLeft()), r.size());
}

QAccessible::Role FlexGridCellAccessible::role() const
{
    return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
}

QAccessible::State FlexGridCellAccessible::state() const
{
    QAccessible::State st;
    if (!isValid())
        return st;
    const FlexGrid &g = m_view->grid();
    // Tested before the rectangle, because a hidden cell has an empty rectangle too and would
    // otherwise be reported as offscreen.
    if (g.rowPixels(m_row) == 0 || g.colPixels(m_col) == 0)
        st.invisible = true;
    else if (m_view->visualCellRect(m_row, m_col).isEmpty())
        st.offscreen = true;
    // Header cells report visibility only; they can be neither selected nor focused.
    if (isHeader())
        return st;
    st.selectable = true;
    st.focusable = true;
    st.selected = isSelected();
    st.focused = m_view->hasFocus() && g.row() == m_row && g.col() == m_col;
    return st;
}

void *FlexGridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // Header cells do not offer the table-cell interface, so rowIndex() is not reached through it
    // with a negative result.
    if (type == QAccessible::TableCellInterface && isValid() && !isHeader())
        return static_cast<QAccessibleTableCellInterface *>(this);
    return nullptr;
}

bool FlexGridCellAccessible::isSelected() const
{
    return isValid() && !isHeader() && m_view->grid().isSelected(m_row, m_col);
}

QList<QAccessibleInterface *> FlexGridCellAccessible::columnHeaderCells() const
{
    QList<QAccessibleInterface *> cells;
    QAccessibleInterface *table = parent();
    if (!isValid() || !table)
        return cells;
    const FlexGrid &g = m_view->grid();
    auto *grid = dynamic_cast<FlexGridAccessible *>(table);
    // The cast result is part of the loop condition, so a parent of another type gives an empty
    // list.
    for (int r = 0; r < std::min(g.fixedRows(), g.rows()) && grid; ++r)
        if (g.rowPixels(r) > 0)
            cells << grid->gridCell(r, m_col);
    return cells;
}

int FlexGridCellAccessible::rowIndex() const
{
    // Converts to a table row: with one fixed row, grid row 3 is 2 and the header row itself would
    // be -1.
    return m_view ? m_row - m_view->grid().fixedRows() : -1;
}

} // namespace nv

#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace nv {

class FlexGrid;
class FlexGridView;

/// The flex grid as screen readers (and tests, through
/// QAccessible::queryAccessibleInterface) see it: a table whose rows are the
/// grid's records, the rows below the fixed rows, and whose columns are the
/// grid's columns. The cells of the fixed rows are its column header cells.
///
/// Children are the cells in grid order, fixed rows first: child i is the
/// cell at grid row i / cols, column i % cols. Cells are made when asked
/// for; a cell stands for a place in the grid (its text is read when asked,
/// so it follows sorting and rebinding). Hidden rows and columns (height or
/// width 0) are counted and their cells are invisible; cells scrolled out of
/// sight are offscreen. The focus child is the current cell.
class FlexGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit FlexGridAccessible(FlexGridView *view);
    ~FlexGridAccessible() override;

    /// Installs the factory that gives every FlexGridView this interface
    /// (once per program; FlexGridView calls it).
    static void installFactory();
    /// Child index of a grid cell; -1 outside the grid or past the int range.
    static int childIndex(const FlexGrid &grid, int gridRow, int col);

    // QAccessibleInterface
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableInterface (rows count the records only)
    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface *> selectedCells() const override;
    /// The texts of the shown fixed rows of the column, joined by a space.
    QString columnDescription(int column) const override;
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return int(selectedColumns().size()); }
    int selectedRowCount() const override { return int(selectedRows().size()); }
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override;
    QList<int> selectedRows() const override;
    bool isColumnSelected(int column) const override;
    bool isRowSelected(int row) const override;
    /// Makes the row (or column) of records the selection, the current cell at its start.
    bool selectRow(int row) override;
    bool selectColumn(int column) override;
    /// The grid keeps one selected range: nothing can be taken out of it.
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent *event) override;

    /// The interface of a grid cell (made and kept on first use); nullptr outside the grid.
    QAccessibleInterface *gridCell(int gridRow, int col) const;

private:
    FlexGridView *view() const;
    FlexGrid &grid() const;
    /// The selected range clipped to the records: first row, last row, first column, last column.
    bool selection(int &top, int &bottom, int &left, int &right) const;
    void forgetCells();

    mutable QHash<quint64, QAccessible::Id> m_cells; // by grid row << 32 | column
};

/// One cell of a flex grid: role Cell for a record, ColumnHeader for a cell
/// of a fixed row. Record cells offer the table-cell interface; their column
/// header cells are the column's cells in the shown fixed rows. The name is
/// the text the grid draws in the cell (a Null is empty).
class FlexGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    FlexGridCellAccessible(FlexGridView *view, int gridRow, int col);

    int gridRow() const { return m_row; }
    int gridColumn() const { return m_col; }

    // QAccessibleInterface
    bool isValid() const override;
    QObject *object() const override { return nullptr; }
    QWindow *window() const override;
    QAccessibleInterface *parent() const override;
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;

    // QAccessibleTableCellInterface
    bool isSelected() const override;
    QList<QAccessibleInterface *> columnHeaderCells() const override;
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_col; }
    int rowIndex() const override;
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    bool isHeader() const;

    QPointer<FlexGridView> m_view;
    int m_row;
    int m_col;
};

} // namespace nv

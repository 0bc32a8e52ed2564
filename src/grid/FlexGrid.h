#pragma once

#include "db/DbTypes.h"

#include <QByteArrayView>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>
#include <unordered_map>
#include <vector>

namespace nv {

class CellStore;
class ResultSet;

/// The flex-grid model: text cells in rows and columns, fixed header rows on
/// top, widths and heights in twips (-1 default width, 0 hidden), rows
/// inserted from tab-separated text, bound to a result set, sorted on the
/// current column. Pure data; FlexGridView draws it.
///
/// Storage: bound records are not copied cell by cell; a row refers to a
/// record of the shared CellStore, and rows are kept as a permutation, so a
/// sort moves row ids only. Cells written later are kept in an overlay.
/// Row heights belong to the row and move with it when rows are sorted.
///
/// Out-of-range reads give empty text; out-of-range writes change nothing.
class FlexGrid : public QObject {
    Q_OBJECT
public:
    enum SortOrder { flexSortNone = 0, flexSortStringAscending = 7, flexSortStringDescending = 8 };
    static constexpr int DefaultRowHeight = 240; // twips
    static constexpr int DefaultColWidth = 960;  // twips

    explicit FlexGrid(QObject *parent = nullptr);
    ~FlexGrid() override;

    int rows() const { return int(m_rowIds.size()); }
    /// Cuts or extends the rows; 1 also leaves the grid without fixed rows
    /// (any count keeps the fixed rows below it).
    void setRows(int n);
    int cols() const { return m_cols; }
    /// Cuts or extends the columns; cut cells are gone when the columns come back.
    void setCols(int n);
    int fixedRows() const { return m_fixedRows; }
    /// Must stay below rows(): a grid whose rows would all be fixed first
    /// gets one empty row of height 0 below them.
    void setFixedRows(int n);

    int row() const { return m_row; }
    void setRow(int r); // also makes the row selection that row
    int col() const { return m_col; }
    void setCol(int c); // also makes the column selection that column
    int rowSel() const { return m_rowSel; }
    void setRowSel(int r);
    int colSel() const { return m_colSel; }
    void setColSel(int c);
    /// True when the cell lies in the selected range (current cell to row/column selection).
    bool isSelected(int r, int c) const;
    /// Row and column under the mouse pointer (set by the view; -1 outside).
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }
    void setMouseCell(int r, int c)
    {
        m_mouseRow = r;
        m_mouseCol = c;
    }
    /// First row shown below the fixed rows and first column shown (kept by
    /// the view while it scrolls; setting them scrolls the view).
    int topRow() const { return m_topRow; }
    void setTopRow(int r);
    int leftCol() const { return m_leftCol; }
    void setLeftCol(int c);

    QString textMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString &text);
    /// True when the cell shows a bound Null value.
    bool isNull(int r, int c) const;
    /// The cell's text as the bound store holds it (UTF-8; empty for Null)
    /// when the grid shows it unchanged; false for a cell written since, a
    /// row of the grid's own or binary data (shown as hex).
    bool storeBytes(int r, int c, QByteArrayView &utf8) const;
    /// True when column c holds a bound result's numbers (drawn right-aligned).
    bool isNumberColumn(int c) const { return c >= 0 && size_t(c) < m_numberCols.size() && m_numberCols[size_t(c)]; }
    QString text() const { return textMatrix(m_row, m_col); }
    void setText(const QString &t) { setTextMatrix(m_row, m_col, t); }

    /// Width as set: -1 default, 0 hidden, else twips.
    int colWidth(int c) const;
    void setColWidth(int c, int twips);
    /// Height in twips (DefaultRowHeight unless set; 0 hidden).
    int rowHeight(int r) const;
    /// -1 (or any negative value) restores the default height.
    void setRowHeight(int r, int twips);
    /// Width and height the view draws with, in pixels (0 for a hidden column or row).
    int colPixels(int c) const;
    int rowPixels(int r) const;

    /// Inserts a row at index (appends when index < 0 or past the end);
    /// tab-separated pieces fill cells from column 0.
    void addItem(const QString &text, int index = -1);
    /// Removes one row (not the last row below fixed rows).
    void removeItem(int index);
    /// Empties every cell (keeps the shape, widths and heights).
    void clear();

    /// Binds a result: one row per record, one column per field, from the
    /// first row below the fixed rows; with one fixed row that row shows the
    /// field names, with none no name row is added. The records are shared
    /// with the result set, not copied.
    void setDataSource(std::shared_ptr<ResultSet> rs);
    std::shared_ptr<ResultSet> dataSource() const { return m_source; }
    /// Rows of the bound store that came after it was bound (a read still
    /// going on) are added below the last row; returns how many.
    qint64 appendStoreRows();

    /// Drawing switch: while off, changes are not announced; switching it on
    /// announces one change.
    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }

    /// 7 ascending, 8 descending, case-sensitive text comparison (in
    /// gridsort::collationKey's order), stable; sorts all rows below the fixed
    /// rows keyed on the current column when the row selection is the single
    /// current row, else the selected rows. Other orders do nothing.
    void setSort(int order);
    /// The same sort with the key cells read as values of the kind: numbers
    /// by value, dates by time, text as setSort compares it; Nulls first
    /// ascending and last descending (gridsort::CellKeys).
    void sortRows(DataKind kind, bool descending);

    /// Current cell's rectangle in twips relative to the grid's drawing area
    /// (left, top, width, height), as the view shows it with topRow/leftCol.
    QRect cellRect() const;

signals:
    /// The content, shape or scroll position changed (emitted only while drawing is on).
    void changed();
    /// The current cell or the selection moved (emitted only while drawing is on).
    void currentChanged();

private:
    static constexpr uint32_t EmptyRow = 0xFFFFFFFFu;  // a row with no cells written
    static constexpr uint32_t LocalBase = 0x80000000u; // ids from here name m_local rows
    struct LocalRow {
        QStringList cells;
    };

    void touch();
    void touchCurrent();
    bool isLocal(uint32_t id) const { return id >= LocalBase && id != EmptyRow; }
    uint32_t newLocalRow(QStringList cells);
    void freeRow(uint32_t id);
    /// Gives row r its own local row (copying its cells) and returns it.
    LocalRow &materialize(int r);
    QString cellOf(uint32_t id, int c) const;
    void clampCurrent();
    void resizeCols(int n);

    std::shared_ptr<ResultSet> m_source;
    std::shared_ptr<const CellStore> m_store;
    qint64 m_storeRowsBound = 0;    // store rows bound as grid rows
    int m_storeCols = 0;            // store columns still shown (cut by setCols, emptied by clear)
    std::vector<bool> m_binaryCols; // store columns of binary data, shown as hex
    std::vector<bool> m_numberCols; // bound columns of numbers
    std::vector<uint32_t> m_rowIds; // per row position: store record, local row or EmptyRow
    std::vector<LocalRow> m_local;
    std::vector<uint32_t> m_freeLocal;
    // Cells written over store records: key (store row << 32 | col).
    std::unordered_map<uint64_t, QString> m_overlay;
    std::unordered_map<uint32_t, int> m_rowHeights; // by row id; absent = default
    std::vector<int> m_colWidths;
    int m_cols = 2;
    int m_fixedRows = 1;
    int m_row = 1, m_col = 0, m_rowSel = 1, m_colSel = 0;
    int m_mouseRow = -1, m_mouseCol = -1;
    int m_topRow = 1, m_leftCol = 0;
    bool m_redraw = true;
    bool m_dirty = false;
    bool m_currentDirty = false;
};

/// Twips to pixels and back by the screen's logical DPI (1440 twips an inch;
/// 15 twips a pixel at 96 DPI).
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

} // namespace nv

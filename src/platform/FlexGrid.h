#pragma once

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
class FlexGrid : public QObject {
    Q_OBJECT
public:
    enum SortOrder { flexSortNone = 0, flexSortStringAscending = 7, flexSortStringDescending = 8 };
    static constexpr int DefaultRowHeight = 240;   // twips
    static constexpr int DefaultColWidth = 960;    // twips

    explicit FlexGrid(QObject *parent = nullptr);
    ~FlexGrid() override;

    int rows() const;
    /// Cuts or extends the rows; 1 also leaves the grid without fixed rows.
    void setRows(int n);
    int cols() const { return m_cols; }
    void setCols(int n);
    int fixedRows() const { return m_fixedRows; }
    /// Must stay below rows(): a grid whose rows would all be fixed first
    /// gets one empty row of height 0 below them.
    void setFixedRows(int n);

    int row() const { return m_row; }
    void setRow(int r);        // also makes the row selection that row
    int col() const { return m_col; }
    void setCol(int c);        // also makes the column selection that column
    int rowSel() const { return m_rowSel; }
    void setRowSel(int r);
    int colSel() const { return m_colSel; }
    void setColSel(int c);
    /// Row and column under the mouse pointer (set by the view; -1 outside).
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }
    void setMouseCell(int r, int c) { m_mouseRow = r; m_mouseCol = c; }

    QString textMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString &text);
    /// True when the cell shows a bound Null value.
    bool isNull(int r, int c) const;
    QString text() const { return textMatrix(m_row, m_col); }
    void setText(const QString &t) { setTextMatrix(m_row, m_col, t); }

    int colWidth(int c) const;
    void setColWidth(int c, int twips);
    int rowHeight(int r) const;
    void setRowHeight(int r, int twips);

    /// Inserts a row at index (appends when index < 0); tab-separated pieces
    /// fill cells from column 0.
    void addItem(const QString &text, int index = -1);
    /// Removes one row.
    void removeItem(int index);
    /// Empties every cell (keeps the shape).
    void clear();

    /// Binds a result: one row per record, one column per field, from the
    /// first row below the fixed rows; with one fixed row that row shows the
    /// field names, with none no name row is added.
    void setDataSource(std::shared_ptr<ResultSet> rs);
    std::shared_ptr<ResultSet> dataSource() const { return m_source; }

    /// Drawing switch: while off, changes are not announced; switching it on
    /// announces one change.
    void setRedraw(bool on);
    bool redraw() const { return m_redraw; }

    /// 7 ascending, 8 descending, case-sensitive text comparison, stable;
    /// sorts all rows below the fixed rows keyed on the current column when
    /// the row selection is the single current row.
    void setSort(int order);

    /// Current cell's rectangle in twips relative to the grid (left, top, width, height).
    QRect cellRect() const;

signals:
    /// The content or shape changed (emitted only while drawing is on).
    void changed();
    /// The current cell moved.
    void currentChanged();

private:
    void touch();
    struct LocalRow { QStringList cells; };
    uint32_t newLocalRow(QStringList cells);

    std::shared_ptr<ResultSet> m_source;
    std::shared_ptr<const CellStore> m_store;
    // Row ids: below m_localBase a record of m_store, else m_local[id - m_localBase].
    std::vector<uint32_t> m_rowIds;
    uint32_t m_localBase = 0x80000000u;
    std::vector<LocalRow> m_local;
    std::vector<uint32_t> m_freeLocal;
    // Cells written over store records: key (store row << 16 | col).
    std::unordered_map<uint64_t, QString> m_overlay;
    std::vector<int> m_rowHeights;   // per row position; kept with the rows on sort
    std::vector<int> m_colWidths;
    int m_cols = 2;
    int m_fixedRows = 1;
    int m_row = 1, m_col = 0, m_rowSel = 1, m_colSel = 0;
    int m_mouseRow = -1, m_mouseCol = -1;
    bool m_redraw = true;
    bool m_dirty = false;
};

/// Twips to pixels and back by the screen's logical DPI (1440 twips an inch;
/// 15 twips a pixel at 96 DPI).
int twipsToPixels(int twips);
int pixelsToTwips(int pixels);

} // namespace nv

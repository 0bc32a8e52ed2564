#pragma once

#include "grid/FlexGrid.h"
#include "grid/TextRuns.h"

#include <QAbstractScrollArea>
#include <memory>
#include <utility>

namespace nv {

/// Draws a FlexGrid: fixed rows frozen on top, only the rows on screen are
/// painted (the cost does not grow with the row count, and nothing is read
/// from a database). Scrolls by whole rows and columns, as the grid's
/// topRow/leftCol say. Mouse and keys move the current cell and the
/// selection; dragging a column border in the fixed rows resizes the column.
class FlexGridView : public QAbstractScrollArea {
    Q_OBJECT
public:
    /// A view with a grid of its own.
    explicit FlexGridView(QWidget *parent = nullptr);
    /// A view of a grid owned elsewhere (it must outlive the view).
    explicit FlexGridView(FlexGrid *grid, QWidget *parent = nullptr);
    ~FlexGridView() override;

    FlexGrid &grid() { return *m_grid; }
    const FlexGrid &grid() const { return *m_grid; }

    /// Cell under a point of the viewport: (row, col), or (-1, -1) outside the cells.
    std::pair<int, int> cellAt(const QPoint &pos) const;
    /// Where a cell is drawn in the viewport; empty when it is not on screen.
    QRect visualCellRect(int row, int col) const;
    /// Makes the cell current and scrolls it into view.
    void showCell(int row, int col);
    /// The whole text of a cell whose text the view cuts short (the tooltip
    /// there); empty when the cell shows it whole or there is no cell.
    QString cutTextAt(const QPoint &pos) const;
    /// Fits column c to the widest text it shows among the loaded rows
    /// (header rows included), as a double-click on its right border does;
    /// at most as wide as the view.
    void fitColumnToContents(int c);

    /// Pixels between a cell's text and its left and right borders.
    static constexpr int TextPadding = 3;
    /// The narrowest column width, in twips, at which a view drawing with
    /// the font shows the text whole (its padding included).
    static int textWidthTwips(const QFont &font, const QString &text);

    static QColor fixedColor() { return QColor(198, 227, 255); }
    static QColor selectionColor() { return QColor(70, 105, 159); }

signals:
    /// Mouse button released on the grid (not after a column resize).
    void clicked();
    void doubleClicked();
    /// Any key pressed while the grid has the focus, before the grid acts on it.
    void keyDown(int key);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    struct Span {
        int index, pos, size;
    };
    void init();
    std::vector<Span> visibleCols() const;
    std::vector<Span> visibleRows() const;
    int fixedHeight() const;
    int lastTopRow() const;
    int lastLeftCol() const;
    void syncScrollBars();
    void ensureVisible(int row, int col);
    /// Column whose right border is within a few pixels of x in a fixed row, or -1.
    int borderAt(const QPoint &pos) const;
    int stepRow(int from, int delta) const;
    int stepCol(int from, int delta) const;
    /// Tells assistive technology (when it listens) what changed in the grid:
    /// a new shape resets the table, other content changes its data, a
    /// scroll the visible data.
    void announceChange();
    /// The current cell or the selection moved: the focus goes to the
    /// current cell while the grid has the focus.
    void announceCurrent();
    void announceFocus();

    std::unique_ptr<FlexGrid> m_owned;
    FlexGrid *m_grid = nullptr;
    bool m_syncing = false;
    bool m_selecting = false;
    bool m_afterDoubleClick = false;
    int m_resizeCol = -1;
    int m_resizeLeft = 0;
    bool m_resized = false;
    struct Shape {
        int rows = -1, cols = -1, fixedRows = -1, topRow = -1, leftCol = -1;
        bool operator==(const Shape &) const = default;
    };
    Shape shapeNow() const;
    Shape m_announced; // the grid's shape at the last announcement
    TextRuns m_runs;   // the cells' texts as last drawn
};

} // namespace nv

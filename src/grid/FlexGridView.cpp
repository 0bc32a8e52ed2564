/*
 * Draws a FlexGrid in a scroll area and turns mouse and key input into changes of that grid. The
 * input handlers write the current cell, selection, column widths and scroll position to the grid;
 * its changed and currentChanged signals come back here to resync the scroll bars, repaint and
 * notify accessibility clients. Painting, hit testing and cell rectangles share the spans from
 * visibleRows and visibleCols, so what is drawn and what is clicked agree. Scroll bar values are
 * row and column indexes, not pixels, and m_syncing keeps the bars and the grid from setting each
 * other in a loop.
 */
#include "grid/FlexGridView.h"

#include "grid/CellTip.h"
#include "grid/FlexGridAccessible.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace nv {

namespace {

constexpr int BorderGrip = 3; // pixels either side of a column border that start a resize
const QColor GridLine(192, 192, 192);
const QColor FixedLine(128, 128, 128);

/// A cell's text on one line, as the grid draws it.
QString oneLine(const QString &text)
{
    // Most cells hold no line break; they return the shared string without a copy.
    if (!text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString out = text;
    // The pair goes first: "a\r\nb" becomes "a b", where replacing the single characters first
    // would leave two spaces.
    out.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    out.replace(u'\n', u' ');
    out.replace(u'\r', u' ');
    return out;
}

} // namespace

// The view owns its grid here. Members are initialised in the order the class declares them, so
// m_owned has to be declared before m_grid for get() to return the new grid.
FlexGridView::FlexGridView(QWidget *parent)
    : QAbstractScrollArea(parent), m_owned(std::make_unique<FlexGrid>()), m_grid(m_owned.get())
{
    init();
}

// Shows a grid kept by the caller. It must not be null, because init reads its shape and connects
// to it at once, and m_owned stays empty.
FlexGridView::FlexGridView(FlexGrid *grid, QWidget *parent) : QAbstractScrollArea(parent), m_grid(grid)
{
    init();
}

FlexGridView::~FlexGridView() = default;

void FlexGridView::init()
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    // Moves must arrive with no button down too: mouseMoveEvent uses them for the grid's mouse
    // cell and the resize cursor.
    viewport()->setMouseTracking(true);
    // paintEvent fills the whole viewport itself, so a background fill before it would be wasted.
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setSingleStep(1);
    FlexGridAccessible::installFactory();
    // The starting point for announceChange, which tells the kind of a change by comparing shapes;
    // it has to be taken before the first changed signal.
    m_announced = shapeNow();
    // Passing this as context ends the connection with the view, which matters for a grid that
    // outlives it.
    connect(m_grid, &FlexGrid::changed, this, [this] {
        syncScrollBars();
        viewport()->update();
        announceChange();
    });
    connect(m_grid, &FlexGrid::currentChanged, this, [this] {
        viewport()->update();
        announceCurrent();
    });
    syncScrollBars();
}

FlexGridView::Shape FlexGridView::shapeNow() const
{
    return {m_grid->rows(), m_grid->cols(), m_grid->fixedRows(), m_grid->topRow(), m_grid->leftCol()};
}

// Sorts one plain changed signal into three kinds of event by comparing the shape now with the one
// last announced: other counts are a model reset, an equal shape means cell contents, and a
// difference in topRow or leftCol alone is a scroll.
void FlexGridView::announceChange()
{
    const Shape now = shapeNow();
    // Stored even when no accessibility client is active, so that one starting later is not told
    // of differences that built up before.
    const Shape before = std::exchange(m_announced, now);
    if (!QAccessible::isActive())
        return;
    if (now.rows != before.rows || now.cols != before.cols || now.fixedRows != before.fixedRows) {
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    } else if (now == before) {
        QAccessibleTableModelChangeEvent data(this, QAccessibleTableModelChangeEvent::DataChanged);
        data.setFirstRow(0);
        // The table interface counts records without the fixed rows: 11 grid rows with 1 fixed
        // give records 0 to 9.
        data.setLastRow(std::max(0, now.rows - now.fixedRows) - 1);
        data.setFirstColumn(0);
        data.setLastColumn(now.cols - 1);
        QAccessible::updateAccessibility(&data);
    } else {
        QAccessibleEvent scrolled(this, QAccessible::VisibleDataChanged);
        QAccessible::updateAccessibility(&scrolled);
    }
}

void FlexGridView::announceCurrent()
{
    if (!QAccessible::isActive())
        return;
    announceFocus();
    QAccessibleEvent selection(this, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&selection);
}

// Reports the current cell as the focused child. Without the hasFocus test, a grid changed by the
// program would pull a screen reader away from the widget in use.
void FlexGridView::announceFocus()
{
    // Children run row by row over all columns, so row 2, column 1 of a 4-column grid is child 9;
    // -1 means there is no such cell and nothing is sent.
    const int cell = FlexGridAccessible::childIndex(*m_grid, m_grid->row(), m_grid->col());
    if (!QAccessible::isActive() || !hasFocus() || cell < 0)
        return;
    QAccessibleEvent focus(this, QAccessible::Focus);
    focus.setChild(cell);
    QAccessible::updateAccessibility(&focus);
}

// Lists the shown columns from leftCol on with their pixel positions. Hidden columns are left out,
// so the indexes may have gaps, and the last span may reach past the right edge.
std::vector<FlexGridView::Span> FlexGridView::visibleCols() const
{
    std::vector<Span> out;
    const int width = viewport()->width();
    int x = 0;
    for (int c = m_grid->leftCol(); c < m_grid->cols() && x < width; ++c) {
        const int w = m_grid->colPixels(c);
        if (w > 0) {
            out.push_back({c, x, w});
            x += w;
        }
    }
    return out;
}

std::vector<FlexGridView::Span> FlexGridView::visibleRows() const
{
    std::vector<Span> out;
    const int height = viewport()->height();
    // Fixed rows are laid out first and whatever topRow is, which keeps them in place while the
    // records scroll.
    const int fixed = std::min(m_grid->fixedRows(), m_grid->rows());
    int y = 0;
    for (int r = 0; r < fixed && y < height; ++r) {
        const int h = m_grid->rowPixels(r);
        if (h > 0) {
            out.push_back({r, y, h});
            y += h;
        }
    }
    // Starting no lower than the fixed rows keeps a small topRow from listing one of them twice.
    for (int r = std::max(m_grid->topRow(), fixed); r < m_grid->rows() && y < height; ++r) {
        const int h = m_grid->rowPixels(r);
        if (h > 0) {
            out.push_back({r, y, h});
            y += h;
        }
    }
    return out;
}

// The full height of the fixed rows, even where they are taller than the viewport; callers that
// subtract it can get a negative space for the records.
int FlexGridView::fixedHeight() const
{
    int h = 0;
    for (int r = 0; r < std::min(m_grid->fixedRows(), m_grid->rows()); ++r)
        h += m_grid->rowPixels(r);
    return h;
}

// Finds the largest useful scroll position by adding up heights from the last row upward until the
// space is used. With rows 0 to 49 of 16 pixels and 100 pixels free, six rows take 96 and a
// seventh would need 112, so the result is 44. A last row taller than the space is still returned,
// and an empty grid gives the fixed row count.
int FlexGridView::lastTopRow() const
{
    const int fixed = m_grid->fixedRows();
    const int avail = viewport()->height() - fixedHeight();
    int top = m_grid->rows() - 1;
    int used = 0;
    for (int r = m_grid->rows() - 1; r >= fixed; --r) {
        used += m_grid->rowPixels(r);
        if (used > avail)
            break;
        top = r;
    }
    return std::max(fixed, top);
}

// The same upward count for columns, without a fixed part: the leftmost column from which all
// later ones still fit, or the last column when it alone is too wide.
int FlexGridView::lastLeftCol() const
{
    const int avail = viewport()->width();
    int left = m_grid->cols() - 1;
    int used = 0;
    for (int c = m_grid->cols() - 1; c >= 0; --c) {
        used += m_grid->colPixels(c);
        if (used > avail)
            break;
        left = c;
    }
    return std::max(0, left);
}

void FlexGridView::syncScrollBars()
{
    // Entered again when scrollContentsBy moves the grid and the grid signals changed; the bars
    // already hold the right values then.
    if (m_syncing)
        return;
    m_syncing = true;
    const int fixed = m_grid->fixedRows();
    const int lastTop = lastTopRow();
    const int rowPx = std::max(1, twipsToPixels(FlexGrid::DefaultRowHeight));
    QScrollBar *v = verticalScrollBar();
    // The range starts at the first record, so the bar's value can be passed to setTopRow as it
    // is.
    v->setRange(fixed, std::max(fixed, lastTop));
    // A page is counted in rows of default height: at 96 DPI such a row is 16 pixels, so a
    // 600-pixel viewport with a 16-pixel header pages by 584 / 16 = 36 rows. At least 1 keeps
    // paging moving in a tiny view.
    v->setPageStep(std::max(1, (viewport()->height() - fixedHeight()) / rowPx));
    v->setValue(m_grid->topRow());
    QScrollBar *h = horizontalScrollBar();
    h->setRange(0, lastLeftCol());
    // One less than the columns in sight, as the last of them is often cut; a page then keeps it
    // in view.
    h->setPageStep(std::max(1, int(visibleCols().size()) - 1));
    h->setValue(m_grid->leftCol());
    m_syncing = false;
}

// The pixel distances are ignored: the bars hold indexes, so the new position is read from them
// and the viewport is repainted whole instead of being shifted.
void FlexGridView::scrollContentsBy(int, int)
{
    if (m_syncing)
        return;
    // setTopRow can signal changed before setLeftCol has run; without the flag syncScrollBars
    // would then write the old left column back over the horizontal bar's new value.
    m_syncing = true;
    m_grid->setTopRow(verticalScrollBar()->value());
    m_grid->setLeftCol(horizontalScrollBar()->value());
    m_syncing = false;
    viewport()->update();
}

void FlexGridView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The last top row, last left column and page sizes all depend on the viewport's size.
    syncScrollBars();
}

void FlexGridView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white); // the area outside the cells, and every white cell
    const std::vector<Span> cols = visibleCols();
    const std::vector<Span> rows = visibleRows();
    const int fixed = m_grid->fixedRows();
    const QColor selectedText(Qt::white);
    const QColor normalText = palette().color(QPalette::Text);
    m_runs.setFont(font());
    // The lines go on last, in two strokes: a screen of cells is drawn many
    // times a second while a big table is read and scrolled.
    std::vector<QLine> gridLines, fixedLines;
    // Each cell adds two lines, one on its right edge and one on its bottom edge.
    gridLines.reserve(rows.size() * cols.size() * 2);
    // The pen is changed only when the first text is drawn or the selected state differs from that
    // of the text before, not for every cell.
    bool textPen = false, selectedPen = false;
    for (const Span &r : rows) {
        const bool isFixed = r.index < fixed;
        for (const Span &c : cols) {
            const QRect cell(c.pos, r.pos, c.size, r.size);
            // Fixed rows are never painted as selected, even when the grid counts them in the
            // range.
            const bool selected = !isFixed && m_grid->isSelected(r.index, c.index);
            if (isFixed || selected)
                p.fillRect(cell, isFixed ? fixedColor() : selectionColor());
            std::vector<QLine> &lines = isFixed ? fixedLines : gridLines;
            // The lines lie on the cell's own last pixel column and row, so the fill above would
            // cover them if they were drawn first.
            lines.emplace_back(cell.right(), cell.top(), cell.right(), cell.bottom());
            lines.emplace_back(cell.left(), cell.bottom(), cell.right(), cell.bottom());
            const QString text = m_grid->textMatrix(r.index, c.index);
            if (text.isEmpty())
                continue;
            // Text cut by the column's width ends in "…" (the tooltip has it whole);
            // the numbers of a column of numbers stand right-aligned.
            const QRect room = cell.adjusted(TextPadding, 0, -TextPadding, -1);
            const QString line = oneLine(text);
            const bool right = !isFixed && m_grid->isNumberColumn(c.index);
            if (!textPen || selectedPen != selected) {
                p.setPen(selected ? selectedText : normalText);
                textPen = true;
                selectedPen = selected;
            }
            // Whole, or cut with "…"; centred in the cell's height. A text
            // far longer than the cell can hold (no character is narrower
            // than two pixels) is laid out only as far as it can show.
            const qsizetype most = room.width() / 2 + 2;
            const QStaticText *run = nullptr;
            int width = 0;
            if (line.size() <= most) {
                run = &m_runs.run(line);
                // Rounded up, so a text 40.2 pixels wide counts as 41 and is cut rather than drawn
                // over the padding.
                width = int(std::ceil(run->size().width()));
            }
            if (!run || width > room.width()) {
                QString head = line.size() <= most ? line : line.left(most);
                if (head.size() < line.size()) {
                    // A cut between the two halves of a surrogate pair would leave half a
                    // character, so that half is dropped as well.
                    if (head.back().isHighSurrogate())
                        head.chop(1);
                    // Added by hand because the elided call sees only the shortened head and could
                    // not tell that text is missing if the head happened to fit.
                    head += QChar(0x2026);
                }
                run = &m_runs.elided(head, room.width());
                width = int(std::ceil(run->size().width()));
            }
            // Centred by the line's own height: a line with Chinese text is
            // as high as the font that draws those characters makes it.
            const int x = right ? room.left() + std::max(room.width() - width, 0) : room.left();
            const qreal height = run->size().height();
            p.drawStaticText(QPointF(x, room.top() + (room.height() - height) / 2), *run);
        }
    }
    p.setPen(GridLine);
    p.drawLines(gridLines.data(), int(gridLines.size()));
    p.setPen(FixedLine);
    p.drawLines(fixedLines.data(), int(fixedLines.size()));
    if (hasFocus()) {
        const QRect cur = visualCellRect(m_grid->row(), m_grid->col());
        // The rectangle is empty when the current cell is hidden or scrolled away.
        if (!cur.isEmpty() && m_grid->row() >= fixed) {
            p.setPen(QPen(Qt::white, 1, Qt::DotLine));
            // With a one-pixel pen drawRect reaches one pixel beyond the rectangle's width, so in
            // a cell from 0 to 99 the frame runs from 1 to 98 and leaves the grid line at 99
            // alone.
            p.drawRect(cur.adjusted(1, 1, -2, -2));
        }
    }
}

// The column width in twips at which text fits on one line with padding on both sides. The loop
// raises the result until converting it back gives at least the pixels needed.
int FlexGridView::textWidthTwips(const QFont &font, const QString &text)
{
    const int pixels = QFontMetrics(font).horizontalAdvance(text) + 2 * TextPadding;
    int twips = pixelsToTwips(pixels);
    while (twipsToPixels(twips) < pixels) // rounding at an odd resolution
        ++twips;
    return twips;
}

// Returns the whole text only when the cell does not show it as it is: too wide for the column, or
// holding line breaks. "a\nb" is returned even in a wide column, since the cell draws it as "a b".
QString FlexGridView::cutTextAt(const QPoint &pos) const
{
    const auto [row, col] = cellAt(pos);
    // cellAt gives -1 for both or neither, so testing the row is enough.
    if (row < 0)
        return {};
    const QString text = m_grid->textMatrix(row, col);
    const int room = m_grid->colPixels(col) - 2 * TextPadding;
    if (text.isEmpty() || (QFontMetrics(font()).horizontalAdvance(oneLine(text)) <= room && oneLine(text) == text))
        return {};
    return text;
}

bool FlexGridView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const auto [row, col] = cellAt(help->pos());
        // Called for every tooltip request, also over a cell that shows all its text or outside
        // the cells; the text is empty then.
        showCellTip(help, cutTextAt(help->pos()), viewport(), visualCellRect(row, col));
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

// Measures every row that is not hidden, the header included and not just those on screen, so the
// time grows with the row count.
void FlexGridView::fitColumnToContents(int c)
{
    if (c < 0 || c >= m_grid->cols())
        return;
    const QFontMetrics metrics(font());
    int widest = 0;
    for (int r = 0; r < m_grid->rows(); ++r) {
        if (m_grid->rowHeight(r) == 0)
            continue;
        const QString text = m_grid->textMatrix(r, c);
        if (!text.isEmpty())
            widest = std::max(widest, metrics.horizontalAdvance(oneLine(text)));
    }
    // A column with no text keeps its width instead of shrinking to its padding.
    if (widest == 0)
        return;
    // One spare pixel is added, and the result is capped at the viewport's width but never below
    // 40: a 900-pixel text in a 600-pixel view gives 600.
    const int pixels = std::min(widest + 2 * TextPadding + 1, std::max(viewport()->width(), 40));
    int twips = pixelsToTwips(pixels);
    while (twipsToPixels(twips) < pixels)
        ++twips;
    m_grid->setColWidth(c, twips);
}

void FlexGridView::showCell(int row, int col)
{
    // setRow and setCol also collapse the selection to the new cell.
    m_grid->setRow(row);
    m_grid->setCol(col);
    ensureVisible(row, col);
}

std::pair<int, int> FlexGridView::cellAt(const QPoint &pos) const
{
    int row = -1, col = -1;
    for (const Span &r : visibleRows())
        if (pos.y() >= r.pos && pos.y() < r.pos + r.size)
            row = r.index;
    for (const Span &c : visibleCols())
        if (pos.x() >= c.pos && pos.x() < c.pos + c.size)
            col = c.index;
    // A point beside the last column or below the last row belongs to no cell, even if one
    // coordinate matches.
    if (row < 0 || col < 0)
        return {-1, -1};
    return {row, col};
}

// Stays empty for a cell that is hidden or scrolled out of sight; otherwise the rectangle is in
// viewport pixels and may reach past the edge.
QRect FlexGridView::visualCellRect(int row, int col) const
{
    QRect out;
    for (const Span &r : visibleRows())
        if (r.index == row)
            for (const Span &c : visibleCols())
                if (c.index == col)
                    out = QRect(c.pos, r.pos, c.size, r.size);
    return out;
}

// The column whose right border lies within the grip, looked for in the fixed rows only. A border
// at 100 answers from 97 to 103; where two borders are that close, the left column wins.
int FlexGridView::borderAt(const QPoint &pos) const
{
    if (pos.y() >= fixedHeight())
        return -1;
    for (const Span &c : visibleCols())
        if (std::abs(pos.x() - (c.pos + c.size)) <= BorderGrip)
            return c.index;
    return -1;
}

void FlexGridView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const auto [row, col] = cellAt(pos);
    // Set before the button test, so the grid knows the cell for a right or middle press too.
    m_grid->setMouseCell(row, col);
    m_resized = false;
    m_afterDoubleClick = false;
    if (event->button() != Qt::LeftButton)
        return;
    const int border = borderAt(pos);
    if (border >= 0) {
        m_resizeCol = border;
        // The column's left edge is kept because mouseMoveEvent measures the new width from it.
        for (const Span &c : visibleCols())
            if (c.index == border)
                m_resizeLeft = c.pos;
        return;
    }
    // A press on the header or outside the cells starts no selection, but its release still emits
    // clicked.
    if (row < m_grid->fixedRows() || row < 0)
        return;
    // Shift leaves the current cell as the anchor and moves only the other end of the range.
    if (event->modifiers() & Qt::ShiftModifier) {
        m_grid->setRowSel(row);
        m_grid->setColSel(col);
    } else {
        m_grid->setRow(row);
        m_grid->setCol(col);
    }
    m_selecting = true;
}

void FlexGridView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const auto [row, col] = cellAt(pos);
    m_grid->setMouseCell(row, col);
    if (m_resizeCol >= 0) {
        // With the left edge at 120 and the pointer at 200 the column becomes 80 pixels, or 1200
        // twips at 96 DPI. Left of the edge the width is 0, which hides the column.
        const int width = std::max(0, pos.x() - m_resizeLeft);
        m_grid->setColWidth(m_resizeCol, pixelsToTwips(width));
        // Makes the release that ends the drag emit no click; a press on a border without a move
        // still counts as one.
        m_resized = true;
        return;
    }
    if (m_selecting && (event->buttons() & Qt::LeftButton)) {
        // Dragging past the edge of the records scrolls one row or column a move.
        int selRow = row >= m_grid->fixedRows() ? row : -1;
        // Outside the cells this is -1, which leaves the column end of the selection where it is
        // unless a step below replaces it.
        int selCol = col;
        if (pos.y() >= viewport()->height()) {
            selRow = stepRow(m_grid->rowSel(), 1);
        } else if (pos.y() < fixedHeight() && m_grid->topRow() > m_grid->fixedRows()) {
            selRow = stepRow(m_grid->rowSel(), -1);
        }
        if (pos.x() >= viewport()->width())
            selCol = stepCol(m_grid->colSel(), 1);
        else if (pos.x() < 0)
            selCol = stepCol(m_grid->colSel(), -1);
        if (selRow >= 0)
            m_grid->setRowSel(selRow);
        if (selCol >= 0)
            m_grid->setColSel(selCol);
        // ensureVisible skips a coordinate of -1, so a drag along one axis does not scroll the
        // other.
        if (selRow >= 0 || selCol >= 0)
            ensureVisible(selRow >= 0 ? selRow : -1, selCol);
        return;
    }
    viewport()->setCursor(borderAt(pos) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
}

void FlexGridView::mouseReleaseEvent(QMouseEvent *event)
{
    const bool resized = m_resized;
    m_resizeCol = -1;
    m_resized = false;
    m_selecting = false;
    // Qt sends press, release, double-click, release; the second release is swallowed here, so a
    // double-click emits clicked once.
    if (m_afterDoubleClick) {
        m_afterDoubleClick = false;
        return;
    }
    if (!resized && event->button() == Qt::LeftButton)
        emit clicked();
}

void FlexGridView::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const auto [row, col] = cellAt(pos);
    m_grid->setMouseCell(row, col);
    m_afterDoubleClick = true;
    // On a column's right border in the header: the column fits its values.
    if (const int border = borderAt(pos); border >= 0 && event->button() == Qt::LeftButton) {
        m_resizeCol = -1;
        fitColumnToContents(border);
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

// Moves by delta shown rows, passing over hidden ones, and stops at the last shown row it reached
// when the records run out. With records 1 to 9 and row 4 hidden, stepRow(3, 1) gives 5 and
// stepRow(8, 5) gives 9.
int FlexGridView::stepRow(int from, int delta) const
{
    const int first = m_grid->fixedRows(), last = m_grid->rows() - 1;
    if (last < first)
        return from;
    // from may lie just outside the rows (to find the first or last shown row).
    int r = std::clamp(from, first, last);
    const int dir = delta < 0 ? -1 : 1;
    int left = std::abs(delta);
    // Starts from the unclamped value: with one fixed row, stepRow(0, 1) must try row 1 first,
    // while starting at the clamped 1 would skip to row 2.
    int candidate = from;
    while (left > 0) {
        const int next = candidate + dir;
        if (next < first || next > last)
            break;
        candidate = next;
        if (m_grid->rowPixels(candidate) > 0) {
            r = candidate;
            --left;
        }
    }
    return r;
}

// The same walk over columns, where -1 and cols() are the starting points for finding the first
// and last shown column.
int FlexGridView::stepCol(int from, int delta) const
{
    const int last = m_grid->cols() - 1;
    if (last < 0)
        return from;
    int c = std::clamp(from, 0, last);
    const int dir = delta < 0 ? -1 : 1;
    int left = std::abs(delta);
    int candidate = from;
    while (left > 0) {
        const int next = candidate + dir;
        if (next < 0 || next > last)
            break;
        candidate = next;
        if (m_grid->colPixels(candidate) > 0) {
            c = candidate;
            --left;
        }
    }
    return c;
}

void FlexGridView::keyPressEvent(QKeyEvent *event)
{
    // Emitted before the key is handled, so directly connected slots still see the old current
    // cell, and they hear of keys the view does not use.
    emit keyDown(event->key());
    if (event->matches(QKeySequence::SelectAll)) {
        // Every shown record and column selected; the view does not scroll.
        const int first = stepRow(m_grid->fixedRows() - 1, 1), last = stepRow(m_grid->rows(), -1);
        if (first >= m_grid->fixedRows() && m_grid->cols() > 0) {
            // The current cell comes first because setRow and setCol reset the selection; in the
            // other order the range would collapse again.
            m_grid->setRow(first);
            m_grid->setCol(0);
            m_grid->setRowSel(last);
            m_grid->setColSel(m_grid->cols() - 1);
        }
        event->accept();
        return;
    }
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    // The page step is the number of default-height rows that syncScrollBars worked out.
    const int page = std::max(1, verticalScrollBar()->pageStep());
    // Moves start from the selection's moving end when extending.
    const int fromRow = extend ? m_grid->rowSel() : m_grid->row();
    const int fromCol = extend ? m_grid->colSel() : m_grid->col();
    int row = fromRow, col = fromCol;
    switch (event->key()) {
    case Qt::Key_Up:
        row = stepRow(fromRow, -1);
        break;
    case Qt::Key_Down:
        row = stepRow(fromRow, 1);
        break;
    case Qt::Key_PageUp:
        row = stepRow(fromRow, -page);
        break;
    case Qt::Key_PageDown:
        row = stepRow(fromRow, page);
        break;
    case Qt::Key_Left:
        col = stepCol(fromCol, -1);
        break;
    case Qt::Key_Right:
        col = stepCol(fromCol, 1);
        break;
    case Qt::Key_Home:
        if (ctrl)
            row = stepRow(m_grid->fixedRows() - 1, 1);
        else
            col = stepCol(-1, 1);
        break;
    case Qt::Key_End:
        if (ctrl)
            row = stepRow(m_grid->rows(), -1);
        else
            col = stepCol(m_grid->cols(), -1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // stepRow hands its start back unchanged when there are no records, so the row may lie outside
    // them.
    if (row < m_grid->fixedRows() || row >= m_grid->rows())
        return;
    // Without Shift both coordinates are set even if one did not move, so a plain Left also drops
    // a selection of several rows.
    if (extend) {
        m_grid->setRowSel(row);
        m_grid->setColSel(col);
    } else {
        m_grid->setRow(row);
        m_grid->setCol(col);
    }
    ensureVisible(row, col);
}

// Scrolls as little as needed to show the cell, each axis on its own; a row in the fixed part or a
// negative column is skipped.
void FlexGridView::ensureVisible(int row, int col)
{
    const int fixed = m_grid->fixedRows();
    if (row >= fixed && row < m_grid->rows()) {
        const int avail = viewport()->height() - fixedHeight();
        // The lowest top row from which `row` still fits on screen.
        int top = row, used = m_grid->rowPixels(row);
        while (top - 1 >= fixed && used + m_grid->rowPixels(top - 1) <= avail)
            used += m_grid->rowPixels(--top);
        // With 16-pixel rows and 100 pixels free, row 20 fits for top rows 15 to 20. A top row of
        // 10 moves to 15, one of 30 moves to 20, and one in between stays.
        if (m_grid->topRow() > row)
            m_grid->setTopRow(row);
        else if (m_grid->topRow() < top)
            m_grid->setTopRow(top);
    }
    if (col >= 0 && col < m_grid->cols()) {
        const int avail = viewport()->width();
        int left = col, used = m_grid->colPixels(col);
        while (left - 1 >= 0 && used + m_grid->colPixels(left - 1) <= avail)
            used += m_grid->colPixels(--left);
        if (m_grid->leftCol() > col)
            m_grid->setLeftCol(col);
        else if (m_grid->leftCol() < left)
            m_grid->setLeftCol(left);
    }
}

void FlexGridView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    // paintEvent draws the dotted frame of the current cell only while the view has focus, so
    // gaining and losing it both need a repaint.
    viewport()->update();
    announceFocus();
}

void FlexGridView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace nv

/*
 * Builds tab-separated text from a selected block of cells, for a FlexGrid or a QTableView, and
 * can put the grid's text on the clipboard. Both builders settle the bounds, collect the shown
 * columns, then send header and records through one line writer, so fields line up and are quoted
 * alike. The shortcuts hold a reference to the grid and read its selection when the key is
 * pressed.
 */
#include "grid/GridCopy.h"

#include "grid/FlexGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QShortcut>
#include <QTableView>
#include <QWidget>
#include <algorithm>

namespace nv {

namespace {

QString withoutSortMark(const QString &text)
{
    if (text.endsWith(QChar(0x2193)) || text.endsWith(QChar(0x2191)))
        return text.chopped(1);
    return text;
}

QString tsvField(const QString &text)
{
    // A double quote matters only as the first character: 5" stays as it is, while "a" becomes
    // """a""".
    const bool quote = text.startsWith(u'"') || text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r');
    if (!quote)
        return text;
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

/// One line of the copy: the cells of the given columns, tab-separated.
template <typename Cell> void appendTsvLine(QString &out, const QList<int> &cols, Cell cell)
{
    for (qsizetype i = 0; i < cols.size(); ++i) {
        // The tab goes before each field but the first, so empty cells keep their place: three
        // empty fields still give two tabs.
        if (i > 0)
            out += u'\t';
        out += tsvField(cell(cols[i]));
    }
    out += u'\n';
}

} // namespace

bool isShownColumn(const FlexGrid &grid, int c)
{
    return grid.colWidth(c) != 0;
}
bool isShownRow(const FlexGrid &grid, int r)
{
    return grid.rowHeight(r) != 0;
}

QString visibleHeaderText(const FlexGrid &grid, int c)
{
    QString first;
    // A separate flag is needed because the first shown row's text may itself be empty, and that
    // is still the fallback returned at the end.
    bool haveFirst = false;
    for (int r = 0; r < grid.fixedRows(); ++r) {
        if (!isShownRow(grid, r))
            continue;
        const QString text = withoutSortMark(grid.textMatrix(r, c));
        if (!haveFirst) {
            first = text;
            haveFirst = true;
        }
        if (!text.isEmpty() && text != QStringLiteral("未定义"))
            return text;
    }
    return first;
}

QString selectionAsTsv(const FlexGrid &grid, CopyHeader header)
{
    const int firstRecord = grid.fixedRows();
    const int lastRecord = grid.rows() - 1;
    // Clamping drops the fixed rows: with 2 of them, row 0 and rowSel 5 give 2 to 5. If both ends
    // lie in the fixed rows, bottom falls below top and no record is written.
    const int top = std::max(std::min(grid.row(), grid.rowSel()), firstRecord);
    const int bottom = std::min(std::max(grid.row(), grid.rowSel()), lastRecord);
    const int left = std::max(std::min(grid.col(), grid.colSel()), 0);
    const int right = std::min(std::max(grid.col(), grid.colSel()), grid.cols() - 1);
    if (left > right || firstRecord > lastRecord)
        return {};

    QList<int> cols;
    for (int c = left; c <= right; ++c)
        if (isShownColumn(grid, c))
            cols << c;
    if (cols.isEmpty())
        return {};

    QString out;
    auto line = [&](auto cell) { appendTsvLine(out, cols, cell); };
    // Hidden rows count towards the range here, and in a grid with a single record, selecting one
    // cell of it already brings the header.
    if (header == CopyHeader::Always || (top == firstRecord && bottom == lastRecord))
        line([&](int c) { return visibleHeaderText(grid, c); });
    for (int r = top; r <= bottom; ++r)
        if (isShownRow(grid, r))
            line([&](int c) { return grid.isNull(r, c) ? QString() : grid.textMatrix(r, c); });
    return out;
}

void copySelectionToClipboard(const FlexGrid &grid, CopyHeader header)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectionAsTsv(grid, header));
}

QShortcut *installGridCopyShortcut(QWidget *view, const FlexGrid &grid)
{
    auto *shortcut = new QShortcut(QKeySequence::Copy, view);
    // Limits the key to focus in this view or its children, so several views in one window can
    // each have the shortcut without making it ambiguous.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, view, [&grid] { copySelectionToClipboard(grid); });
    auto *withHeader = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), view);
    withHeader->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(withHeader, &QShortcut::activated, view,
                     [&grid] { copySelectionToClipboard(grid, CopyHeader::Always); });
    return shortcut;
}

QString tableSelectionAsTsv(const QTableView &view, bool withHeader)
{
    const QAbstractItemModel *model = view.model();
    if (!model)
        return {};
    int top = -1, bottom = -1, left = -1, right = -1;
    auto take = [&](int t, int l, int b, int r) {
        // -1 marks a side not set yet; top and left must test for it, as std::min would keep -1,
        // while std::max grows from it unaided.
        top = top < 0 ? t : std::min(top, t);
        left = left < 0 ? l : std::min(left, l);
        bottom = std::max(bottom, b);
        right = std::max(right, r);
    };
    // Separate ranges merge into one box: cells (1,1) and (3,4) give rows 1 to 3 and columns 1 to
    // 4, unselected cells included.
    if (const QItemSelectionModel *sel = view.selectionModel())
        for (const QItemSelectionRange &range : sel->selection())
            take(range.top(), range.left(), range.bottom(), range.right());
    if (top < 0) {
        const QModelIndex cur = view.currentIndex();
        if (!cur.isValid())
            return {};
        take(cur.row(), cur.column(), cur.row(), cur.column());
    }
    QList<int> cols;
    for (int c = left; c <= right; ++c)
        if (!view.isColumnHidden(c))
            cols << c;
    if (cols.isEmpty())
        return {};
    QString out;
    auto line = [&](auto cell) { appendTsvLine(out, cols, cell); };
    if (withHeader)
        line([&](int c) {
            const QVariant text = model->headerData(c, Qt::Horizontal, HeaderTextRole);
            return text.isValid() ? text.toString() : model->headerData(c, Qt::Horizontal).toString();
        });
    for (int r = top; r <= bottom; ++r)
        line([&](int c) {
            const QModelIndex i = model->index(r, c);
            const QVariant edit = model->data(i, Qt::EditRole);
            return edit.isValid() ? edit.toString() : model->data(i).toString();
        });
    return out;
}

} // namespace nv

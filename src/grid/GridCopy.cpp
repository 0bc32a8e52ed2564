/*
 * Turns the selected block of a grid into tab-separated text and puts it on the clipboard when the
 * copy key is pressed. The shortcut calls copySelectionToClipboard, which gets its text from
 * selectionAsTsv; that clamps the range to the records, gathers the shown columns once and sends
 * header and records through the same line writer. The grid is read at the moment of the key
 * press, so no selection is stored here.
 */
#include "grid/GridCopy.h"

#include "grid/FlexGrid.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeySequence>
#include <QShortcut>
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
    // A quote further inside needs no quoting: a"b stays as it is, while "a becomes """a".
    const bool quote = text.startsWith(u'"') || text.contains(u'\t') || text.contains(u'\n') || text.contains(u'\r');
    if (!quote)
        return text;
    QString out = text;
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

} // namespace

bool isShownColumn(const FlexGrid &grid, int c) { return grid.colWidth(c) != 0; }
bool isShownRow(const FlexGrid &grid, int r) { return grid.rowHeight(r) != 0; }

QString visibleHeaderText(const FlexGrid &grid, int c)
{
    QString first;
    bool haveFirst = false;
    for (int r = 0; r < grid.fixedRows(); ++r) {
        if (!isShownRow(grid, r))
            continue;
        const QString text = withoutSortMark(grid.textMatrix(r, c));
        // Kept even when empty or "未定义", as the result when no later row has a better text.
        if (!haveFirst) {
            first = text;
            haveFirst = true;
        }
        if (!text.isEmpty() && text != QStringLiteral("未定义"))
            return text;
    }
    return first;
}

QString selectionAsTsv(const FlexGrid &grid)
{
    const int firstRecord = grid.fixedRows();
    const int lastRecord = grid.rows() - 1;
    // With one fixed row, a selection of rows 0 to 3 gives 1 to 3; one of row 0 alone gives top 1
    // and bottom 0, so no record is copied.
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
    // Without a shown column each row would still add an empty line.
    if (cols.isEmpty())
        return {};

    QString out;
    auto line = [&](auto cell) {
        for (qsizetype i = 0; i < cols.size(); ++i) {
            if (i > 0)
                out += u'\t';
            out += tsvField(cell(cols[i]));
        }
        out += u'\n';
    };
    // In a grid with a single record, selecting that row already counts as every record, so the
    // header is added.
    if (top == firstRecord && bottom == lastRecord)
        line([&](int c) { return visibleHeaderText(grid, c); });
    for (int r = top; r <= bottom; ++r)
        if (isShownRow(grid, r))
            line([&](int c) { return grid.isNull(r, c) ? QString() : grid.textMatrix(r, c); });
    return out;
}

void copySelectionToClipboard(const FlexGrid &grid)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(selectionAsTsv(grid));
}

QShortcut *installGridCopyShortcut(QWidget *view, const FlexGrid &grid)
{
    auto *shortcut = new QShortcut(QKeySequence::Copy, view);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, view, [&grid] { copySelectionToClipboard(grid); });
    return shortcut;
}

} // namespace nv

/*
 * Keeps a grid as a list of row ids, m_rowIds, each naming a record of the bound cell store, a
 * locally held row (LocalBase plus its index) or EmptyRow. Sorting, inserting and removing
 * therefore work on ids and leave the store alone. Text set over a store cell goes into m_overlay,
 * and row heights are kept by id, so both follow a row when it moves. cellOf brings these sources
 * together for reading; setTextMatrix and materialize serve writing. Changes are announced through
 * touch and touchCurrent, which hold the signals back while redraw is off.
 */
#include "grid/FlexGrid.h"

#include "db/CellStore.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "grid/GridSort.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <deque>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nv {

namespace {

uint64_t overlayKey(uint32_t storeRow, int col)
{
    // Row id in the high 32 bits, column in the low 32: row 3, column 2 gives 0x0000000300000002.
    // resizeCols gets the column back from the low half.
    return (uint64_t(storeRow) << 32) | uint32_t(col);
}

double logicalDpi()
{
    if (QGuiApplication::instance())
        if (QScreen *s = QGuiApplication::primaryScreen())
            return s->logicalDotsPerInchY();
    // Used when there is no application object or no screen, so the conversions still work.
    return 96.0;
}

} // namespace

int twipsToPixels(int twips)
{
    // An inch has 1440 twips: at 96 dpi a pixel is 15 twips, and 300 twips make 20 pixels.
    return qRound(twips * logicalDpi() / 1440.0);
}

int pixelsToTwips(int pixels)
{
    // Undoes twipsToPixels only up to rounding: at 96 dpi 307 twips become 20 pixels, which come
    // back as 300.
    return qRound(pixels * 1440.0 / logicalDpi());
}

FlexGrid::FlexGrid(QObject *parent) : QObject(parent), m_rowIds(2, EmptyRow)
{
    m_colWidths.assign(size_t(m_cols), -1);
}

FlexGrid::~FlexGrid() = default;

void FlexGrid::touch()
{
    // With redraw off, any number of changes leaves one flag, and setRedraw(true) sends a single
    // signal for them.
    if (m_redraw)
        emit changed();
    else
        m_dirty = true;
}

void FlexGrid::touchCurrent()
{
    if (m_redraw)
        emit currentChanged();
    else
        m_currentDirty = true;
}

uint32_t FlexGrid::newLocalRow(QStringList cells)
{
    // Slots of removed rows are used again, so a local id can come back for another row; freeRow
    // must have cleared what was kept under it.
    if (!m_freeLocal.empty()) {
        const uint32_t idx = m_freeLocal.back();
        m_freeLocal.pop_back();
        m_local[idx].cells = std::move(cells);
        return LocalBase + idx;
    }
    m_local.push_back(LocalRow{std::move(cells)});
    return LocalBase + uint32_t(m_local.size() - 1);
}

// Drops what is kept under an id: height, local cells or overlay texts. The id itself stays in
// m_rowIds, and the caller has to take it out.
void FlexGrid::freeRow(uint32_t id)
{
    if (id == EmptyRow)
        return;
    // Otherwise a later row given the same id would inherit this height.
    if (!m_rowHeights.empty())
        m_rowHeights.erase(id);
    if (isLocal(id)) {
        m_local[id - LocalBase].cells = QStringList();
        m_freeLocal.push_back(id - LocalBase);
    } else if (!m_overlay.empty()) {
        for (int c = 0; c < m_cols; ++c)
            m_overlay.erase(overlayKey(id, c));
    }
}

// Turns row r into a local row that owns its texts, unless it is one already, and returns it. The
// row gets a new id, so an id read before the call no longer stands for it.
FlexGrid::LocalRow &FlexGrid::materialize(int r)
{
    const uint32_t id = m_rowIds[size_t(r)];
    if (isLocal(id))
        return m_local[id - LocalBase];
    QStringList cells;
    if (id != EmptyRow) {
        cells.reserve(m_cols);
        // Copied through cellOf while the overlay entries still exist, so texts set over store
        // cells are carried along. A Null store cell becomes plain empty text.
        for (int c = 0; c < m_cols; ++c)
            cells << cellOf(id, c);
    }
    const uint32_t nid = newLocalRow(std::move(cells));
    if (id != EmptyRow) {
        // The height is kept by id and has to move to the new one, or the row would fall back to
        // the default.
        auto h = m_rowHeights.find(id);
        if (h != m_rowHeights.end()) {
            m_rowHeights[nid] = h->second;
            m_rowHeights.erase(id);
        }
        for (int c = 0; c < m_cols && !m_overlay.empty(); ++c)
            m_overlay.erase(overlayKey(id, c));
    }
    m_rowIds[size_t(r)] = nid;
    return m_local[nid - LocalBase];
}

// Looks in order at the local row, the overlay and the store; the first that applies wins. A local
// list shorter than the grid reads as empty beyond its end.
QString FlexGrid::cellOf(uint32_t id, int c) const
{
    if (id == EmptyRow)
        return {};
    if (isLocal(id))
        return m_local[id - LocalBase].cells.value(c);
    if (!m_overlay.empty()) {
        auto it = m_overlay.find(overlayKey(id, c));
        if (it != m_overlay.end())
            return it->second;
    }
    // Columns from m_storeCols on read as empty even if the store has them; clear() and
    // resizeCols() hide store cells this way.
    if (c < m_storeCols && m_store) {
        if (size_t(c) < m_binaryCols.size() && m_binaryCols[size_t(c)])
            return m_store->isNull(id, c) ? QString() : binaryDisplayText(m_store->utf8(id, c));
        return m_store->text(id, c);
    }
    return {};
}

void FlexGrid::clampCurrent()
{
    const int lastRow = std::max(rows() - 1, 0);
    const int lastCol = std::max(m_cols - 1, 0);
    m_row = std::clamp(m_row, 0, lastRow);
    m_rowSel = std::clamp(m_rowSel, 0, lastRow);
    m_col = std::clamp(m_col, 0, lastCol);
    m_colSel = std::clamp(m_colSel, 0, lastCol);
    // The top row stays below the fixed rows. The inner max keeps the upper bound from falling
    // under the lower: with 2 fixed rows and last row 1, both bounds are 2.
    m_topRow = std::clamp(m_topRow, m_fixedRows, std::max(m_fixedRows, lastRow));
    m_leftCol = std::clamp(m_leftCol, 0, lastCol);
}

void FlexGrid::setRows(int n)
{
    if (n < 0)
        return;
    if (size_t(n) < m_rowIds.size()) {
        for (size_t i = size_t(n); i < m_rowIds.size(); ++i)
            freeRow(m_rowIds[i]);
        m_rowIds.resize(size_t(n));
    } else {
        m_rowIds.resize(size_t(n), EmptyRow);
    }
    // Leaves at least one row below the fixed ones: with 3 fixed rows, setRows(2) keeps 1 fixed.
    if (m_fixedRows >= n)
        m_fixedRows = std::max(n - 1, 0);
    clampCurrent();
    touch();
    touchCurrent();
}

void FlexGrid::setCols(int n)
{
    if (n < 0)
        return;
    resizeCols(n);
    touch();
    touchCurrent();
}

void FlexGrid::resizeCols(int n)
{
    if (n < m_cols) {
        for (uint32_t id : m_rowIds)
            if (isLocal(id)) {
                QStringList &cells = m_local[id - LocalBase].cells;
                if (cells.size() > n)
                    cells.resize(n);
            }
        for (auto it = m_overlay.begin(); it != m_overlay.end();)
            it = int(uint32_t(it->first)) >= n ? m_overlay.erase(it) : std::next(it);
        // Columns cut off do not come back: going from 5 to 3 and again to 5 leaves columns 3 and
        // 4 empty.
        m_storeCols = std::min(m_storeCols, n);
    }
    m_cols = n;
    m_colWidths.resize(size_t(n), -1);
    clampCurrent();
}

void FlexGrid::setFixedRows(int n)
{
    if (n < 0)
        return;
    // Fixed rows need a row below them. With 2 rows and n = 2, a third row of height 0 is added;
    // it is made local because EmptyRow is shared by many rows and cannot carry a height.
    if (n > 0 && n >= rows()) {
        m_rowIds.resize(size_t(n), EmptyRow);
        m_rowIds.push_back(EmptyRow);
        materialize(n);
        m_rowHeights[m_rowIds[size_t(n)]] = 0;
    }
    m_fixedRows = n;
    if (m_row < n)
        m_row = m_rowSel = n;
    clampCurrent();
    touch();
    touchCurrent();
}

void FlexGrid::setRow(int r)
{
    if (r < 0 || r >= rows())
        return;
    // Setting the row also collapses the selection to it; to select a range, call setRowSel
    // afterwards.
    m_row = m_rowSel = r;
    touchCurrent();
}

void FlexGrid::setCol(int c)
{
    if (c < 0 || c >= m_cols)
        return;
    m_col = m_colSel = c;
    touchCurrent();
}

void FlexGrid::setRowSel(int r)
{
    if (r < 0 || r >= rows())
        return;
    m_rowSel = r;
    touchCurrent();
}

void FlexGrid::setColSel(int c)
{
    if (c < 0 || c >= m_cols)
        return;
    m_colSel = c;
    touchCurrent();
}

bool FlexGrid::isSelected(int r, int c) const
{
    // The selection may run either way: m_row 7 and m_rowSel 4 cover rows 4 to 7.
    return r >= std::min(m_row, m_rowSel) && r <= std::max(m_row, m_rowSel) && c >= std::min(m_col, m_colSel) &&
           c <= std::max(m_col, m_colSel);
}

void FlexGrid::setTopRow(int r)
{
    // Unlike setRow, a value out of range is brought to the nearest allowed one, not ignored.
    r = std::clamp(r, m_fixedRows, std::max(m_fixedRows, rows() - 1));
    if (r == m_topRow)
        return;
    m_topRow = r;
    touch();
}

void FlexGrid::setLeftCol(int c)
{
    c = std::clamp(c, 0, std::max(m_cols - 1, 0));
    if (c == m_leftCol)
        return;
    m_leftCol = c;
    touch();
}

QString FlexGrid::textMatrix(int r, int c) const
{
    if (r < 0 || r >= rows() || c < 0 || c >= m_cols)
        return {};
    return cellOf(m_rowIds[size_t(r)], c);
}

void FlexGrid::setTextMatrix(int r, int c, const QString &text)
{
    if (r < 0 || r >= rows() || c < 0 || c >= m_cols)
        return;
    const uint32_t id = m_rowIds[size_t(r)];
    // A store row keeps its id and gets an overlay entry; the store itself is not written. Empty
    // and local rows take the text in their own list.
    if (id != EmptyRow && !isLocal(id)) {
        m_overlay[overlayKey(id, c)] = text;
    } else {
        QStringList &cells = materialize(r).cells;
        if (cells.size() <= c)
            cells.resize(c + 1);
        cells[c] = text;
    }
    touch();
}

// Gives a store cell's UTF-8 without building a QString. False means the text is not to be had
// this way (local or empty row, binary column, overlay text) and textMatrix must be asked. A Null
// cell returns true with an empty view, so it looks like empty text here.
bool FlexGrid::storeBytes(int r, int c, QByteArrayView &utf8) const
{
    if (r < 0 || r >= rows() || c < 0 || c >= m_storeCols || !m_store)
        return false;
    const uint32_t id = m_rowIds[size_t(r)];
    if (id == EmptyRow || isLocal(id) || (size_t(c) < m_binaryCols.size() && m_binaryCols[size_t(c)]))
        return false;
    if (!m_overlay.empty() && m_overlay.count(overlayKey(id, c)))
        return false;
    bool null = false;
    utf8 = m_store->utf8(id, c, null);
    if (null)
        utf8 = {};
    return true;
}

bool FlexGrid::isNull(int r, int c) const
{
    if (r < 0 || r >= rows() || c < 0 || c >= m_cols)
        return false;
    const uint32_t id = m_rowIds[size_t(r)];
    if (id == EmptyRow || isLocal(id) || c >= m_storeCols || !m_store)
        return false;
    // Text set over a store cell makes it not Null, even when that text is empty.
    if (!m_overlay.empty() && m_overlay.count(overlayKey(id, c)))
        return false;
    return m_store->isNull(id, c);
}

int FlexGrid::colWidth(int c) const
{
    if (c < 0 || c >= m_cols)
        return -1;
    return m_colWidths[size_t(c)];
}

void FlexGrid::setColWidth(int c, int twips)
{
    if (c < 0 || c >= m_cols)
        return;
    // Any negative width is stored as -1, the default width; 0 hides the column.
    m_colWidths[size_t(c)] = twips < 0 ? -1 : twips;
    touch();
}

int FlexGrid::rowHeight(int r) const
{
    if (r < 0 || r >= rows())
        return DefaultRowHeight;
    const uint32_t id = m_rowIds[size_t(r)];
    if (id == EmptyRow || m_rowHeights.empty())
        return DefaultRowHeight;
    auto it = m_rowHeights.find(id);
    return it == m_rowHeights.end() ? DefaultRowHeight : it->second;
}

void FlexGrid::setRowHeight(int r, int twips)
{
    if (r < 0 || r >= rows())
        return;
    uint32_t id = m_rowIds[size_t(r)];
    if (twips < 0) {
        if (id != EmptyRow)
            m_rowHeights.erase(id);
    } else {
        // An empty row first needs an id of its own, as rowHeight gives EmptyRow the default
        // whatever is stored.
        if (id == EmptyRow) {
            materialize(r);
            id = m_rowIds[size_t(r)];
        }
        m_rowHeights[id] = twips;
    }
    touch();
}

int FlexGrid::colPixels(int c) const
{
    const int w = colWidth(c);
    // colWidth answers -1 for a bad column, which would pass for the default width, so the range
    // is checked too.
    if (w == 0 || c < 0 || c >= m_cols)
        return 0;
    // A column that is not hidden keeps at least one pixel: 5 twips at 96 dpi round to 0 and
    // become 1.
    return std::max(1, twipsToPixels(w < 0 ? DefaultColWidth : w));
}

int FlexGrid::rowPixels(int r) const
{
    if (r < 0 || r >= rows())
        return 0;
    const int h = rowHeight(r);
    return h == 0 ? 0 : std::max(1, twipsToPixels(h));
}

void FlexGrid::addItem(const QString &text, int index)
{
    // Tabs separate the cells; those beyond the last column are dropped, and missing ones read as
    // empty. An index out of range appends the row.
    QStringList cells = text.split(QLatin1Char('\t'));
    if (cells.size() > m_cols)
        cells.resize(m_cols);
    const uint32_t id = newLocalRow(std::move(cells));
    if (index < 0 || index >= rows())
        m_rowIds.push_back(id);
    else
        m_rowIds.insert(m_rowIds.begin() + index, id);
    clampCurrent();
    touch();
}

void FlexGrid::removeItem(int index)
{
    if (index < m_fixedRows || index >= rows())
        return;
    if (m_fixedRows > 0 && rows() - 1 <= m_fixedRows)
        return; // fixed rows need a row below them
    // Must come before the erase, while the id can still be read from the list.
    freeRow(m_rowIds[size_t(index)]);
    m_rowIds.erase(m_rowIds.begin() + index);
    clampCurrent();
    touch();
    touchCurrent();
}

// Empties the texts but keeps rows, columns, widths and heights. The store stays bound; its cells
// are hidden by m_storeCols = 0.
void FlexGrid::clear()
{
    for (uint32_t id : m_rowIds)
        if (isLocal(id))
            m_local[id - LocalBase].cells.clear();
    m_overlay.clear();
    m_storeCols = 0;
    touch();
}

void FlexGrid::setDataSource(std::shared_ptr<ResultSet> rs)
{
    // Fixed rows stay; they must not refer to the records being replaced.
    const int fixed = std::min(m_fixedRows, rows());
    // A store id is only a row number, so after the switch it would show a record of the new
    // store. Copying the texts now keeps these rows as they are.
    for (int r = 0; r < fixed; ++r)
        if (m_rowIds[size_t(r)] != EmptyRow && !isLocal(m_rowIds[size_t(r)]))
            materialize(r);
    for (size_t i = size_t(fixed); i < m_rowIds.size(); ++i)
        freeRow(m_rowIds[i]);
    m_rowIds.resize(size_t(fixed));
    // The new records use the same small ids again, and would otherwise take over heights set for
    // the old ones.
    for (auto it = m_rowHeights.begin(); it != m_rowHeights.end();)
        it = isLocal(it->first) ? std::next(it) : m_rowHeights.erase(it);
    m_overlay.clear();
    m_source = std::move(rs);
    m_store = m_source ? m_source->cells() : nullptr;
    m_storeCols = 0;
    m_binaryCols.clear();
    m_numberCols.clear();

    int fields = m_cols;
    QStringList names;
    qint64 records = 0;
    if (m_source) {
        // If this loop throws, m_binaryCols ends up shorter than the column count; cellOf and
        // storeBytes check its size for that reason.
        try {
            fields = m_source->fieldCount();
            for (int i = 0; i < fields; ++i) {
                names << m_source->field(i).name;
                m_binaryCols.push_back(isBinaryType(m_source->field(i).type));
                m_numberCols.push_back(dataKindOfCode(m_source->field(i).type) == DataKind::Number);
            }
            records = m_source->state() ? m_source->recordCount() : 0;
        } catch (const DbError &) {
            records = 0;
        }
    }
    resizeCols(fields);
    // Only as many store rows as the result counts records are bound; any records beyond them are
    // copied below as local rows.
    const qint64 stored = m_store ? std::min<qint64>(m_store->rowCount(), records) : 0;
    m_storeCols = m_store ? std::min(m_store->columnCount(), m_cols) : 0;
    m_rowIds.reserve(size_t(fixed) + size_t(records));
    for (qint64 i = 0; i < stored; ++i)
        m_rowIds.push_back(uint32_t(i));
    // Marks how far the store has been bound; appendStoreRows goes on from here.
    m_storeRowsBound = stored;
    // Records the result holds beside its store (added rows).
    for (qint64 i = stored; i < records; ++i) {
        QStringList cells;
        try {
            for (int c = 0; c < fields; ++c)
                cells << m_source->textAt(i, c);
        } catch (const DbError &) {
        }
        m_rowIds.push_back(newLocalRow(std::move(cells)));
    }
    // The field names replace the texts of the first fixed row; without a source that row keeps
    // what it had.
    if (fixed >= 1) {
        if (m_source)
            materialize(0).cells = names;
        // With no records, a hidden local row keeps the rule that fixed rows have a row below
        // them.
        if (rows() == fixed) {
            m_rowIds.push_back(EmptyRow);
            materialize(fixed);
            m_rowHeights[m_rowIds[size_t(fixed)]] = 0;
        }
    }
    m_fixedRows = fixed;
    m_row = m_rowSel = rows() > fixed ? fixed : 0;
    m_col = m_colSel = 0;
    m_topRow = fixed;
    m_leftCol = 0;
    clampCurrent();
    touch();
    touchCurrent();
}

// Adds the rows the store has gained since the last binding: 1000 bound and 1500 now gives 500 new
// ids and returns 500. They go to the end even after a sort. Counting from m_storeRowsBound
// instead of rows() keeps removed records from coming back.
qint64 FlexGrid::appendStoreRows()
{
    if (!m_source || !m_store)
        return 0;
    const qint64 now = m_store->rowCount();
    if (now <= m_storeRowsBound)
        return 0;
    const qint64 added = now - m_storeRowsBound;
    m_rowIds.reserve(m_rowIds.size() + size_t(added));
    for (qint64 i = m_storeRowsBound; i < now; ++i)
        m_rowIds.push_back(uint32_t(i));
    m_storeRowsBound = now;
    touch();
    return added;
}

void FlexGrid::setRedraw(bool on)
{
    m_redraw = on;
    if (!on)
        return;
    // Turning redraw on signals changed even if nothing was held back; currentChanged goes out
    // only if it was.
    m_dirty = false;
    emit changed();
    if (m_currentDirty) {
        m_currentDirty = false;
        emit currentChanged();
    }
}

void FlexGrid::setSort(int order)
{
    if (order != flexSortStringAscending && order != flexSortStringDescending)
        return;
    sortRows(DataKind::Text, order == flexSortStringDescending);
}

// Sorts by the current column. With a single current row, all rows below the fixed ones are
// sorted; with a range of rows, only those: m_row 5 and m_rowSel 3 sort rows 3 to 5.
void FlexGrid::sortRows(DataKind kind, bool descending)
{
    if (m_col < 0 || m_col >= m_cols)
        return;
    int first = m_fixedRows, last = rows() - 1;
    if (m_row != m_rowSel) {
        first = std::max(m_fixedRows, std::min(m_row, m_rowSel));
        last = std::max(m_row, m_rowSel);
    }
    if (last - first < 1)
        return;

    const int c = m_col;
    const size_t n = size_t(last - first + 1);
    gridsort::CellKeys keys(kind, n);
    // A deque leaves earlier elements in place as it grows, so the keys can refer to them.
    std::deque<QByteArray> held; // UTF-8 of cells not in the store, alive while sorting
    const bool fromStore = m_store && c < m_storeCols;
    // Store cells are read in store order (after a sort the rows are a
    // shuffle of it, and reading them in row order would jump about memory):
    // first note each store row's position, then give the keys walking the store.
    constexpr uint32_t NoPosition = UINT32_MAX;
    std::vector<uint32_t> position;
    if (fromStore)
        position.assign(size_t(m_store->rowCount()), NoPosition);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t id = m_rowIds[size_t(first) + i];
        if (id != EmptyRow && !isLocal(id) && (m_overlay.empty() || !m_overlay.count(overlayKey(id, c)))) {
            // If the rows hold ids 7, 2, 5, then position[7] = 0, position[2] = 1 and position[5]
            // = 2; the later walk meets 2, 5, 7 and fills keys 1, 2, 0.
            if (fromStore)
                position[id] = uint32_t(i);
            else
                keys.set(i, {}, false, id);
            continue;
        }
        if (id == EmptyRow) {
            keys.set(i, {}, false, id);
            continue;
        }
        // Local rows and overlay texts are sorted by the text they show and count as not Null.
        held.push_back(cellOf(id, c).toUtf8());
        keys.set(i, held.back(), false, id);
    }
    for (size_t id = 0; id < position.size(); ++id) {
        if (position[id] == NoPosition)
            continue;
        bool null = false;
        const QByteArrayView v = m_store->utf8(qint64(id), c, null);
        keys.set(position[id], v, null, uint32_t(id));
    }
    // No longer needed once the keys are set; freed before the sort to keep the memory peak down.
    position = {};
    std::vector<uint32_t> ids = keys.sortedIds(descending);
    // Only now may the held texts go, as the keys were in use until sortedIds returned.
    held.clear();
    // Only the ids are rearranged; overlay texts and heights follow by id, while the current cell
    // keeps its row number.
    std::copy(ids.begin(), ids.end(), m_rowIds.begin() + first);
    ids = {};
#if defined(__GLIBC__)
    // The keys of a big sort are tens of megabytes; hand them back to the system.
    if (n > 100000)
        malloc_trim(0);
#endif
    touch();
}

// Gives the current cell's place in twips, measured from the left column and the top of the fixed
// rows. A cell scrolled off gets a negative offset: with left column 2, current column 0 and
// columns of 64 pixels, left is -128 pixels, or -1920 twips at 96 dpi. Sums are made in pixels, so
// they match the whole-pixel sizes that colPixels and rowPixels give.
QRect FlexGrid::cellRect() const
{
    int left = 0;
    if (m_col >= m_leftCol)
        for (int c = m_leftCol; c < m_col; ++c)
            left += colPixels(c);
    else
        for (int c = m_col; c < m_leftCol; ++c)
            left -= colPixels(c);
    int top = 0;
    for (int r = 0; r < std::min(m_row, m_fixedRows); ++r)
        top += rowPixels(r);
    // A row below the fixed ones counts from the scrolled top row; a fixed row is placed by the
    // first loop alone.
    if (m_row >= m_fixedRows) {
        if (m_row >= m_topRow)
            for (int r = m_topRow; r < m_row; ++r)
                top += rowPixels(r);
        else
            for (int r = m_row; r < m_topRow; ++r)
                top -= rowPixels(r);
    }
    return QRect(pixelsToTwips(left), pixelsToTwips(top), pixelsToTwips(colPixels(m_col)),
                 pixelsToTwips(rowPixels(m_row)));
}

} // namespace nv

/*
 * Puts three header rows (captions, field names, types) on top of a grid, taken either from the
 * dictionary's entries for a table or from the fields of a script's result. Both ways collect
 * tab-separated row texts in a HeaderTexts, set the column count and end in insertHeaderRows. The
 * remaining functions work on those rows afterwards: autoFitColumns measures only header rows with
 * a height, so its result depends on what applyCaptionMode has hidden.
 */
#include "tableview/Captions.h"

#include "db/ResultSet.h"
#include "dictionary/DictStatements.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "session/Session.h"
#include "settings/ProductProfile.h"
#include "text/Encoding.h"

#include <algorithm>

namespace nv {

namespace {

const QString Tab = QStringLiteral("\t");

/// The three header texts, built column by column: every column's values
/// stand in that column, whatever the columns before it hold (an entry with
/// neither caption nor field name still takes its own column).
struct HeaderTexts {
    QString captions, names, types;
    int columns = 0;

    void append(const QString &caption, const QString &name, const QString &type)
    {
        // Counts columns instead of testing for empty text: an empty first caption followed by "b"
        // must give a tab and then "b", or "b" would slip into the first column.
        if (columns++ > 0) {
            captions += Tab;
            names += Tab;
            types += Tab;
        }
        captions += caption;
        names += name;
        types += type;
    }
};

QString text(const ResultSet &rs, const QString &field)
{
    return rs.value(field).toString(); // Null reads as empty text
}

} // namespace

CaptionSource captionSourceOf(const Session &session)
{
    // The dictionary pointer is borrowed from the session, so the result must not be used after
    // the session is gone.
    return {session.dictionary.get(), fieldDocTableFor(session.productCode())};
}

void insertHeaderRows(FlexGrid &grid, const QString &captions, const QString &names, const QString &types)
{
    // No row is fixed while the three are inserted at the top; existing records move down by
    // three.
    grid.setFixedRows(0);
    grid.addItem(captions, 0);
    grid.addItem(names, 1);
    grid.addItem(types, 2);
    grid.setRowHeight(2, 0);
    // Three rows or fewer means there are no records, and a row that is not fixed has to remain
    // below the header.
    if (grid.rows() <= 3) {
        grid.addItem(QString());
        grid.setRowHeight(3, 0);
    }
    grid.setFixedRows(3);
}

void loadFieldCaptions(const CaptionSource &source, const QString &tableName, FlexGrid &grid)
{
    HeaderTexts h;
    const QString &fieldTable = source.fieldTable;
    if (!tableName.isEmpty() && !fieldTable.isEmpty()) {
        std::shared_ptr<ResultSet> rs =
            dict::openTableFields(dict::openDictionary(source.dictionary), fieldTable, tableName);
        int count = 0;
        for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
            h.append(text(*rs, QStringLiteral("字段中文名")), text(*rs, QStringLiteral("字段名")),
                     text(*rs, QStringLiteral("类型")));
            ++count;
        }
        // A table the dictionary does not list leaves the column count alone instead of setting it
        // to zero.
        if (count > 0)
            grid.setCols(count);
        rs->close();
    }
    // Runs even without a table or entries, so that records start at row 3 in every case.
    insertHeaderRows(grid, h.captions, h.names, h.types);
}

QString captionByFieldName(const CaptionSource &source, const QString &script, const QString &fieldName)
{
    const QString &fieldTable = source.fieldTable;
    if (fieldTable.isEmpty())
        return CaptionUndefined;
    std::shared_ptr<ResultSet> rs =
        dict::openColumnCaptions(dict::openDictionary(source.dictionary), fieldTable, fieldName);
    const QString lowered = script.toLower();
    QString caption = CaptionUndefined;
    for (rs->moveFirst(); !rs->eof(); rs->moveNext()) {
        // A plain substring test: a script on "Orders" also matches an entry for "order", and an
        // entry with an empty table name matches any script. The first match wins, even if its
        // caption is empty.
        if (lowered.contains(text(*rs, QStringLiteral("表名")).toLower())) {
            caption = text(*rs, QStringLiteral("字段中文名"));
            break;
        }
    }
    rs->close();
    return caption;
}

void loadResultCaptions(const CaptionSource &source, const QString &script, const ResultSet &result, FlexGrid &grid)
{
    HeaderTexts h;
    const int fields = result.fieldCount();
    for (int i = 0; i < fields; ++i) {
        const FieldInfo &f = result.field(i);
        // Each field costs one dictionary query when the product has a field table; without one
        // every caption is "未定义".
        h.append(captionByFieldName(source, script, f.name), f.name, QString::number(f.type));
    }
    if (fields > 0)
        grid.setCols(fields);
    insertHeaderRows(grid, h.captions, h.names, h.types);
}

void applyCaptionMode(FlexGrid &grid, const QString &mode)
{
    // Both rows are shown again first, so that changing from one language to the other brings back
    // the hidden row. Any other mode leaves both visible.
    grid.setRowHeight(0, 300);
    grid.setRowHeight(1, 300);
    if (mode == CaptionChinese)
        grid.setRowHeight(1, 0);
    else if (mode == CaptionEnglish)
        grid.setRowHeight(0, 0);
}

void resetColumnWidths(FlexGrid &grid, int width)
{
    if (width != -1 && width <= 0)
        return;
    // The present widths are not looked at, so hidden columns get the new width too.
    for (int c = 0; c < grid.cols(); ++c)
        grid.setColWidth(c, width);
}

void autoFitColumns(FlexGrid &grid, const QFont &font)
{
    for (int c = 0; c < grid.cols(); ++c) {
        const int width = grid.colWidth(c);
        // A width of -1 counts as shown; 0 or any other negative width marks a hidden column,
        // which stays hidden.
        if (width != -1 && width <= 0)
            continue;
        int fitted = 0;
        int drawn = 0; // twips the widest header needs as the view draws it
        for (int r = 0; r < grid.fixedRows(); ++r)
            if (grid.rowHeight(r) > 0) {
                const QString text = grid.textMatrix(r, c);
                fitted = std::max(fitted, displayWidth(text));
                if (!text.isEmpty())
                    drawn = std::max(drawn, FlexGridView::textWidthTwips(font, text));
            }
        // The larger of two measures wins: a display width of 8 gives 8 x 100 + 200 = 1000 twips,
        // but a header that needs 1130 when drawn gets 1130.
        if (fitted > 0)
            grid.setColWidth(c, std::max(fitted * 100 + 200, drawn));
    }
}

} // namespace nv

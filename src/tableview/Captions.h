#pragma once

#include <QString>

class QFont;

namespace nv {

class Connection;
class FlexGrid;
class ResultSet;
class Session;

// The view grid's three header rows (0 Chinese captions, 1 field names,
// 2 type texts of height 0; records from row 3, three fixed rows), the
// caption mode and the column widths fitted to the visible header texts.

inline const QString CaptionChinese = QStringLiteral("中文");
inline const QString CaptionEnglish = QStringLiteral("英文");
inline const QString CaptionBoth = QStringLiteral("中英文");
/// The caption of a result field that the dictionary does not know.
inline const QString CaptionUndefined = QStringLiteral("未定义");

/// Where captions come from: the dictionary connection and the product's
/// field table ("" when the product has none).
struct CaptionSource {
    Connection *dictionary = nullptr;
    QString fieldTable;
};
/// The session's dictionary and the field table of its product.
CaptionSource captionSourceOf(const Session &session);

/// Table mode: the header rows from the dictionary entries of the table, in
/// 序号 order; the column count follows the dictionary when it lists any.
/// \throws DbError when the dictionary query fails
void loadFieldCaptions(const CaptionSource &source, const QString &tableName, FlexGrid &grid);

/// Script mode: the header rows from the fields of the script's result,
/// captions looked up by field name among the tables the script mentions.
/// \throws DbError when a dictionary query fails
void loadResultCaptions(const CaptionSource &source, const QString &script, const ResultSet &result, FlexGrid &grid);

/// The 字段中文名 of the first dictionary entry (by 序号) for the field whose
/// 表名 occurs in the script (case-insensitive substring test); "未定义" when none.
/// \throws DbError when the dictionary query fails
QString captionByFieldName(const CaptionSource &source, const QString &script, const QString &fieldName);

/// Rows 0 and 1 at 300, then row 1 hidden for "中文", row 0 hidden for "英文".
void applyCaptionMode(FlexGrid &grid, const QString &mode);

/// Every column to the width, when it is -1 or positive.
void resetColumnWidths(FlexGrid &grid, int width);

/// Each shown column to its widest visible header text x 100 + 200 twips,
/// or wider where the header text drawn in the font (the grid view's) needs
/// more, padding included; hidden columns and columns without visible header
/// text keep their width.
void autoFitColumns(FlexGrid &grid, const QFont &font);

/// Puts the three header texts above the grid's records and makes them the
/// fixed rows (an empty result gets one hidden row below them).
void insertHeaderRows(FlexGrid &grid, const QString &captions, const QString &names, const QString &types);

} // namespace nv

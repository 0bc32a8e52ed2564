#pragma once

#include <QString>
#include <Qt>

class QShortcut;
class QTableView;
class QWidget;

namespace nv {

class FlexGrid;

/// The text a grid shows as the header of column c: the text of its first
/// visible fixed row (height above 0), without a sort mark "↓"/"↑" at its
/// end. When that text is empty or "未定义" (a script field the dictionary
/// does not know) the next visible fixed row's text is taken, so a view
/// showing both caption rows names every column it can. Empty when no fixed
/// row is visible.
QString visibleHeaderText(const FlexGrid &grid, int c);

/// Whether column c / row r is shown (width or height not 0).
bool isShownColumn(const FlexGrid &grid, int c);
bool isShownRow(const FlexGrid &grid, int r);

/// Tab-separated text of the selected range (current cell to row/column
/// selection, either direction): one line per shown record row of the range,
/// one field per shown column, each line ended by "\n". Rows above the
/// records (fixed rows) are not copied as records. When the range spans
/// every record row (whole columns selected), the header line of
/// visibleHeaderText is put first. A field holding a tab, a line break or
/// starting with a double quote is put in double quotes with its quotes
/// doubled, as spreadsheet programs read pasted text. Null copies as empty.
/// With header, the header line comes first whatever the range.
enum class CopyHeader { WholeColumns, Always };
QString selectionAsTsv(const FlexGrid &grid, CopyHeader header = CopyHeader::WholeColumns);

/// Puts selectionAsTsv on the system clipboard (plain text).
void copySelectionToClipboard(const FlexGrid &grid, CopyHeader header = CopyHeader::WholeColumns);

/// Makes the platform's copy key (Ctrl+C) in view, or in any child of it,
/// copy the selection of grid, and Ctrl+Shift+C copy it under its header
/// line. The shortcuts belong to view; grid must outlive it. Returns the
/// Ctrl+C one.
QShortcut *installGridCopyShortcut(QWidget *view, const FlexGrid &grid);

/// A model's header text of a column for a copy, on one line (models that
/// give none are read by Qt::DisplayRole).
constexpr int HeaderTextRole = Qt::UserRole + 2;

/// Tab-separated text of a table view's selection (the bounding range of
/// what is selected, or the current cell), in the same form as
/// selectionAsTsv: hidden columns left out, each cell's edit text (Null as
/// empty), the header line first when withHeader.
QString tableSelectionAsTsv(const QTableView &view, bool withHeader);

} // namespace nv

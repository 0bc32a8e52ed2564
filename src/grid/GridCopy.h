#pragma once

#include <QString>

class QShortcut;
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
QString selectionAsTsv(const FlexGrid &grid);

/// Puts selectionAsTsv on the system clipboard (plain text).
void copySelectionToClipboard(const FlexGrid &grid);

/// Makes the platform's copy key (Ctrl+C) in view, or in any child of it,
/// copy the selection of grid. The shortcut belongs to view; grid must
/// outlive it.
QShortcut *installGridCopyShortcut(QWidget *view, const FlexGrid &grid);

} // namespace nv

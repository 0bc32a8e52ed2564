#pragma once

#include "dictionary/DictStatements.h"

#include <QString>
#include <vector>

namespace nv {

class FlexGrid;

namespace dict {

/// The numeric value of the leading number of a text, as the category
/// editor reads an ID: "12" 12, "3.5" 3.5, "7a" 7, "-2" -2, "x" 0. Blanks
/// inside the number are skipped; a value too large to hold gives 0.
double leadingNumber(const QString &text);

/// True when a data row above the given row (from row 1) carries the same
/// numeric ID in column 0; false for row 1.
bool isDuplicateId(const FlexGrid &grid, int row, double id);

/// The categories that a save writes, top to bottom: rows whose trimmed
/// name (column 1) is not empty, whose ID (column 0) is greater than 0 and
/// that no row above carries the same ID.
std::vector<CategoryRow> categoryRowsToSave(const FlexGrid &grid);

} // namespace dict
} // namespace nv

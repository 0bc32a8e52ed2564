/*
 * Decides which grid rows are fit to be stored as categories. An ID is the number leadingNumber()
 * finds at the start of the cell, and the range check and the duplicate check both use that
 * number, so "7" and "7a" are the same ID.
 */
#include "dictionary/CategoryRules.h"

#include "grid/FlexGrid.h"

#include <QByteArray>
#include <cmath>
#include <string>

namespace nv::dict {

double leadingNumber(const QString &text)
{
    std::string s;
    const QString t = text.trimmed();
    int i = 0;
    auto skipBlanks = [&] {
        while (i < t.size() && (t[i] == QLatin1Char(' ') || t[i] == QLatin1Char('\t')))
            ++i;
    };
    auto digits = [&] {
        bool any = false;
        for (skipBlanks(); i < t.size() && t[i] >= QLatin1Char('0') && t[i] <= QLatin1Char('9'); skipBlanks()) {
            s += char(t[i].unicode());
            ++i;
            any = true;
        }
        return any;
    };
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        s += char(t[i].unicode());
        ++i;
    }
    bool mantissa = digits();
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        s += '.';
        ++i;
        // digits() has to come first: with the operands swapped, "1.5" would skip the fraction and
        // read as 1.
        mantissa = digits() || mantissa;
    }
    if (!mantissa)
        return 0;
    if (i < t.size() && QStringLiteral("eEdD").contains(t[i])) {
        const std::string before = s;
        const int at = i;
        s += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
            s += char(t[i].unicode());
            ++i;
        }
        // An exponent without digits is dropped: "2e" gives 2, while "2d3" becomes 2e3, or 2000.
        if (!digits()) {
            s = before;
            i = at;
        }
    }
    // Read in the C locale, whatever the user's decimal separator.
    const double v = QByteArray::fromStdString(s).toDouble();
    return std::isfinite(v) ? v : 0;
}

// A row above counts even when it has no name and is itself left out of the save.
bool isDuplicateId(const FlexGrid &grid, int row, double id)
{
    for (int r = 1; r < row; ++r) {
        if (leadingNumber(grid.textMatrix(r, 0)) == id)
            return true;
    }
    return false;
}

// Of the rows "1 A", "1 B" and "x C" just the first is returned: the second repeats ID 1 and the
// third reads as 0. The grid row goes along so that an error can name it.
std::vector<CategoryRow> categoryRowsToSave(const FlexGrid &grid)
{
    std::vector<CategoryRow> rows;
    const int count = grid.rows();
    for (int r = 1; r < count; ++r) {
        const double id = leadingNumber(grid.textMatrix(r, 0));
        const QString name = grid.textMatrix(r, 1).trimmed();
        if (!name.isEmpty() && id > 0 && !isDuplicateId(grid, r, id))
            rows.push_back({id, name, r});
    }
    return rows;
}

} // namespace nv::dict

#pragma once

#include <QString>

namespace nv::bench {

/// Writes a SQLite file with table T of `rows` rows x 12 columns (integers,
/// decimals, dates, ASCII and Chinese text, about 5 % Nulls). Deterministic.
void generateBigTable(const QString &file, int rows);

/// Writes a dictionary file (the four dictionary tables) describing T, with
/// `extraTables` further tables for the picker.
void generateDictionary(const QString &file, int extraTables);

} // namespace nv::bench

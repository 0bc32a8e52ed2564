#pragma once

#include <QString>

namespace nv {

/// 0 (no profile) to 7, derived from a product name.
using ProductCode = int;

ProductCode ClassifyProduct(const QString &name);
/// Sets the profile globals for codes 1 to 7; code 0 changes nothing.
void ApplyProductProfile(const QString &name);

/// The table the table view opens first for a product code ("" for 0).
QString DefaultTableFor(ProductCode code);
/// The dictionary's field table for a product code ("" for 0).
QString FieldDocTableFor(ProductCode code);
/// Whether the login shows the year list for a product code.
bool ProductHasYears(ProductCode code);
/// The account-set database name for a product code: "ufdata_" + id + "_" +
/// year (1, 5, 6, 7), id (2, 3), "uf_ndj_" + id (4), "" for code 0.
QString AccountDatabaseName(ProductCode code, const QString &id, const QString &year);

} // namespace nv

#pragma once

#include <QString>
#include <optional>

namespace nv {

/// 0 (no profile) to 7, derived from a product name.
using ProductCode = int;

ProductCode classifyProduct(const QString &name);
/// What a product's profile fixes: its catalog database, the query that lists
/// its account sets and the dictionary's table and column names.
struct ProductProfile {
    ProductCode code = 0;
    QString catalogDb;
    QString accountListSql;
    QString fieldDocTable;
    QString tableDocTable;
    QString fieldTypeColumn;
    QString fieldCaptionColumn;
    QString fieldNameColumn;
};

/// The profile of a product name for codes 1 to 7; none for code 0.
std::optional<ProductProfile> productProfile(const QString &name);

/// The table the table view opens first for a product code ("" for 0).
QString defaultTableFor(ProductCode code);
/// The dictionary's field table for a product code ("" for 0).
QString fieldDocTableFor(ProductCode code);
/// Whether the login shows the year list for a product code.
bool productHasYears(ProductCode code);
/// The account-set database name for a product code: "ufdata_" + id + "_" +
/// year (1, 5, 6, 7), id (2, 3), "uf_ndj_" + id (4), "" for code 0.
QString accountDatabaseName(ProductCode code, const QString &id, const QString &year);

} // namespace nv

/*
 * Maps a product name to a numeric code and derives from it the catalog database, the account
 * query, the documentation tables and the account database name. The name is tested once in
 * classifyProduct; the other functions work from the code alone. Code 0 means not recognised and
 * gives no profile or an empty string, so a new code has to be entered in each function that
 * should know it.
 */
#include "settings/ProductProfile.h"

#include <QList>

namespace nv {
namespace {

/// The first n characters (code points, not bytes or UTF-16 units).
QString firstChars(const QString &name, qsizetype n)
{
    // Counted in UCS-4, so a character that takes two UTF-16 units is never cut in half.
    const QList<uint> chars = name.toUcs4();
    if (chars.size() <= n)
        return name;
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(chars.constData()), n);
}

/// Whether part occurs in text (exact, case-sensitive; "" occurs everywhere).
bool occursIn(const QString &part, const QString &text)
{
    return text.indexOf(part, 0, Qt::CaseSensitive) >= 0;
}

} // namespace

ProductCode classifyProduct(const QString &name)
{
    // The tests are not exclusive: the last one that matches decides. The name's beginning is
    // looked for inside the literal, not the reverse, so "用友通标准版" is cut to "用友通" and gives 1,
    // while "T3用友通" fails that test as "T3用" and gives 6. A shorter name can match too: "T" fits
    // both T3 and T6 and ends as 7.
    ProductCode code = 0;
    if (occursIn(firstChars(name, 3), QStringLiteral("财务通,用友通,")))
        code = 1;
    if (occursIn(firstChars(name, 6), QStringLiteral("商贸通标准版")))
        code = 2;
    if (occursIn(firstChars(name, 6), QStringLiteral("商贸通服装版")))
        code = 3;
    if (occursIn(firstChars(name, 2), QStringLiteral("U6")))
        code = 5;
    if (occursIn(name, QStringLiteral("商贸通10.0")))
        code = 4;
    if (occursIn(firstChars(name, 2), QStringLiteral("T3")))
        code = 6;
    if (occursIn(firstChars(name, 2), QStringLiteral("T6")))
        code = 7;
    return code;
}

std::optional<ProductProfile> productProfile(const QString &name)
{
    const ProductCode code = classifyProduct(name);
    if (code < 1 || code > 7)
        return std::nullopt;
    ProductProfile p;
    p.code = code;
    switch (code) {
    // Both read the same list and differ in the flgVer filter. The aliases give the columns the
    // same names as in the other queries, so one reader can serve every product.
    case 2:
    case 3:
        p.catalogDb = QStringLiteral("master");
        p.accountListSql =
            code == 2 ? QStringLiteral("SELECT DBName as cAcc_Name,ZTName as cAcc_ID FROM Sub_List where flgVer=1")
                      : QStringLiteral("SELECT DBName as cAcc_Name,ZTName as cAcc_ID FROM Sub_List where flgVer=0");
        break;
    case 4:
        p.catalogDb = QStringLiteral("uf_ndj_sys");
        // Union without ALL drops rows that are equal in both tables.
        p.accountListSql = QStringLiteral("SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Account Union "
                                          "SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Accounts");
        break;
    // Codes 1, 5, 6 and 7 arrive here; 0 was turned away above.
    default:
        p.catalogDb = QStringLiteral("UFSystem");
        p.accountListSql = QStringLiteral("SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Account");
        break;
    }
    p.fieldDocTable = fieldDocTableFor(code);
    p.tableDocTable = QStringLiteral("数据库表文档");
    p.fieldTypeColumn = QStringLiteral("类型");
    p.fieldCaptionColumn = QStringLiteral("字段中文名");
    p.fieldNameColumn = QStringLiteral("字段名");
    return p;
}

QString defaultTableFor(ProductCode code)
{
    switch (code) {
    case 1:
    case 5:
    case 6:
    case 7:
        return QStringLiteral("Accinformation");
    case 2:
    case 3:
        return QStringLiteral("Area");
    case 4:
        return QStringLiteral("Item");
    default:
        return {};
    }
}

QString fieldDocTableFor(ProductCode code)
{
    switch (code) {
    case 1:
    case 5:
    case 6:
    case 7:
        return QStringLiteral("数据库字段文档");
    case 2:
    case 3:
    case 4:
        return QStringLiteral("数据库表字段文档");
    default:
        return {};
    }
}

bool productHasYears(ProductCode code)
{
    return code == 1 || code == 5 || code == 6 || code == 7;
}

QString accountDatabaseName(ProductCode code, const QString &id, const QString &year)
{
    // Code 1 with "001" and "2010" gives "ufdata_001_2010"; code 4 gives "uf_ndj_001" and ignores
    // the year. For 2 and 3 the id is already the database name.
    if (productHasYears(code))
        return QStringLiteral("ufdata_") + id + u'_' + year;
    if (code == 2 || code == 3)
        return id;
    if (code == 4)
        return QStringLiteral("uf_ndj_") + id;
    return {};
}

} // namespace nv

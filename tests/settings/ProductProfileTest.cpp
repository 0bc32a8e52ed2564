/*
 * Pins how a product name becomes a code from 0 to 7, and what is then derived from that code.
 * classifyProduct makes the choice; productProfile builds on it to give the catalog database, the
 * account query and the documentation tables, or nothing for code 0. The remaining helpers take
 * the code itself, so the last test feeds them every code without a name. The tests share no state
 * and open no database.
 */
#include "settings/ProductProfile.h"

#include <gtest/gtest.h>

namespace nv {
namespace {

// A name, or its first few characters, is looked for inside fixed lists, so a fragment matches
// too, and where several tests match the last one decides. "T" occurs in both "T3" and "T6" and
// gives 7, not 6; the empty string occurs in every list and also gives 7. Reordering the tests
// would change these results. Case counts: "t3" gives 0.
TEST(ProductProfileTest, ClassifyProductRunsTheSevenTestsInOrder)
{
    struct Case {
        QString name;
        ProductCode expected;
    } cases[] = {
        {QStringLiteral("用友通"), 1},
        {QStringLiteral("财务通"), 1},
        {QStringLiteral("用友通标准版"), 1},
        {QStringLiteral("用友通10.2"), 1},
        {QStringLiteral("商贸通标准版"), 2},
        {QStringLiteral("商贸通标准版7.2"), 2},
        {QStringLiteral("商贸通服装版"), 3},
        {QStringLiteral("商贸通10.0"), 4},
        {QStringLiteral("商贸通"), 4},
        {QStringLiteral("商贸"), 4},
        {QStringLiteral("商贸通2005-2.1.2"), 0},
        {QStringLiteral("商贸通10.0版"), 0},
        {QStringLiteral("U6"), 5},
        {QStringLiteral("U6 财务"), 5},
        {QStringLiteral("U"), 5},
        {QStringLiteral("T3"), 6},
        {QStringLiteral("T3-用友通标准版"), 6},
        {QStringLiteral("T6"), 7},
        {QStringLiteral("T6企业管理软件"), 7},
        {QStringLiteral("t3"), 0},
        {QStringLiteral("u6"), 0},
        {QStringLiteral("T"), 7},
        {QStringLiteral("6"), 7},
        {QStringLiteral("3"), 6},
        {QStringLiteral("通"), 4}, // occurs in the first test's list and in "商贸通10.0"
        {QStringLiteral(","), 1},
        {QStringLiteral("0"), 4},
        {QString(), 7},
        {QStringLiteral("用友"), 1},
        {QStringLiteral("友通,"), 1},
        {QStringLiteral("财务通用"), 1},
        {QStringLiteral("用友通 T3"), 1},
        {QStringLiteral("ERP-U8"), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(classifyProduct(c.name), c.expected) << c.name.toStdString();
}

// Text after the compared characters changes nothing: six decide between codes 2 and 3, and three
// decide code 1. "用友软件" is therefore looked up as "用友软", which is in no list.
TEST(ProductProfileTest, CharactersAreCountedNotBytes)
{
    // Counted in bytes, the first six would be "商贸" (UTF-8) or "商贸通" (code page 936), which pass
    // tests 2, 3 and 5 and give 4; counted in characters they are "商贸通服装版".
    EXPECT_EQ(classifyProduct(QStringLiteral("商贸通服装版XYZ")), 3);
    EXPECT_EQ(classifyProduct(QStringLiteral("商贸通标准版XYZ")), 2);
    // By bytes the first three would be one character, "用", which occurs in the first test's list.
    EXPECT_EQ(classifyProduct(QStringLiteral("用友软件")), 0);
}

// The parts of a profile that differ between products; the table and column names common to them
// all are checked as constants in the loop.
struct Profile {
    QString catalog, accountSql, fieldDoc;
};

// Every account query names its result columns cAcc_ID and cAcc_Name, but the Sub_List ones return
// the name first, so rows must be read by column name and not by position. Codes 2 and 3 read the
// same table in the same catalog and differ only in the flgVer filter.
TEST(ProductProfileTest, EachCodeGivesItsProfile)
{
    const QString ua = QStringLiteral("SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Account");
    const QString fieldDoc = QStringLiteral("数据库字段文档");
    const QString tableFieldDoc = QStringLiteral("数据库表字段文档");
    struct Case {
        QString name;
        Profile expected;
    } cases[] = {
        {QStringLiteral("用友通"), {QStringLiteral("UFSystem"), ua, fieldDoc}},
        {QStringLiteral("U6"), {QStringLiteral("UFSystem"), ua, fieldDoc}},
        {QStringLiteral("T3"), {QStringLiteral("UFSystem"), ua, fieldDoc}},
        {QStringLiteral("T6"), {QStringLiteral("UFSystem"), ua, fieldDoc}},
        {QStringLiteral("商贸通标准版"),
         {QStringLiteral("master"),
          QStringLiteral("SELECT DBName as cAcc_Name,ZTName as cAcc_ID FROM Sub_List where flgVer=1"), tableFieldDoc}},
        {QStringLiteral("商贸通服装版"),
         {QStringLiteral("master"),
          QStringLiteral("SELECT DBName as cAcc_Name,ZTName as cAcc_ID FROM Sub_List where flgVer=0"), tableFieldDoc}},
        {QStringLiteral("商贸通10.0"),
         {QStringLiteral("uf_ndj_sys"),
          QStringLiteral("SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Account Union SELECT cAcc_ID as "
                         "cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Accounts"),
          tableFieldDoc}},
    };
    for (const auto &c : cases) {
        const auto p = productProfile(c.name);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(p) << c.name.toStdString();
        EXPECT_EQ(p->code, classifyProduct(c.name));
        EXPECT_EQ(p->catalogDb, c.expected.catalog) << c.name.toStdString();
        EXPECT_EQ(p->accountListSql, c.expected.accountSql) << c.name.toStdString();
        EXPECT_EQ(p->fieldDocTable, c.expected.fieldDoc) << c.name.toStdString();
        EXPECT_EQ(p->tableDocTable, QStringLiteral("数据库表文档"));
        EXPECT_EQ(p->fieldTypeColumn, QStringLiteral("类型"));
        EXPECT_EQ(p->fieldCaptionColumn, QStringLiteral("字段中文名"));
        EXPECT_EQ(p->fieldNameColumn, QStringLiteral("字段名"));
        // The field documentation table can be had from the profile or from the code alone, and
        // both ways must agree.
        EXPECT_EQ(fieldDocTableFor(classifyProduct(c.name)), c.expected.fieldDoc);
    }
}

// An unknown product gives an empty result, not a profile with blank fields, so callers have to
// test it before use.
TEST(ProductProfileTest, CodeZeroHasNoProfile)
{
    EXPECT_FALSE(productProfile(QStringLiteral("ERP-U8")));
    EXPECT_FALSE(productProfile(QStringLiteral("商贸通2005-2.1.2")));
}

// The year goes into the database name only for codes that have years: code 1 with "001" and
// "2024" gives "ufdata_001_2024", while code 4 gives "uf_ndj_001" and codes 2 and 3 use the id
// unchanged.
TEST(ProductProfileTest, WhatTheRestDerivesFromTheCode)
{
    struct Case {
        ProductCode code;
        bool years;
        const char *defaultTable;
        QString fieldDoc;
        QString database; // for id "001" and year "2024"
    } cases[] = {
        {0, false, "", QString(), QString()},
        {1, true, "Accinformation", QStringLiteral("数据库字段文档"), QStringLiteral("ufdata_001_2024")},
        {2, false, "Area", QStringLiteral("数据库表字段文档"), QStringLiteral("001")},
        {3, false, "Area", QStringLiteral("数据库表字段文档"), QStringLiteral("001")},
        {4, false, "Item", QStringLiteral("数据库表字段文档"), QStringLiteral("uf_ndj_001")},
        {5, true, "Accinformation", QStringLiteral("数据库字段文档"), QStringLiteral("ufdata_001_2024")},
        {6, true, "Accinformation", QStringLiteral("数据库字段文档"), QStringLiteral("ufdata_001_2024")},
        {7, true, "Accinformation", QStringLiteral("数据库字段文档"), QStringLiteral("ufdata_001_2024")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(productHasYears(c.code), c.years) << c.code;
        // For code 0 the expected text is empty but not null; QString's == treats the two as
        // equal, so either may be returned.
        EXPECT_EQ(defaultTableFor(c.code), QString::fromLatin1(c.defaultTable)) << c.code;
        EXPECT_EQ(fieldDocTableFor(c.code), c.fieldDoc) << c.code;
        EXPECT_EQ(accountDatabaseName(c.code, QStringLiteral("001"), QStringLiteral("2024")), c.database) << c.code;
    }
}

} // namespace
} // namespace nv

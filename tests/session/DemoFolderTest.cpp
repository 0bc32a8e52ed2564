/*
 * Generates a demo installation in a temporary folder and reads it back through the program's own
 * settings, login queries and connections. One small installation is made before the first test
 * and shared by the suite; the test of the full-size data makes its own. The checks run from the
 * settings file to the catalogues, then to the dictionaries, whose descriptions must match the
 * real tables. The test of repeated runs changes the shared folder, so the others must not depend
 * on exact numbers of rows in it.
 */
#include "DemoData.h"
#include "db/Connection.h"
#include "db/ResultSet.h"
#include "session/LoginLogic.h"
#include "session/Notice.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// Holds the shared installation and small helpers that open a database and read one column as
// text.
class DemoInstallation : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Kept behind a pointer because QTemporaryDir removes its folder when destroyed, and that
        // has to happen when the suite ends.
        dir = new QTemporaryDir;
        ASSERT_TRUE(dir->isValid());
        demo::DemoOptions o;
        // Small row counts keep the set-up quick; the structure is what these tests look at.
        o.largeRows = 300;
        o.smallRows = 40;
        // The names of the files written, kept for the comparison with later runs.
        firstRun = demo::generateDemo(dir->path(), o);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Some tests point the program's settings at the demo folder; this takes it back so that the
    // next test starts without it.
    void TearDown() override { setAppFolder(QString()); }

    static QString server() { return demo::demoServerFolder(dir->path()); }
    static std::unique_ptr<Connection> open(const QString &connectionString)
    {
        auto c = std::make_unique<Connection>();
        c->open(connectionString);
        return c;
    }
    // Returns the values of one result column in row order; a query without rows gives an empty
    // list, so callers use front() only where a row is certain.
    static QStringList column(Connection &c, const QString &sql, int col = 0)
    {
        ResultSet rs;
        rs.open(sql, &c);
        QStringList out;
        for (qint64 r = 0; r < rs.recordCount(); ++r)
            out << rs.textAt(r, col);
        return out;
    }

    static QTemporaryDir *dir;
    static QStringList firstRun;
};
QTemporaryDir *DemoInstallation::dir = nullptr;
QStringList DemoInstallation::firstRun;

// The settings hold numbered entries, Name1 to Name7 and Path1 to Path7, and both lists have to
// agree in length and order for a product line to find its dictionary.
TEST_F(DemoInstallation, SettingsListEveryProductLineWithItsDictionary)
{
    setAppFolder(dir->path());
    EXPECT_EQ(readSetting(QStringLiteral("ServerName"), QStringLiteral("SERVER"), {}), server());
    EXPECT_EQ(settingCount(readSetting(QStringLiteral("Count"), QStringLiteral("Count"), {})), 7);
    QStringList names, paths;
    for (int i = 1; i <= 7; ++i) {
        names << readSetting(QStringLiteral("SoftNames"), QStringLiteral("Name%1").arg(i), {});
        paths << readSetting(QStringLiteral("MdbPath"), QStringLiteral("Path%1").arg(i), {});
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("用友通"), QStringLiteral("T3"), QStringLiteral("T6"),
                                  QStringLiteral("U6"), QStringLiteral("商贸通标准版"), QStringLiteral("商贸通服装版"),
                                  QStringLiteral("商贸通10.0")}));
    EXPECT_EQ(paths, demo::demoDictionaries());
    // The paths in the settings are relative to the installation folder, so they are resolved
    // against it before the file is looked for.
    for (const QString &p : paths)
        EXPECT_TRUE(QFileInfo(QDir(dir->path()).filePath(p)).isFile()) << p.toStdString();
    EXPECT_EQ(readNotice(QStringLiteral("说明"), QStringLiteral("作者"), {},
                         QDir(dir->path()).filePath(QStringLiteral("Readme.txt"))),
              notice_defaults::Author);
    // The author compared above equals a built-in constant, so the file itself is also searched
    // for its section name.
    EXPECT_TRUE(fileContainsText(QDir(dir->path()).filePath(QStringLiteral("Readme.txt")), QStringLiteral("说明")));
}

// Runs the account and year queries against the three catalogues, each of which stores its account
// sets in its own way.
TEST_F(DemoInstallation, CataloguesListAccountSetsAndYears)
{
    auto uf = open(login::catalogConnectionString(server(), QStringLiteral("sa"), {}, QStringLiteral("UFSystem")));
    EXPECT_EQ(column(*uf, QStringLiteral("SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Account")).size(),
              3);
    EXPECT_EQ(column(*uf, login::yearQuery(QStringLiteral("001"))),
              (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
    // Account set 003 is listed but has no years; such a set must give an empty list and not an
    // error.
    EXPECT_TRUE(column(*uf, login::yearQuery(QStringLiteral("003"))).isEmpty());
    EXPECT_EQ(column(*uf, QStringLiteral("select count(*) from UA_Period where iYear=9999")).front().toInt(), 36);

    auto master = open(login::catalogConnectionString(server(), QStringLiteral("sa"), {}, QStringLiteral("master")));
    // Column 1 is read, which is ZTName under the alias cAcc_ID. flgVer separates the two editions
    // within one table: 1 gives two sets, 0 gives one.
    EXPECT_EQ(
        column(*master, QStringLiteral("SELECT DBName as cAcc_Name,ZTName as cAcc_ID FROM Sub_List where flgVer=1"), 1),
        (QStringList{QStringLiteral("smt_demo_01"), QStringLiteral("smt_demo_02")}));
    EXPECT_EQ(
        column(*master, QStringLiteral("SELECT DBName as cAcc_Name,ZTName as cAcc_ID FROM Sub_List where flgVer=0"), 1),
        QStringList{QStringLiteral("smtfz_demo_01")});
    auto ndj = open(login::catalogConnectionString(server(), QStringLiteral("sa"), {}, QStringLiteral("uf_ndj_sys")));
    // Union merges both account tables and drops equal rows, so a set found in both would appear
    // once.
    EXPECT_EQ(column(*ndj, QStringLiteral("SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Account Union "
                                          "SELECT cAcc_ID as cAcc_ID,cAcc_Name as cAcc_Name FROM UA_Accounts")),
              (QStringList{QStringLiteral("001"), QStringLiteral("002")}));
}

// For each dictionary, the described field names are compared with the columns of the real table,
// and the deliberate odd cases among the categories are confirmed.
TEST_F(DemoInstallation, EveryDictionaryDescribesItsTablesColumnForColumn)
{
    struct Line {
        const char *dictionary;
        const char *fieldTable;
        const char *database;
        const char *defaultTable;
    };
    // The name of the field table differs between dictionaries, 数据库字段文档 or 数据库表字段文档, so it is part
    // of the list.
    for (const Line &l : {Line{"Dict_UFT.sqlite", "数据库字段文档", "ufdata_001_2024", "Accinformation"},
                          Line{"Dict_T6.sqlite", "数据库字段文档", "ufdata_002_2024", "Accinformation"},
                          Line{"Dict_SMT.sqlite", "数据库表字段文档", "smt_demo_01", "Area"},
                          Line{"Dict_SMTFZ.sqlite", "数据库表字段文档", "smtfz_demo_01", "Area"},
                          Line{"Dict_SMT10.sqlite", "数据库表字段文档", "uf_ndj_002", "Item"}}) {
        // Adds the dictionary's name to each failure inside the loop, which would otherwise look
        // the same for all five.
        SCOPED_TRACE(l.dictionary);
        auto dict = open(login::dictionaryConnectionString(dir->path(), QString::fromUtf8(l.dictionary)));
        auto data =
            open(login::accountConnectionString(server(), QString::fromUtf8(l.database), QStringLiteral("sa"), {}));
        auto catalog =
            open(login::catalogConnectionString(server(), QStringLiteral("sa"), {}, QStringLiteral("UFSystem")));
        const QString fieldTable = QString::fromUtf8(l.fieldTable);
        EXPECT_EQ(column(*dict, QStringLiteral("select Type from [数据表分类] order by ID")),
                  (QStringList{QStringLiteral("基础档案"), QStringLiteral("总账"), QStringLiteral("业务单据"),
                               QStringLiteral("系统设置"), QStringLiteral("报表")}));
        const QStringList tables = column(*dict, QStringLiteral("select 表名 from [数据库表文档] order by 表名"));
        EXPECT_TRUE(tables.contains(QString::fromUtf8(l.defaultTable)));
        // An uncategorised table, one under an unknown category, and a category without tables.
        EXPECT_FALSE(column(*dict, QStringLiteral("select 表名 from [数据库表文档] where 类型 is null")).isEmpty());
        EXPECT_FALSE(
            column(*dict,
                   QStringLiteral("select 表名 from [数据库表文档] where 类型 not in (select ID from [数据表分类])"))
                .isEmpty());
        EXPECT_TRUE(column(*dict, QStringLiteral("select 表名 from [数据库表文档] where 类型=5")).isEmpty());
        for (const QString &t : tables) {
            const QString db =
                column(*dict, QStringLiteral("select 数据库 from [数据库表文档] where 表名='%1'").arg(t)).front();
            // The dictionary names each table's database. Two names, Ufsys and UFSystem, lead to
            // the shared catalog; other tables are looked for in the account set.
            Connection &conn = (db == u"Ufsys" || db == u"UFSystem") ? *catalog : *data;
            const QStringList described = column(
                *dict, QStringLiteral("select 字段名 from [%1] where 表名='%2' order by 序号").arg(fieldTable, t));
            const QStringList captions = column(
                *dict, QStringLiteral("select 字段中文名 from [%1] where 表名='%2' order by 序号").arg(fieldTable, t));
            ResultSet rs;
            // The condition 1=1 holds for each row, so the same result serves for the column names
            // and for the row count.
            rs.open(QStringLiteral("select * from %1 where 1=1").arg(t), &conn);
            QStringList actual;
            for (int i = 0; i < rs.fieldCount(); ++i)
                actual << rs.field(i).name;
            // Lists are equal only with the same names in the same order, so a missing, extra or
            // misplaced field fails. 序号 in the query fixes the described order.
            EXPECT_EQ(described, actual) << t.toStdString();
            for (const QString &c : captions)
                EXPECT_FALSE(c.isEmpty()) << t.toStdString();
            EXPECT_GT(rs.recordCount(), 0) << t.toStdString();
        }
    }
}

TEST_F(DemoInstallation, DataHasNullsDatesChineseTextAndALargeTable)
{
    QTemporaryDir full;
    // The shared installation was cut to 300 rows, so the size check needs a folder generated with
    // the default options.
    demo::generateDemo(full.path()); // the full demo, large table included
    auto data = open(login::accountConnectionString(demo::demoServerFolder(full.path()),
                                                    QStringLiteral("ufdata_001_2024"), QStringLiteral("sa"), {}));
    EXPECT_GE(column(*data, QStringLiteral("select count(*) from GL_accvouch")).front().toLongLong(), 100000);
    // No row may have both md and mc filled.
    EXPECT_EQ(
        column(*data, QStringLiteral("select count(*) from GL_accvouch where md <> 0 and mc <> 0")).front().toInt(), 0);
    EXPECT_GT(column(*data, QStringLiteral("select count(*) from Customer where cCusAddress is null")).front().toInt(),
              0);
    // Each underscore stands for exactly one character, so 2024-01-31 fits the pattern. A null
    // date is not counted, because not like gives null for it.
    EXPECT_EQ(column(*data, QStringLiteral("select count(*) from Customer where dCusDevDate not like '____-__-__'"))
                  .front()
                  .toInt(),
              0);
    EXPECT_EQ(column(*data, QStringLiteral("select cValue from Accinformation where cID='cUnitName'")),
              QStringList{QStringLiteral("诺凡示范贸易有限公司")});
}

// A run without fresh fills in what is missing and touches nothing else; a run with fresh writes
// everything again, the user's settings included.
TEST_F(DemoInstallation, SecondRunKeepsWhatIsThereAndFreshRewrites)
{
    EXPECT_TRUE(firstRun.contains(QStringLiteral("Server.INI")));
    EXPECT_TRUE(firstRun.contains(QStringLiteral("ufdata_001_2024.sqlite")));
    const QString ini = QDir(dir->path()).filePath(QStringLiteral("Server.INI"));
    setAppFolder(dir->path());
    writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QStringLiteral("T3")); // a user's later choice
    // The list of written files is empty although the default options ask for more rows than the
    // first run: existing files are not compared with the options.
    EXPECT_TRUE(demo::generateDemo(dir->path()).isEmpty());
    EXPECT_EQ(readSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), {}), QStringLiteral("T3"));

    QFile::remove(QDir(server()).filePath(QStringLiteral("master.sqlite")));
    // Exactly the deleted file is made again.
    EXPECT_EQ(demo::generateDemo(dir->path()), QStringList{QStringLiteral("master.sqlite")});

    demo::DemoOptions o;
    o.fresh = true;
    o.largeRows = o.smallRows = 5;
    const QStringList again = demo::generateDemo(dir->path(), o);
    // As many files as in the first run, so fresh left none out.
    EXPECT_EQ(again.size(), firstRun.size());
    // The choice T3 written above is gone and the generated value is back.
    EXPECT_EQ(readSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), {}), QStringLiteral("用友通"));
    // entryList() looks at the installation folder alone, not at its subfolders.
    EXPECT_TRUE(QDir(dir->path()).entryList({QStringLiteral("*.part")}).isEmpty());
}

} // namespace

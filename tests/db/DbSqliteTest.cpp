/*
 * Runs the Connection and ResultSet classes against SQLite files in a temporary folder that plays
 * the server, each database being a file there. The tests follow a result from opening and walking
 * its rows through setValue and update, then look at the table with a separate query to see what
 * was really written. Much of the care goes to how an update finds its row again: by key, by the
 * original values, or not at all when another connection has changed it. Edits are pending until
 * update succeeds or cancelUpdate drops them.
 */
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

using namespace nv;
using nv::test::embeddedString;
using nv::test::makeSqliteFile;

namespace {

// Builds a fresh database for each test: Customer has a primary key, Note has none and holds the
// row ('a', 1) twice. Counts in the tests depend on these three rows in each table.
class DbSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The file must exist before the open below, because opening a missing database is an
        // error and does not create one.
        makeSqliteFile(dir.filePath("ufdata_001_2024.sqlite"),
                       {"create table Customer (cCusCode nvarchar(20) primary key, cCusName nvarchar(98), "
                        "iCredit int, fRate float, dDate datetime, cMemo text)",
                        "insert into Customer values ('001', '北京用友', 100, 0.5, '2024-01-05 10:30:00', '')",
                        "insert into Customer values ('002', '上海商贸', null, 1.25, null, null)",
                        "insert into Customer values ('003', 'O''Brien', 7, 2, '2023-12-31 00:00:00', '备注')",
                        "create table Note (cText nvarchar(50), iNum int)", "insert into Note values ('a', 1)",
                        "insert into Note values ('a', 1)", "insert into Note values ('b', null)"});
        conn.open(embeddedString(dir.path(), "ufdata_001_2024"));
    }

    // Takes a whole select, not just a condition, and returns the first column of its first row.
    // It therefore also serves to read a single value, and needs a selection that gives at least
    // one row.
    int countWhere(const QString &sql)
    {
        ResultSet rs;
        rs.open(sql, &conn);
        return rs.value(0).toInt();
    }

    // Members are destroyed in reverse order, so the connection object goes before the folder is
    // deleted. Keep dir declared first.
    QTemporaryDir dir;
    Connection conn;
};

TEST_F(DbSqlite, OpensTheFolderServerAndWalksRows)
{
    EXPECT_EQ(conn.state(), 1);
    EXPECT_EQ(conn.backend(), Backend::Sqlite);
    EXPECT_FALSE(conn.isReadOnly());
    ResultSet rs;
    rs.open("select * from Customer order by cCusCode", &conn, ResultMode::Editable);
    EXPECT_EQ(rs.state(), 1);
    EXPECT_EQ(rs.recordCount(), 3);
    ASSERT_EQ(rs.fieldCount(), 6);
    EXPECT_EQ(rs.field(1).name, "cCusName");
    EXPECT_EQ(rs.fieldIndex("CCUSNAME"), 1);
    // Looking up an unknown name gives -1, while reading a value by an unknown name, further down,
    // throws.
    EXPECT_EQ(rs.fieldIndex("nope"), -1);
    QStringList names;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        names << rs.value("ccusname").toString();
    EXPECT_EQ(names, QStringList({"北京用友", "上海商贸", "O'Brien"}));
    // The loop has left the result past its last row: moving further or reading a value there is
    // an error, not a silent Null. moveFirst brings it back to a row.
    EXPECT_THROW(rs.moveNext(), DbError);
    EXPECT_THROW(rs.value(0), DbError);
    rs.moveFirst();
    EXPECT_EQ(rs.value("iCredit"), QVariant(100));
    EXPECT_DOUBLE_EQ(rs.value("fRate").toDouble(), 0.5);
    EXPECT_EQ(rs.value("dDate").toDateTime(), QDateTime(QDate(2024, 1, 5), QTime(10, 30)));
    EXPECT_THROW(rs.value("missing"), DbError);
    rs.close();
    EXPECT_EQ(rs.state(), 0);
}

TEST_F(DbSqlite, NullIsNotEmptyText)
{
    ResultSet rs;
    rs.open("select cCusCode, iCredit, cMemo from Customer order by cCusCode", &conn);
    // Row 1: cMemo is '' ; row 2: iCredit and cMemo are Null.
    EXPECT_FALSE(rs.value("cMemo").isNull());
    EXPECT_TRUE(rs.value("cMemo").isValid());
    EXPECT_EQ(rs.value("cMemo").toString(), "");
    // Row and column count from 0 and do not depend on the current row: this is cMemo of customer
    // 001.
    EXPECT_FALSE(rs.isNullAt(0, 2));
    rs.moveNext();
    EXPECT_TRUE(rs.value("iCredit").isNull());
    EXPECT_TRUE(rs.value("cMemo").isNull());
    EXPECT_TRUE(rs.isNullAt(1, 2));
    // As text a Null reads just like an empty value, so only isNullAt tells them apart.
    EXPECT_EQ(rs.textAt(1, 2), "");
    // Reads row 2 while the result stands on row 1.
    EXPECT_EQ(rs.cells()->text(2, 2), "备注");
}

TEST_F(DbSqlite, TextReadsExactlyWhateverEncodingTheFileHolds)
{
    // A file keeps its text as UTF-8 unless it was made through SQLite's
    // UTF-16 interface; the reader takes UTF-8 text as it stands in the file.
    const QString texts[] = {QStringLiteral("北京用友"), QString::fromUtf8("\xF0\xA0\x80\x80 非 BMP 𪚥"),
                             QStringLiteral("O'Brien"), QString()};
    for (const char *encoding : {"UTF-8", "UTF-16le", "UTF-16be"}) {
        SCOPED_TRACE(encoding);
        // The dash is taken out for the file name: UTF-16le gives enc_UTF16le.
        const QString name = QStringLiteral("enc_%1").arg(QString::fromLatin1(encoding).remove(u'-'));
        makeSqliteFile(dir.filePath(name + QStringLiteral(".sqlite")),
                       {QStringLiteral("pragma encoding = '%1'").arg(QLatin1String(encoding)),
                        "create table T (id int primary key, cText nvarchar(50), cEmpty text)",
                        "insert into T values (1, '北京用友', '')",
                        QStringLiteral("insert into T values (2, '%1', null)").arg(texts[1]),
                        "insert into T values (3, 'O''Brien', '')", "insert into T values (4, null, '')"});
        Connection c;
        c.open(embeddedString(dir.path(), name));
        // Makes sure the file really has the encoding under test; otherwise all three rounds might
        // read UTF-8 and prove nothing.
        ResultSet check;
        check.open("pragma encoding", &c);
        EXPECT_EQ(check.value(0).toString(), QString::fromLatin1(encoding));
        ResultSet rs;
        rs.open("select cText, cEmpty from T order by id", &c, ResultMode::Editable);
        ASSERT_EQ(rs.recordCount(), 4);
        for (int row = 0; row < 4; ++row) {
            // A null QString equals an empty one, so this comparison cannot show that row 3 is
            // Null; the isNullAt checks do that.
            EXPECT_EQ(rs.cells()->text(row, 0), texts[row]) << row;
            EXPECT_EQ(rs.isNullAt(row, 0), row == 3) << row;
            EXPECT_EQ(rs.isNullAt(row, 1), row == 1) << row;
            EXPECT_EQ(rs.cells()->text(row, 1), QString()) << row;
        }
    }
}

TEST_F(DbSqlite, MissingDatabaseFailsAndCreatesNothing)
{
    Connection c;
    try {
        c.open(embeddedString(dir.path(), "ufdata_999_2024"));
        FAIL() << "opened a missing database";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("database does not exist")) << e.description().toStdString();
        EXPECT_FALSE(e.description().contains("secret"));
    }
    // SQLite by default creates a file that it is asked to open, so a mistyped name could leave an
    // empty database behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("ufdata_999_2024.sqlite")));
    EXPECT_EQ(c.state(), 0);
    // A database name cannot reach outside the folder.
    EXPECT_THROW(c.open(embeddedString(dir.path(), "../ufdata_001_2024")), DbError);
}

TEST_F(DbSqlite, ConnectionNamesAreUniqueAndRemovedOnClose)
{
    Connection other;
    other.open(embeddedString(dir.path(), "ufdata_001_2024"));
    QString a, b;
    // The lambdas write to a and b by reference, and both are read right afterwards: this relies
    // on call returning only when the lambda has run.
    conn.call([&] { a = conn.database().connectionName(); });
    other.call([&] { b = other.database().connectionName(); });
    EXPECT_NE(a, b);
    EXPECT_TRUE(QSqlDatabase::contains(b));
    other.close();
    EXPECT_FALSE(QSqlDatabase::contains(b));
    EXPECT_EQ(other.state(), 0);
    // Closing one connection must not take the other's registry entry with it, though both use the
    // same file.
    EXPECT_TRUE(QSqlDatabase::contains(a));
}

TEST_F(DbSqlite, TypeCodesFollowDeclaredTypes)
{
    makeSqliteFile(dir.filePath("types.sqlite"),
                   {"create table T (a int, b smallint, c tinyint, d bigint, e bit, f float, g real, h money, "
                    "i decimal(18,2), j datetime, k smalldatetime, l char(10), m nchar(4), n varchar(30), "
                    "o nvarchar(30), p text, q ntext, r image, s uniqueidentifier, t integer)"});
    Connection c;
    c.open(embeddedString(dir.path(), "types"));
    ResultSet rs;
    rs.open("select *, 1 + 1 as calc, 'x' as lit from T", &c);
    // One code for each selected column, in order. The last two belong to calc and lit: an
    // expression has no declared type, so even 1 + 1 gets adVarWChar.
    const std::vector<int> expected{adInteger, adSmallInt, adTinyInt,  adBigInt,      adBoolean,      adDouble,
                                    adSingle,  adCurrency, adNumeric,  adDBTimeStamp, adDBTimeStamp,  adChar,
                                    adWChar,   adVarChar,  adVarWChar, adLongVarChar, adLongVarWChar, adLongVarBinary,
                                    adGUID,    adInteger,  adVarWChar, adVarWChar};
    // Must stop the test on a mismatch, since the loop indexes expected by field number.
    ASSERT_EQ(rs.fieldCount(), int(expected.size()));
    for (int i = 0; i < rs.fieldCount(); ++i)
        EXPECT_EQ(rs.field(i).type, expected[size_t(i)]) << rs.field(i).name.toStdString();
    // The table is empty: field types have to come from the declarations, not from the values of a
    // first row.
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_TRUE(rs.eof());
}

TEST_F(DbSqlite, UpdateByPrimaryKeyWritesOneRow)
{
    ResultSet rs;
    rs.open("select * from Customer where 1=1 order by cCusCode", &conn, ResultMode::Editable);
    ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
    EXPECT_TRUE(rs.field(0).primaryKey);
    EXPECT_FALSE(rs.field(1).primaryKey);
    EXPECT_EQ(rs.field(1).baseTable, "Customer");
    rs.moveNext();
    // Must be stored as text: the count of 3 below shows that the table is still there.
    rs.setValue("cCusName", "上海商贸'; drop table Customer; --");
    // Text for an int column: it is converted and reads back as the number 250.
    rs.setValue("iCredit", "250");
    EXPECT_TRUE(rs.hasPendingChanges());
    rs.update();
    EXPECT_FALSE(rs.hasPendingChanges());
    EXPECT_EQ(rs.value("cCusName").toString(), "上海商贸'; drop table Customer; --");
    EXPECT_EQ(rs.valueAt(1, 2).toInt(), 250);
    EXPECT_EQ(countWhere("select count(*) from Customer where iCredit = 250 and cCusCode = '002'"), 1);
    EXPECT_EQ(countWhere("select count(*) from Customer"), 3);
    // A second change of the same row is located by the values just written.
    rs.setValue("iCredit", QVariant());
    rs.update();
    EXPECT_EQ(countWhere("select count(*) from Customer where iCredit is null"), 1);
}

TEST_F(DbSqlite, UpdateWithoutKeyIsLocatedByAllOriginalValues)
{
    ResultSet rs;
    rs.open("select * from Note order by cText", &conn, ResultMode::Editable);
    ASSERT_TRUE(rs.isUpdatable());
    rs.move(2); // ('b', Null): Null is located with IS NULL
    rs.setValue("iNum", 5);
    rs.update();
    EXPECT_EQ(countWhere("select count(*) from Note where cText = 'b' and iNum = 5"), 1);
    // Two identical rows: the write would change both, so it is refused and undone.
    rs.moveFirst();
    rs.setValue("cText", "c");
    try {
        rs.update();
        FAIL() << "changed two rows";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), "未能保存：数据表没有主键，表中另有 1 行与这一行的值完全相同，无法只修改这一行。"
                                   "修改仍保留在表格中。");
    }
    // Both rows still hold 'a': the refused write was undone in the table, while the edit itself
    // stays pending in the result.
    EXPECT_EQ(countWhere("select count(*) from Note where cText = 'a'"), 2);
    EXPECT_TRUE(rs.hasPendingChanges());
    EXPECT_EQ(rs.value("cText").toString(), "c");
}

TEST_F(DbSqlite, InexactDoublesLocateTheirRow)
{
    // Without a key an update finds its row by all original values, so the float in a must match
    // to the last bit.
    conn.execute("create table M (a float, b nvarchar(10))");
    // 0.1 + 0.2 is 0.30000000000000004 as a double. Cut to 15 digits it would be 0.3, a different
    // number, and the update would find no row.
    conn.execute("insert into M values (0.1 + 0.2, 'x'), (1e300, 'y'), (2.0, 'z')");
    ResultSet rs;
    rs.open("select * from M", &conn, ResultMode::Editable);
    EXPECT_EQ(rs.textAt(0, 0), "0.30000000000000004");
    // A whole number in a float column shows no decimal part.
    EXPECT_EQ(rs.textAt(2, 0), "2");
    for (qint64 r = 0; r < 3; ++r) {
        rs.move(r);
        rs.setValue("b", "changed");
        EXPECT_NO_THROW(rs.update()) << r;
    }
    EXPECT_EQ(countWhere("select count(*) from M where b = 'changed'"), 3);
}

TEST_F(DbSqlite, DatesKeepTheirStoredForm)
{
    conn.execute("create table D (d datetime, n nvarchar(10))");
    // The second date is stored without a time. Rewritten as 2024-01-06 00:00:00 it would no
    // longer equal the stored text, and the update of that row would find nothing.
    conn.execute("insert into D values ('2024-01-05 10:30:00', 'x'), ('2024-01-06', 'y')");
    ResultSet rs;
    rs.open("select * from D", &conn, ResultMode::Editable);
    rs.setValue("n", "changed"); // located by the date as stored
    rs.update();
    rs.moveNext();
    rs.setValue("n", "changed");
    rs.update();
    EXPECT_EQ(countWhere("select count(*) from D where n = 'changed'"), 2);
    rs.moveFirst();
    // Written with a space between date and time and without fractions, the form the first stored
    // row has; SQLite compares these as text, so another form would not be found.
    rs.setValue("d", QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
    rs.update();
    EXPECT_EQ(countWhere("select count(*) from D where d = '2025-02-03 04:05:06'"), 1);
    EXPECT_EQ(rs.value("d").toDateTime(), QDateTime(QDate(2025, 2, 3), QTime(4, 5, 6)));
    rs.setValue("d", "2026-07-08 09:10:11");
    rs.update();
    EXPECT_EQ(countWhere("select count(*) from D where d = '2026-07-08 09:10:11'"), 1);
}

TEST_F(DbSqlite, ConflictWithAnotherConnectionKeepsTheEdit)
{
    ResultSet rs;
    rs.open("select * from Customer order by cCusCode", &conn, ResultMode::Editable);
    Connection other;
    other.open(embeddedString(dir.path(), "ufdata_001_2024"));
    // Both changes are made after rs has read its rows, so rs holds outdated originals for 001 and
    // 003, while 002 is untouched.
    EXPECT_EQ(other.execute("update Customer set cCusName = '别人改的' where cCusCode = '001'"), 1);
    EXPECT_EQ(other.execute("delete from Customer where cCusCode = '003'"), 1);

    rs.setValue("cCusName", "我的修改");
    EXPECT_THROW(rs.update(), DbError);
    EXPECT_TRUE(rs.hasPendingChanges());
    EXPECT_EQ(rs.value("cCusName").toString(), "我的修改");
    EXPECT_EQ(countWhere("select count(*) from Customer where cCusName = '别人改的'"), 1);
    rs.cancelUpdate();
    // Cancelling goes back to the value rs read at first; it does not fetch the other user's text.
    EXPECT_EQ(rs.value("cCusName").toString(), "北京用友");

    // Index 2 is customer 003, which the other connection has deleted. A removed row gives the
    // same kind of refusal as a changed one.
    rs.move(2);
    rs.setValue("iCredit", 1);
    try {
        rs.update();
        FAIL() << "wrote a removed row";
    } catch (const DbError &e) {
        EXPECT_EQ(e.description(), "该行已被其他用户修改或删除，未能保存。");
    }
    // A row that nobody else touched is still written.
    rs.cancelUpdate();
    // Two refused updates must not leave the result or its connection unable to write.
    rs.move(1);
    rs.setValue("iCredit", 9);
    rs.update();
    EXPECT_EQ(countWhere("select iCredit from Customer where cCusCode = '002'"), 9);
}

TEST_F(DbSqlite, NonRowStatementRunsOnceAndCountsRows)
{
    ResultSet rs;
    rs.open("insert into Note values ('z', 26)", &conn);
    EXPECT_EQ(rs.state(), 1);
    EXPECT_EQ(rs.fieldCount(), 0);
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(rs.recordCount(), 0);
    EXPECT_EQ(rs.rowsAffected(), 1);
    EXPECT_FALSE(rs.isUpdatable());
    EXPECT_EQ(countWhere("select count(*) from Note where cText = 'z'"), 1);
    // The same result is opened again without a close; the affected count is that of the new
    // statement, the two rows with 'a'.
    rs.open("update Note set iNum = 0 where cText = 'a'", &conn);
    EXPECT_EQ(rs.rowsAffected(), 2);
    // Matching no row is a count of 0, not an error.
    EXPECT_EQ(conn.execute("delete from Note where cText = 'nobody'"), 0);
    // A script: the statements run in order, the rows are the selection's.
    rs.openScript("insert into Note values ('y', 1); select count(*) from Note", &conn);
    // Three rows from the fixture, 'z' from above and 'y' from this script make 5.
    EXPECT_EQ(rs.value(0).toInt(), 5);
    // The dictionary's Jet form of a delete.
    EXPECT_EQ(conn.execute("Delete * from Note"), 5);
}

TEST_F(DbSqlite, JoinsAndComputedColumnsAreNotUpdatable)
{
    // Without a mode a result is opened read only.
    const struct {
        const char *sql;
        // Left empty, open is called without a mode, which tests the default argument itself.
        std::optional<ResultMode> mode;
    } cases[] = {
        {"select c.cCusCode, n.cText from Customer c, Note n", ResultMode::Editable},
        {"select cCusCode, iCredit * 2 from Customer", ResultMode::Editable},
        {"select count(*) from Customer", ResultMode::Editable},
        {"select * from Customer", ResultMode::ReadOnly},
        {"select * from Customer", std::nullopt},
    };
    for (const auto &c : cases) {
        ResultSet rs;
        c.mode ? rs.open(c.sql, &conn, *c.mode) : rs.open(c.sql, &conn);
        EXPECT_FALSE(rs.isUpdatable()) << c.sql;
        EXPECT_FALSE(rs.notUpdatableReason().isEmpty()) << c.sql;
        try {
            // The refusal comes at setValue, before anything is pending, with the same text that
            // notUpdatableReason gives.
            rs.setValue(0, "x");
            ADD_FAILURE() << "edited " << c.sql;
        } catch (const DbError &e) {
            EXPECT_EQ(e.description(), rs.notUpdatableReason());
        }
    }
}

TEST_F(DbSqlite, AddNewInsertsARow)
{
    ResultSet rs;
    // The condition is never true: the result has fields but no rows, which is enough for adding
    // new ones.
    rs.open("select * from Note where 1=0", &conn, ResultMode::Editable);
    ASSERT_TRUE(rs.isUpdatable());
    EXPECT_EQ(rs.fieldCount(), 2);
    rs.addNew();
    // addNew makes the new row the current one, so the result is no longer at its end.
    EXPECT_FALSE(rs.eof());
    rs.setValue("cText", "新行");
    rs.setValue("iNum", 42);
    rs.update();
    rs.addNew();
    rs.setValue("cText", "第二行");
    rs.update();
    EXPECT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.value("cText").toString(), "第二行");
    // iNum was not set on the second row; it must be Null and not carry over the 42 of the row
    // before.
    EXPECT_TRUE(rs.value("iNum").isNull());
    EXPECT_EQ(countWhere("select count(*) from Note where cText = '新行' and iNum = 42"), 1);
    EXPECT_EQ(countWhere("select count(*) from Note where cText = '第二行' and iNum is null"), 1);
}

TEST_F(DbSqlite, ErrorsCarryTheDriverText)
{
    ResultSet rs;
    try {
        rs.open("select * from NoSuchTable", &conn);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("no such table: NoSuchTable")) << e.description().toStdString();
    }
    // A failed open leaves the result closed, not half open.
    EXPECT_EQ(rs.state(), 0);
    // The key '001' is taken, so the database refuses the row.
    EXPECT_THROW(conn.execute("insert into Customer values ('001', 'dup', 1, 1, null, null)"), DbError);
    conn.close();
    EXPECT_THROW(rs.open("select 1", &conn), DbError);
}

TEST_F(DbSqlite, JetStringOpensASqliteDictionary)
{
    // The name ends in .mdb but the content is SQLite, and the connection below opens it writable:
    // the extension alone must not make a dictionary read-only.
    makeSqliteFile(dir.filePath("Dict.mdb"), {"create table [数据表分类] (ID int, Type nvarchar(50))",
                                              "insert into [数据表分类] values (1, '基础档案')"});
    Connection c;
    // The Windows form of the path, with a backslash before the file name.
    c.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + dir.path() + "\\Dict.mdb" +
           "';Persist Security Info=False;Jet OLEDB:DataBase Password=''");
    ResultSet rs;
    rs.open("select Type from [数据表分类] order by ID", &c, ResultMode::Editable);
    EXPECT_EQ(rs.value("type").toString(), "基础档案");
    EXPECT_FALSE(c.isReadOnly());
    Connection missing;
    EXPECT_THROW(missing.open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + dir.path() +
                              "/Nope.mdb';Persist Security Info=False"),
                 DbError);
}

TEST_F(DbSqlite, SetConnectionStringThenOpen)
{
    Connection c;
    c.setConnectionString(embeddedString(dir.path(), "ufdata_001_2024"));
    // The empty text leaves the connection string set before in force.
    c.open("", "", "", -1);
    EXPECT_EQ(c.state(), 1);
    ResultSet rs;
    // With its connection set beforehand, the result can be opened with the statement alone.
    rs.setActiveConnection(&c);
    rs.open("select cCusName from Customer where cCusCode = '003'");
    EXPECT_EQ(rs.value(0).toString(), "O'Brien");
    // Takes no arguments: the connection must still know its string from the first open.
    c.reopen();
    EXPECT_EQ(c.state(), 1);
}

} // namespace

// Inputs the bound-value fuzz harness found: whole numbers beyond 32 bits
// typed into (or held by) an integer column of a real SQLite file, written
// through the edit grid as the user does.
#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "support/EditGridSupport.h"
#include "support/TestSeam.h"

#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace nv;

namespace {

class FuzzBoundValueRegression : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // K has no key: a row is found by all its original values.
        test::makeSqliteFile(dir.filePath("big.sqlite"),
                             {"create table T (id int primary key, qty int, big bigint, note nvarchar(20))",
                              "insert into T values (1, 5, 7, 'a')", "insert into T values (2, 6, 8, 'b')",
                              "create table K (qty int, note nvarchar(20))",
                              "insert into K values (3000000000, 'same')",
                              "insert into K values (-1294967296, 'same')"});
        conn.open(test::embeddedString(dir.path(), "big"));
    }

    /// The rows of a query, read from the file on a connection of its own,
    /// each as "v1|v2|...".
    QStringList stored(const QString &sql)
    {
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-bound-check"));
            db.setDatabaseName(dir.filePath("big.sqlite"));
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
            while (q.next()) {
                QStringList cells;
                for (int c = 0; c < q.record().count(); ++c)
                    cells << (q.isNull(c) ? QStringLiteral("<null>") : q.value(c).toString());
                rows << cells.join(u'|');
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("fuzz-bound-check"));
        return rows;
    }

    QModelIndex at(int row, int col) { return grid.gridModel().index(row, col); }

    QTemporaryDir dir;
    Connection conn;
    std::shared_ptr<ResultSet> rs;
    test::TestSeam seam;
    EditGrid grid;
};

} // namespace

// Every whole number within 64 bits lands as exactly that integer, in an
// int column as in a bigint one, on the chosen row only.
TEST_F(FuzzBoundValueRegression, WholeNumbersKeepTheir64Bits)
{
    const struct {
        int col;
        const char *typed;
        const char *row1;
    } cases[] = {
        {1, "3000000000", "1|3000000000|integer|7|a"},
        {1, "-2147483649", "1|-2147483649|integer|7|a"},
        {1, "9223372036854775807", "1|9223372036854775807|integer|7|a"},
        {2, "-9223372036854775808", "1|5|integer|-9223372036854775808|a"},
        {1, " 42 ", "1|42|integer|7|a"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        test::makeSqliteFile(dir.filePath("big.sqlite"), {"update T set qty = 5, big = 7 where id = 1"});
        ASSERT_NO_FATAL_FAILURE(test::bindEditable(grid, rs, conn, "select * from T order by id"));
        test::typeIntoCell(grid, 0, c.col, QString::fromLatin1(c.typed));
        grid.setCurrentIndex(at(1, 0)); // leaving the row writes it
        EXPECT_EQ(grid.gridModel().pendingRow(), -1);
        EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
        EXPECT_EQ(stored("select id, qty, typeof(qty), big, note from T order by id"),
                  (QStringList{QString::fromLatin1(c.row1), "2|6|integer|8|b"}));
        // The grid shows what the file holds.
        EXPECT_EQ(grid.gridModel().data(at(0, c.col)).toString(),
                  QString::fromLatin1(c.row1).split(u'|')[c.col == 1 ? 1 : 3]);
    }
}

// A number beyond 64 bits would reach the file as a different number (SQLite
// makes it a REAL): it is refused with a message, the edit stays waiting on
// its row, and nothing is written.
TEST_F(FuzzBoundValueRegression, NumberBeyond64BitsIsRefusedAndNothingIsWritten)
{
    ASSERT_NO_FATAL_FAILURE(test::bindEditable(grid, rs, conn, "select * from T order by id"));
    test::typeIntoCell(grid, 0, 1, QStringLiteral("99999999999999999999"));
    grid.setCurrentIndex(at(1, 0));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.messages[0].text.contains(QStringLiteral("99999999999999999999")))
        << seam.lastText().toStdString();
    EXPECT_TRUE(seam.messages[0].text.contains(QStringLiteral("整数"))) << seam.lastText().toStdString();
    EXPECT_EQ(grid.gridModel().pendingRow(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(stored("select id, qty, big, note from T order by id"), (QStringList{"1|5|7|a", "2|6|8|b"}));
    EXPECT_THROW(bindableValue(adInteger, QStringLiteral("-9223372036854775809")), DbError);
    EXPECT_EQ(bindableValue(adInteger, QStringLiteral("00000000000000000000042")), QVariant(42));
}

// A row of a table without a key is found by its original values: a value
// beyond 32 bits must be matched as itself, or the write lands on the row
// that holds its 32-bit remainder.
TEST_F(FuzzBoundValueRegression, RowHoldingA64BitValueIsTheOneWritten)
{
    ASSERT_NO_FATAL_FAILURE(test::bindEditable(grid, rs, conn, "select qty, note from K order by rowid"));
    EXPECT_EQ(rs->valueAt(0, 0), QVariant(qlonglong(3000000000)));
    test::typeIntoCell(grid, 0, 1, QStringLiteral("changed"));
    grid.setCurrentIndex(at(1, 0));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(stored("select qty, note from K order by rowid"),
              (QStringList{"3000000000|changed", "-1294967296|same"}));
}

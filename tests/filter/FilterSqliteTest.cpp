// The dialog's condition text run on a real SQLite account-set database, the
// way the table view runs it: "select * from T where 1=1 " + condition.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "filter/FilterFixture.h"
#include "support/TestSeam.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// List rows (1-based) of the table's columns, all shown.
enum Row { RowId = 1, RowCode, RowName, RowQty, RowPrice, RowDate };

using Cond = test::DialogCondition;

class FilterSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("filter-setup"));
            db.setDatabaseName(dir.filePath(QStringLiteral("acc.sqlite")));
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("create table T (id int primary key, cCode varchar(20), cName nvarchar(40), "
                               "iQty int, fPrice float, dDate datetime)"));
            const char *rows[] = {
                "1, 'C001', 'abc', 5, 1.5, '2024-01-10'",    "2, 'C002', 'xabc', -3, 2.5, '2024-01-15'",
                "3, 'C003', 'abcd', 10, 3.75, '2024-02-10'", "4, 'C004', 'O''Neil', 11, 0.5, '2024-02-10'",
                "5, 'C005', '甲abc', -5, 12, '2024-03-01'",  "6, 'C006', '乙', 0, 2.5, '2024-03-02'",
                "7, 'C007', 'x''y', 7, 99.9, '2023-12-31'",  "8, 'C002', 'dup', 20, -1, '2024-02-29'",
            };
            for (const char *r : rows)
                ASSERT_TRUE(q.exec(QStringLiteral("insert into T values (%1)").arg(QString::fromUtf8(r))))
                    << q.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("filter-setup"));
        conn.open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=acc;Uid=sa;Pwd=x;").arg(dir.path()));
        grid = test::makeViewGrid({"编号", "编码", "名称", "数量", "单价", "日期"},
                                  {"id", "cCode", "cName", "iQty", "fPrice", "dDate"},
                                  {"int", "varchar", "nvarchar", "int", "float", "datetime"});
    }

    /// Gives the conditions through the dialog and presses 查询.
    QString conditionFor(const std::vector<Cond> &conds) { return test::conditionThroughDialog(*grid, conds); }

    /// The ids the table view's statement returns (throws DbError when the server refuses it).
    std::vector<int> viewIds(const QString &condition)
    {
        ResultSet rs;
        rs.open(QStringLiteral("select * from T where 1=1 ") + condition, &conn);
        std::vector<int> ids;
        for (qint64 r = 0; r < rs.recordCount(); ++r)
            ids.push_back(rs.textAt(r, 0).toInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    /// The ids of a hand-written query with bound values.
    std::vector<int> handIds(const QString &where, const QVariantList &values = {})
    {
        std::vector<int> ids;
        conn.call([&] {
            QSqlQuery q(conn.database());
            EXPECT_TRUE(q.prepare(QStringLiteral("select id from T where ") + where + QStringLiteral(" order by id")));
            for (const QVariant &v : values)
                q.addBindValue(v);
            EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
            while (q.next())
                ids.push_back(q.value(0).toInt());
        });
        return ids;
    }

    // Members are destroyed in reverse order, so conn goes before dir, whose destructor deletes
    // the folder holding the database file.
    QTemporaryDir dir;
    Connection conn;
    std::unique_ptr<FlexGrid> grid;
    test::TestSeam seam;
};

TEST_F(FilterSqlite, FilteredRowsMatchAHandWrittenQuery)
{
    // Each result is checked twice: against the hand-written query, and against fixed ids, which
    // would also catch a mistake in that query or in the table data.
    for (const auto &c : test::standardFilterCases()) {
        SCOPED_TRACE(c.name);
        const QString condition = conditionFor(c.conds);
        EXPECT_TRUE(condition.startsWith(QStringLiteral(" And ("))) << condition.toStdString();
        std::vector<int> got;
        ASSERT_NO_THROW(got = viewIds(condition)) << condition.toStdString();
        EXPECT_EQ(got, handIds(QString::fromUtf8(c.where)));
        EXPECT_EQ(got, c.expected);
    }
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(FilterSqlite, InjectionInEveryValueBoxStaysOneFilteredSelect)
{
    const QString payloads[] = {
        "1); drop table T; --",
        "0 or 1=1",
        "x' or '1'='1",
        "'; delete from T; --",
        "1) or (1=1",
        "%' or 1=1 --",
        "'",
        "5; update T set cName='hacked'",
        "1 union select * from T",
    };
    struct Box {
        const char *name;
        int row, item;
        bool second;       // the payload goes into the second box of a range
        const char *where; // hand-written query, the payload bound as a value
        bool pattern;
    };
    const Box boxes[] = {
        {"txtNum1", RowQty, 0, false, "iQty = ?", false},
        {"txtNum1 of a range", RowQty, 6, false, "iQty between ? and 10", false},
        {"txtNum2 of a range", RowQty, 6, true, "iQty between 0 and ?", false},
        {"txtText equals", RowName, 0, false, "cName = ?", false},
        {"txtText not equal", RowName, 1, false, "cName <> ?", false},
        {"txtText contains", RowName, 2, false, "cName like ?", true},
        {"txtText starts with", RowName, 3, false, "cName like ?", true},
        {"txtText ends with", RowName, 4, false, "cName like ?", true},
    };
    // The pattern the filter means: the value's own wildcards stay wildcards.
    auto pattern = [](int item, QString p) { return item == 3 ? p + u'%' : item == 4 ? u'%' + p : u'%' + p + u'%'; };
    for (const Box &b : boxes) {
        for (const QString &p : payloads) {
            SCOPED_TRACE(std::string(b.name) + ": " + p.toStdString());
            Cond c{b.row, b.item, p, QString()};
            if (b.item == 6)
                c = b.second ? Cond{b.row, 6, "0", p} : Cond{b.row, 6, p, "10"};
            const size_t messages = seam.messages.size();
            const QString condition = conditionFor({c});
            if (b.item == 6 && !b.second && (p.contains(QStringLiteral("--")) || p.endsWith(u'-'))) {
                // Such a first bound would not read back from "lo--hi": refused.
                EXPECT_TRUE(condition.isEmpty());
                EXPECT_EQ(seam.messages.size(), messages + 1);
                continue;
            }
            ASSERT_FALSE(condition.isEmpty());
            EXPECT_EQ(seam.messages.size(), messages);
            std::vector<int> got;
            ASSERT_NO_THROW(got = viewIds(condition)) << condition.toStdString();
            EXPECT_EQ(got, handIds(QString::fromUtf8(b.where), {b.pattern ? pattern(b.item, p) : p}))
                << condition.toStdString();
            EXPECT_EQ(handIds(QStringLiteral("1=1")), std::vector<int>({1, 2, 3, 4, 5, 6, 7, 8}));
            EXPECT_EQ(handIds(QStringLiteral("cName = 'hacked'")), std::vector<int>());
        }
    }
}

TEST_F(FilterSqlite, ABrokenOutConditionWouldBeSeen)
{
    // The injection check above is only worth something if a condition that
    // broke out of its literal would show: the runner either refuses a
    // second statement or runs it.
    bool refused = false;
    try {
        viewIds(QStringLiteral(" And (iQty=1); delete from T where id=8"));
    } catch (const DbError &) {
        refused = true;
    }
    // handIds runs only when nothing was thrown; in that case row 8 must be gone, which proves
    // that the delete was carried out.
    EXPECT_TRUE(refused || handIds(QStringLiteral("id=8")).empty());
}

} // namespace

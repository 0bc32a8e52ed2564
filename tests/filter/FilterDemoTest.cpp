// Filtering the demo installation's voucher table by a text, a number range
// and dates, as a user would through the dialog, against hand-written queries.

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "filter/FilterFixture.h"
#include "support/DemoInstall.h"
#include "support/TestSeam.h"

#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <set>

using namespace nv;

namespace {

// The item is the position of the operator in the dialog's choice for that field, so its meaning
// depends on the column: 2 is "ends with" for cdigest but a range for dbill_date. The second value
// stays empty unless the condition is a range.
struct Cond {
    QString field;
    int item;
    QString first, second;
};

// Conditions are entered through the dialog, run as SQL on the voucher data, and the ids found are
// compared with those of a hand-written query. The dictionary connection is used only to fill the
// grid.
class FilterDemo : public test::DemoSuite<3000, 50> {
protected:
    void SetUp() override
    {
        data.open(test::demoAccountConnectionString(appFolder()));
        dict.open(test::demoDictConnectionString(appFolder()));
        // The view grid as the table view fills it: captions, field names and
        // type names from the dictionary, in its order.
        QStringList captions, fields, types;
        dict.call([&] {
            QSqlQuery q(dict.database());
            ASSERT_TRUE(q.exec(QStringLiteral("select 字段中文名, 字段名, 类型 from 数据库字段文档 "
                                              "where 表名='GL_accvouch' order by 序号")))
                << q.lastError().text().toStdString();
            while (q.next()) {
                captions << q.value(0).toString();
                fields << q.value(1).toString();
                types << q.value(2).toString();
            }
        });
        // A failed ASSERT inside the lambda leaves only the lambda, not SetUp. This check stops
        // the set-up after a failed query too, and gtest then skips the test body.
        ASSERT_FALSE(fields.isEmpty());
        grid = test::makeViewGrid(captions, fields, types, {}, QStringLiteral("中英文"));
    }

    /// The list row of a field (all columns are shown).
    int rowOf(const QString &field) const { return fieldsIndex(field) + 1; }
    // Field names are in grid row 1. An unknown name records a failure and returns 0, so the test
    // goes on with the first column but can't pass.
    int fieldsIndex(const QString &field) const
    {
        for (int c = 0; c < grid->cols(); ++c)
            if (grid->textMatrix(1, c) == field)
                return c;
        ADD_FAILURE() << "no field " << field.toStdString();
        return 0;
    }

    QString conditionFor(const std::vector<Cond> &conds)
    {
        std::vector<test::DialogCondition> given;
        for (const Cond &c : conds)
            given.push_back({rowOf(c.field), c.item, c.first, c.second});
        return test::conditionThroughDialog(*grid, given);
    }

    // The condition is either empty or starts with " And ", so "where 1=1" keeps the statement
    // valid in both cases. Collecting the ids in a set makes the comparison independent of row
    // order.
    std::set<qint64> viewIds(const QString &condition)
    {
        ResultSet rs;
        rs.open(QStringLiteral("select * from GL_accvouch where 1=1 ") + condition, &data);
        const int id = rs.fieldIndex(QStringLiteral("i_id"));
        std::set<qint64> ids;
        for (qint64 r = 0; r < rs.recordCount(); ++r)
            ids.insert(rs.textAt(r, id).toLongLong());
        return ids;
    }

    // A failed query is reported and yields an empty set, since there are no rows to step through.
    std::set<qint64> handIds(const QString &where)
    {
        std::set<qint64> ids;
        data.call([&] {
            QSqlQuery q(data.database());
            EXPECT_TRUE(q.exec(QStringLiteral("select i_id from GL_accvouch where ") + where))
                << q.lastError().text().toStdString();
            while (q.next())
                ids.insert(q.value(0).toLongLong());
        });
        return ids;
    }

    Connection data, dict;
    std::unique_ptr<FlexGrid> grid;
    test::TestSeam seam;
};

TEST_F(FilterDemo, TextNumberRangeAndDatesFindTheRightVouchers)
{
    // The number of all voucher ids is the upper bound that each filter has to stay below.
    const std::size_t all = handIds(QStringLiteral("1=1")).size();
    struct Case {
        const char *name;
        std::vector<Cond> conds;
        const char *where;
    };
    const Case cases[] = {
        {"subject code", {{"ccode", 0, "1122", ""}}, "ccode = '1122'"},
        {"digest ends with", {{"cdigest", 2, "货款", ""}}, "cdigest like '%货款'"},
        {"period range", {{"iperiod", 6, "3", "5"}}, "iperiod >= 3 and iperiod <= 5"},
        {"date equals", {{"dbill_date", 0, "2024-03-15", ""}}, "dbill_date = '2024-03-15'"},
        {"date not equal", {{"dbill_date", 1, "2024-03-15", ""}}, "dbill_date <> '2024-03-15'"},
        {"date range",
         {{"dbill_date", 2, "2024-02-10", "2024-04-20"}},
         "dbill_date >= '2024-02-10' and dbill_date <= '2024-04-20'"},
        {"text, number range and date together",
         {{"ccode", 1, "1122", ""}, {"iperiod", 6, "2", "11"}, {"dbill_date", 2, "2024-01-01", "2024-06-30"}},
         "ccode <> '1122' and iperiod between 2 and 11 and dbill_date between '2024-01-01' and '2024-06-30'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString condition = conditionFor(c.conds);
        std::set<qint64> got;
        // A statement that throws ends the test here, with its condition printed, rather than
        // comparing an empty set.
        ASSERT_NO_THROW(got = viewIds(condition)) << condition.toStdString();
        const std::set<qint64> expected = handIds(QString::fromUtf8(c.where));
        EXPECT_EQ(got, expected) << condition.toStdString();
        // Two empty sets would be equal, and so would two full ones. Each case must therefore find
        // some vouchers but not all, which shows that the filter really selects.
        EXPECT_FALSE(expected.empty());
        EXPECT_LT(expected.size(), all);
    }
    // Checked once after the loop, so a message recorded during any of the cases fails the test.
    EXPECT_TRUE(seam.messages.empty());
}

} // namespace

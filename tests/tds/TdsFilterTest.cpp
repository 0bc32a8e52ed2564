// Filters on a SQL Server table: every kind of condition, given through the
// filter dialog and loaded by the table view, returns the rows of a
// hand-written T-SQL query; a date means the same day whatever the
// session's date format.
#include "TdsViewFixture.h"
#include "session/Session.h"
#include "filter/FilterFixture.h"
#include "db/Connection.h"
#include "grid/FlexGrid.h"
#include "db/ResultSet.h"
#include "tableview/TableView.h"

#include <QRegularExpression>

using namespace nv;

namespace {

// List row (1-based) of the column named by a reserved word, after the standard ones.
constexpr int RowGroup = test::RowDate + 1;


class TdsFilter : public test::TdsViewTest {
protected:
    void SetUp() override
    {
        TdsViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeTable("Sales Lines",
                  "id int primary key, cCode varchar(20), cName nvarchar(40), iQty int, fPrice float, dDate datetime, "
                  "[Group] nvarchar(10)",
                  {"(1, 'C001', N'abc', 5, 1.5, '20240110', N'甲')", "(2, 'C002', N'xabc', -3, 2.5, '20240115 10:30', N'乙')",
                   "(3, 'C003', N'abcd', 10, 3.75, '20240210', N'甲')", "(4, 'C004', N'O''Neil', 11, 0.5, '20240210', null)",
                   "(5, 'C005', N'甲abc', -5, 12, '20240301', N'乙')", "(6, 'C006', N'乙', 0, 2.5, '20240302', N'丙')",
                   "(7, 'C007', N'x''y', 7, 99.9, '20231231', N'甲')", "(8, 'C002', N'dup', 20, -1, '20240229', N'丙')"},
                  {"id 编号 int", "cCode 编码 varchar", "cName 名称 nvarchar", "iQty 数量 int", "fPrice 单价 float",
                   "dDate 日期 datetime", "Group 分组 nvarchar"});
        view = makeView();
        seam.messages.clear(); // the default table is not on this server
        view->setTableName(QStringLiteral("Sales Lines"));
        ASSERT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
    }

    /// The ids the table view shows after loading with the condition.
    std::vector<int> viewIds(const QString &condition)
    {
        view->setCondition(condition);
        EXPECT_TRUE(view->loadTableData()) << seam.lastText().toStdString();
        std::vector<int> ids;
        const FlexGrid &g = view->viewGrid();
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            if (!g.textMatrix(r, 0).isEmpty())
                ids.push_back(g.textMatrix(r, 0).toInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    /// The ids of a hand-written T-SQL query on the view's own session.
    std::vector<int> handIds(const QString &where)
    {
        ResultSet rs;
        rs.open("select id from [Sales Lines] where " + where + " order by id", session->accountSet.get(), adOpenForwardOnly,
                adLockReadOnly);
        std::vector<int> ids;
        for (qint64 r = 0; r < rs.recordCount(); ++r)
            ids.push_back(rs.textAt(r, 0).toInt());
        return ids;
    }

    std::unique_ptr<TableView> view;
};

TEST_F(TdsFilter, EveryKindOfConditionReturnsTheRowsOfAHandWrittenQuery)
{
    // A login whose language reads dates day first: 2024-02-10 would be the 2nd of October.
    session->accountSet->execute("set dateformat dmy");
    std::vector<test::FilterCase> cases = test::standardFilterCases();
    cases.push_back({"a column named by a reserved word", {{RowGroup, 0, "甲", ""}}, "[Group] = N'甲'", {1, 3, 7}});
    // Hand-written dates as T-SQL reads them under every date format.
    static const QRegularExpression isoDate(QStringLiteral("'(\\d{4})-(\\d{2})-(\\d{2})'"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString condition = test::conditionThroughDialog(view->viewGrid(), c.conds);
        EXPECT_TRUE(condition.startsWith(QStringLiteral(" And ("))) << condition.toStdString();
        EXPECT_FALSE(condition.contains(QStringLiteral("'2024-"))) << condition.toStdString();
        const std::vector<int> got = viewIds(condition);
        EXPECT_EQ(got, handIds(QString::fromUtf8(c.where).replace(isoDate, QStringLiteral("'\\1\\2\\3'"))))
            << condition.toStdString();
        EXPECT_EQ(got, c.expected) << condition.toStdString();
    }
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

} // namespace

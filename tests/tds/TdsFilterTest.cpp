// Filters on a SQL Server table: every kind of condition, given through the
// filter dialog and loaded by the table view, returns the rows of a
// hand-written T-SQL query; a date means the same day whatever the
// session's date format.
#include "TdsViewFixture.h"
#include "db/Connection.h"
#include "db/ResultSet.h"
#include "filter/FilterDialog.h"
#include "filter/FilterFixture.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "tableview/TableView.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

#include <QRegularExpression>
#include <functional>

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
        makeTable(
            "Sales Lines",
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
        rs.open("select id from [Sales Lines] where " + where + " order by id", session->accountSet.get());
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

TEST_F(TdsFilter, AConditionTheServerRefusesCanBeMendedAndClearedToGetTheRowsBack)
{
    const FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.rows(), 3 + 8);
    // 过滤 as the user gives it: 等于 5kg on the number column 数量; the server cannot compare it.
    std::function<void(FilterDialog &)> act;
    seam.onDialog = [&](QDialog &d) {
        auto *dialog = qobject_cast<FilterDialog *>(&d);
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            act(*dialog);
        return d.result();
    };
    act = [](FilterDialog &d) {
        test::clickListRow(d, test::RowQty);
        d.findChild<QLineEdit *>("txtNum1")->setText(QStringLiteral("5kg"));
        d.findChild<QPushButton *>("cmdAdd")->click();
        d.findChild<QPushButton *>("cmdSearch")->click();
    };
    view->openFilter();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(QStringLiteral("数据读取失败，请查看！\r\n")))
        << seam.lastText().toStdString();
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("过滤条件没有生效"))) << seam.lastText().toStdString();
    // No rows, but the table's columns, with their types, for the next filter.
    EXPECT_EQ(g.cols(), 7);
    EXPECT_EQ(g.textMatrix(1, 3), QStringLiteral("iQty"));
    EXPECT_EQ(g.textMatrix(2, 3), QStringLiteral("int"));
    EXPECT_TRUE(view->condition().isEmpty()); // 刷新 does not send the refused statement again

    // The same dialog again: the column still has its editor and its condition.
    act = [](FilterDialog &d) {
        test::clickListRow(d, test::RowQty);
        EXPECT_FALSE(d.findChild<QGroupBox *>("fraNumber")->isHidden());
        EXPECT_EQ(d.findChild<QLineEdit *>("txtNum1")->text(), QStringLiteral("5kg"));
        // Mended: 等于 5 gives the row with 5.
        d.findChild<QLineEdit *>("txtNum1")->setText(QStringLiteral("5"));
        d.findChild<QPushButton *>("cmdAdd")->click();
        EXPECT_EQ(d.conditionFromRows(), QStringLiteral(" And (iQty=5)"));
        d.findChild<QPushButton *>("cmdSearch")->click();
    };
    seam.messages.clear();
    view->openFilter();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    ASSERT_EQ(g.rows(), 3 + 1);
    EXPECT_EQ(g.textMatrix(3, 0), QStringLiteral("1"));

    // 清空条件 and 查询: every row again.
    act = [](FilterDialog &d) {
        d.findChild<QPushButton *>("cmdClear")->click();
        EXPECT_TRUE(d.conditionFromRows().isEmpty());
        d.findChild<QPushButton *>("cmdSearch")->click();
    };
    view->openFilter();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(g.rows(), 3 + 8);
    EXPECT_TRUE(view->condition().isEmpty());

    // Refused again, then 刷新 straight away: the whole table, no second refusal.
    act = [](FilterDialog &d) {
        test::clickListRow(d, test::RowQty);
        d.findChild<QLineEdit *>("txtNum1")->setText(QStringLiteral("5kg"));
        d.findChild<QPushButton *>("cmdAdd")->click();
        d.findChild<QPushButton *>("cmdSearch")->click();
    };
    view->openFilter();
    ASSERT_EQ(seam.messages.size(), 1u);
    seam.messages.clear();
    view->refresh();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(g.rows(), 3 + 8);
}

} // namespace

// The view grid's cell menu on a SQL Server table: each command returns the
// rows of a hand-written T-SQL query.
TEST_F(TdsFilter, CellMenuCommandsReturnTheRowsOfAHandWrittenQuery)
{
    const FlexGrid &g = view->viewGrid();
    auto rowOf = [&](int id) {
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            if (g.textMatrix(r, 0) == QString::number(id))
                return r;
        return -1;
    };
    auto shown = [&] {
        std::vector<int> ids;
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            if (!g.textMatrix(r, 0).isEmpty())
                ids.push_back(g.textMatrix(r, 0).toInt());
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    enum { Code = 1, Name = 2, Qty = 3, Date = 5, Group = 6 };
    const struct {
        int id, col;
        const char *word, *where;
    } cases[] = {
        {1, Qty, "等于", "iQty = 5"},
        {2, Code, "不等于", "cCode <> 'C002'"},
        {1, Name, "包含", "cName like N'%abc%'"},
        {1, Name, "开头是", "cName like N'abc%'"},
        {1, Name, "结尾是", "cName like N'%abc'"},
        {4, Name, "包含", "cName like N'%O''Neil%'"},
        {4, Group, "为空", "[Group] is null or [Group] = ''"},
        {4, Group, "不为空", "[Group] is not null and [Group] <> ''"},
        {3, Date, "等于", "dDate = '20240210'"},
        {1, Qty, "不为空", "iQty is not null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.where);
        ASSERT_TRUE(view->quickFilter(rowOf(c.id), c.col, QString::fromUtf8(c.word)));
        EXPECT_EQ(shown(), handIds(QString::fromUtf8(c.where))) << view->condition().toStdString();
        view->clearFilter();
        EXPECT_EQ(shown().size(), 8u);
    }
    // A time of day on the cell: no day's condition, which would miss the row.
    EXPECT_FALSE(view->quickFilter(rowOf(2), Date, QStringLiteral("等于")));
    // Two conditions add up; a % in the value stays a wildcard, as the
    // filter dialog reads it.
    ASSERT_TRUE(view->quickFilter(rowOf(8), Code, QStringLiteral("等于")));
    ASSERT_TRUE(view->quickFilter(rowOf(8), Name, QStringLiteral("开头是")));
    EXPECT_EQ(shown(), std::vector<int>({8}));
    EXPECT_EQ(view->filterWords(), QString::fromUtf8("编码 等于 C002 且 名称 开头是 dup"));
    view->clearFilter();
    session->accountSet->execute("update [Sales Lines] set cName = N'50%' where id = 6");
    session->accountSet->execute("update [Sales Lines] set cName = N'500' where id = 7");
    view->loadTableData();
    ASSERT_TRUE(view->quickFilter(rowOf(6), Name, QStringLiteral("包含")));
    EXPECT_EQ(shown(), std::vector<int>({6, 7}));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

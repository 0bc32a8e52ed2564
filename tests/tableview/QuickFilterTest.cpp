// The view grid's cell menu filters as the filter dialog would: each command
// gives the rows of a hand-written query, conditions add up, the line under
// the top strip names them in words and 清除过滤 brings every row back.
#include "TableViewFixture.h"

#include "filter/FilterDialog.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "tableview/TableView.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

class QuickFilter : public test::TableViewTest {
protected:
    void SetUp() override
    {
        TableViewTest::SetUp();
        exec("acc", "create table Goods (id int primary key, cName nvarchar(40), iQty int, cMemo nvarchar(40), "
                    "dDate datetime)");
        exec("acc", U("insert into Goods values (1, '螺丝', 10, '50%', '2024-01-10'), (2, '螺母', 20, '500', "
                      "'2024-01-10 10:30:00'), (3, '垫片', 10, null, '2024-02-01'), (4, '大螺丝', 5, '', null), "
                      "(5, '丝杆', 20, 'a_b', '2024-02-01'), (6, '螺丝刀', null, 'axb', '2024-03-01')"));
        addField("Goods", "id", U("编号"), "int", 1);
        addField("Goods", "cName", U("名称"), "nvarchar", 2);
        addField("Goods", "iQty", U("数量"), "int", 3);
        addField("Goods", "cMemo", U("备注"), "nvarchar", 4);
        addField("Goods", "dDate", U("日期"), "datetime", 5);
        view = makeView();
        view->resize(1200, 500);
        view->show();
        view->setTableName(QStringLiteral("Goods"));
        ASSERT_TRUE(view->loadTableData());
        seam.messages.clear();
    }
    /// The ids on screen, in order.
    QString shownIds() const
    {
        QStringList ids;
        const FlexGrid &g = view->viewGrid();
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            if (!g.textMatrix(r, 0).isEmpty())
                ids << g.textMatrix(r, 0);
        ids.sort();
        return ids.join(u',');
    }
    QString handIds(const QString &where)
    {
        const QString ids =
            scalar("acc", "select group_concat(id) from (select id from Goods where " + where + " order by id)");
        return ids == QStringLiteral("<null>") ? QString() : ids;
    }
    /// The grid row showing the record with this id.
    int rowOf(int id) const
    {
        const FlexGrid &g = view->viewGrid();
        for (int r = g.fixedRows(); r < g.rows(); ++r)
            if (g.textMatrix(r, 0) == QString::number(id))
                return r;
        return -1;
    }
    /// Right-clicks the cell as the mouse would and returns the menu that opens.
    QMenu *rightClick(int row, int col)
    {
        FlexGridView &gv = view->viewGridView();
        gv.showCell(row, col);
        const QRect cell = gv.visualCellRect(row, col);
        EXPECT_FALSE(cell.isEmpty());
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), gv.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(gv.viewport(), &event);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return menu && menu->objectName() == QStringLiteral("mnuCellFilter") ? menu : nullptr;
    }
    /// Chooses the command of the cell's menu.
    void choose(int row, int col, const QString &caption)
    {
        QMenu *menu = rightClick(row, col);
        ASSERT_NE(menu, nullptr);
        QAction *found = nullptr;
        for (QAction *a : menu->actions())
            if (a->text() == caption)
                found = a;
        ASSERT_NE(found, nullptr) << caption.toStdString();
        ASSERT_TRUE(found->isEnabled()) << caption.toStdString();
        found->trigger();
        menu->close();
    }
    QStringList captions(QMenu *menu)
    {
        QStringList l;
        for (QAction *a : menu->actions())
            if (!a->isSeparator())
                l << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)"));
        return l;
    }
    QWidget *strip() const { return view->findChild<QWidget *>(QStringLiteral("picFilter")); }
    QString stripText() const { return view->findChild<QLabel *>(QStringLiteral("lblFilter"))->text(); }

    std::unique_ptr<TableView> view;
};

TEST_F(QuickFilter, EachCommandGivesTheRowsOfAHandWrittenQuery)
{
    enum { Name = 1, Qty = 2, Memo = 3, Date = 4 };
    const struct {
        int id, col;
        const char *caption, *where, *words;
    } cases[] = {
        {1, Qty, "按此值过滤(&V)", "iQty = 10", "数量 等于 10"},
        {1, Qty, "不等于(&N)", "iQty <> 10", "数量 不等于 10"},
        {1, Name, "包含(&I)", "cName like '%螺丝%'", "名称 包含 螺丝"},
        {1, Name, "开头是(&B)", "cName like '螺丝%'", "名称 开头是 螺丝"},
        {1, Name, "结尾是(&E)", "cName like '%螺丝'", "名称 结尾是 螺丝"},
        // A % or _ in the value stays a wildcard, as the filter dialog reads it.
        {1, Memo, "包含(&I)", "cMemo like '%50%%'", "备注 包含 50%"},
        {5, Memo, "按此值过滤(&V)", "cMemo = 'a_b'", "备注 等于 a_b"},
        {5, Memo, "开头是(&B)", "cMemo like 'a_%'", "备注 开头是 a_b"},
        // Empty text is Null or no characters; a number or date is empty when Null.
        {3, Memo, "为空(&K)", "cMemo is null or cMemo = ''", "备注 为空"},
        {3, Memo, "不为空(&O)", "cMemo is not null and cMemo <> ''", "备注 不为空"},
        {6, Qty, "为空(&K)", "iQty is null", "数量 为空"},
        {4, Date, "不为空(&O)", "dDate is not null", "日期 不为空"},
        {1, Date, "按此值过滤(&V)", "dDate = '2024-01-10'", "日期 等于 2024-01-10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.caption) + " " + c.where);
        choose(rowOf(c.id), c.col, U(c.caption));
        EXPECT_EQ(shownIds(), handIds(U(c.where)));
        EXPECT_FALSE(strip()->isHidden());
        EXPECT_EQ(stripText(), U("过滤条件：") + U(c.words));
        EXPECT_EQ(view->filterWords(), U(c.words));
        view->findChild<QPushButton *>(QStringLiteral("cmdClearFilter"))->click();
        EXPECT_EQ(shownIds(), QStringLiteral("1,2,3,4,5,6"));
        EXPECT_TRUE(strip()->isHidden());
        EXPECT_TRUE(view->condition().isEmpty());
    }
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(QuickFilter, MenuOffersWhatTheDialogOffersForTheColumnKind)
{
    QMenu *menu = rightClick(rowOf(1), 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu), QStringList({U("按此值过滤(&V)"), U("不等于(&N)"), U("包含(&I)"), U("开头是(&B)"),
                                           U("结尾是(&E)"), U("为空(&K)"), U("不为空(&O)")}));
    menu->close();
    menu = rightClick(rowOf(1), 2); // a number
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu), QStringList({U("按此值过滤(&V)"), U("不等于(&N)"), U("为空(&K)"), U("不为空(&O)")}));
    menu->close();
    // An empty cell takes only 为空 / 不为空; so does a date with a time of day,
    // which a day's condition would not find.
    menu = rightClick(rowOf(3), 3);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu),
              QStringList({U("按此值过滤(&V) (off)"), U("不等于(&N) (off)"), U("包含(&I) (off)"), U("开头是(&B) (off)"),
                           U("结尾是(&E) (off)"), U("为空(&K)"), U("不为空(&O)")}));
    menu->close();
    menu = rightClick(rowOf(2), 4);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(captions(menu),
              QStringList({U("按此值过滤(&V) (off)"), U("不等于(&N) (off)"), U("为空(&K)"), U("不为空(&O)")}));
    menu->close();
    // A script's rows are the script's result: no table to filter.
    runScript(*view, QStringLiteral("select id, cName from Goods"));
    EXPECT_EQ(view->findChild<QLabel *>(QStringLiteral("lblTablename"))->text(), U("脚本结果"));
    EXPECT_EQ(view->cellFilterMenu(rowOf(1), 1), nullptr);
}

TEST_F(QuickFilter, ConditionsAddUpAndTheDialogShowsThem)
{
    choose(rowOf(1), 2, U("按此值过滤(&V)")); // 数量 = 10
    EXPECT_EQ(shownIds(), QStringLiteral("1,3"));
    choose(rowOf(1), 1, U("结尾是(&E)")); // and 名称 ends with 螺丝
    EXPECT_EQ(shownIds(), QStringLiteral("1"));
    EXPECT_EQ(view->filterWords(), U("名称 结尾是 螺丝 且 数量 等于 10"));
    // The same column again replaces its condition, as 增加 does in the dialog.
    choose(rowOf(1), 2, U("不等于(&N)"));
    EXPECT_EQ(shownIds(), handIds(U("cName like '%螺丝' and iQty <> 10")));
    EXPECT_EQ(shownIds(), QStringLiteral("4"));

    // 过滤 shows the conditions in its list, and 查询 applies them unchanged.
    FilterDialog *shown = nullptr;
    QStringList cells;
    seam.onDialog = [&](QDialog &d) {
        shown = qobject_cast<FilterDialog *>(&d);
        for (int r = 1; shown && r < shown->conditionList().rows(); ++r)
            if (!shown->conditionList().textMatrix(r, 1).isEmpty())
                cells << shown->conditionList().textMatrix(r, 1);
        shown->findChild<QPushButton *>(QStringLiteral("cmdSearch"))->click();
        return d.result();
    };
    const QString before = view->condition();
    view->openFilter();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(cells, QStringList({U("[结尾是]螺丝"), U("[不等于]10")}));
    EXPECT_EQ(view->condition(), before);
    EXPECT_EQ(view->filterWords(), U("名称 结尾是 螺丝 且 数量 不等于 10"));

    // 清除过滤 from the cell menu: every row, and the dialog's list is empty too.
    choose(view->viewGrid().fixedRows(), 0, U("清除过滤(&U)"));
    EXPECT_EQ(shownIds(), QStringLiteral("1,2,3,4,5,6"));
    cells.clear();
    view->openFilter();
    EXPECT_TRUE(cells.isEmpty()) << cells.join(u' ').toStdString();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(QuickFilter, AConditionGivenAsTextIsKeptAndNamedAsItStands)
{
    view->setCondition(QStringLiteral(" And (iQty>=10)"));
    ASSERT_TRUE(view->loadTableData());
    EXPECT_EQ(view->filterWords(), QStringLiteral("And (iQty>=10)"));
    choose(rowOf(1), 1, U("包含(&I)"));
    EXPECT_EQ(shownIds(), handIds(U("iQty >= 10 and cName like '%螺丝%'")));
    EXPECT_EQ(view->filterWords(), U("And (iQty>=10) 且 名称 包含 螺丝"));
}

} // namespace

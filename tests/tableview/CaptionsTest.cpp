// Header rows, caption modes and fitted widths of the view grid, in table
// mode and script mode, on a real account set and dictionary.

#include "tableview/Captions.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "session/Session.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"
#include "tableview/ViewQuery.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QStringList>
#include <array>
#include <vector>

using namespace nv;

namespace {

QString rowText(const FlexGrid &g, int r)
{
    QStringList cells;
    for (int c = 0; c < g.cols(); ++c)
        cells << g.textMatrix(r, c);
    return cells.join(u'|');
}

void chooseMode(TableView &view, const QString &mode)
{
    auto *box = view.findChild<QComboBox *>(QStringLiteral("cboZYW"));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findText(mode));
    emit box->activated(box->currentIndex());
}

using CaptionsTest = test::TableViewTest;

TEST_F(CaptionsTest, DictionaryDecidesTheColumnCount)
{
    struct Case {
        const char *table;
        int cols;
        const char *captions, *names, *types, *firstRecord;
        int records;
    } cases[] = {
        // As many entries as fields.
        {"Accinformation", 4, "系统|编号|项目名称|取值", "cSysID|cID|cName|cValue", "varchar|varchar|nvarchar|nvarchar",
         "GL|A01|本币名称|人民币", 3},
        // Fewer entries: the trailing fields are cut off.
        {"Item", 2, "存货编号|存货名称", "id|cName", "int|nvarchar", "1|螺丝", 3},
        // More entries: extra columns with captions and no data.
        {"Area", 4, "地区编码|地区名称|备注|日期", "cCode|cName|cMemo|dDate", "varchar|nvarchar|nvarchar|datetime",
         "01|华东||", 2},
        // No entries: the result's columns under blank headers.
        {"Plain", 2, "|", "|", "|", "7|x", 1},
    };
    auto view = makeView();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        view->setTableName(QString::fromUtf8(c.table));
        ASSERT_TRUE(view->loadTableData());
        const FlexGrid &g = view->viewGrid();
        EXPECT_EQ(g.cols(), c.cols);
        EXPECT_EQ(g.fixedRows(), 3);
        EXPECT_EQ(rowText(g, 0), QString::fromUtf8(c.captions));
        EXPECT_EQ(rowText(g, 1), QString::fromUtf8(c.names));
        EXPECT_EQ(rowText(g, 2), QString::fromUtf8(c.types));
        EXPECT_EQ(g.rowHeight(2), 0);
        EXPECT_EQ(rowText(g, 3), QString::fromUtf8(c.firstRecord));
        EXPECT_EQ(g.rows(), 3 + c.records);
    }
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

TEST_F(CaptionsTest, EmptyResultShowsOnlyTheHeaderRows)
{
    auto view = makeView();
    view->setTableName(QStringLiteral("Empty"));
    ASSERT_TRUE(view->loadTableData());
    const FlexGrid &g = view->viewGrid();
    EXPECT_EQ(rowText(g, 0), QStringLiteral("编号|内容"));
    ASSERT_EQ(g.rows(), 4);
    EXPECT_EQ(g.rowHeight(3), 0);
    EXPECT_EQ(g.fixedRows(), 3);
}

TEST_F(CaptionsTest, EveryCaptionStandsInItsOwnFieldsColumn)
{
    // Entries with neither caption nor field name, first and later: each
    // entry keeps its own column, so the captions stay over their fields
    // and the filter names the field of the column the user chose.
    struct Case {
        const char *name;
        std::vector<std::array<const char *, 3>> entries; // name, caption, type
        const char *captions, *names, *types;
    } cases[] = {
        {"empty first entry",
         {{"", "", "int"}, {"cName", "存货名称", "nvarchar"}, {"iQty", "数量", "int"}},
         "|存货名称|数量",
         "|cName|iQty",
         "int|nvarchar|int"},
        {"two empty entries first",
         {{"", "", "int"}, {"", "", "nvarchar"}, {"iQty", "数量", "int"}},
         "||数量",
         "||iQty",
         "int|nvarchar|int"},
        {"empty entry between",
         {{"id", "存货编号", "int"}, {"", "", "nvarchar"}, {"iQty", "数量", "int"}},
         "存货编号||数量",
         "id||iQty",
         "int|nvarchar|int"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec("dict", "delete from [数据库字段文档] where [表名] = 'Item'");
        int seq = 1;
        for (const auto &e : c.entries)
            addField("Item", e[0], e[1], e[2], seq++);
        auto view = makeView();
        view->setTableName(QStringLiteral("Item"));
        ASSERT_TRUE(view->loadTableData());
        const FlexGrid &g = view->viewGrid();
        EXPECT_EQ(g.cols(), 3);
        EXPECT_EQ(rowText(g, 0), QString::fromUtf8(c.captions));
        EXPECT_EQ(rowText(g, 1), QString::fromUtf8(c.names));
        EXPECT_EQ(rowText(g, 2), QString::fromUtf8(c.types));
        EXPECT_EQ(rowText(g, 3), QStringLiteral("1|螺丝|10")); // the records under their own headers
    }
}

TEST_F(CaptionsTest, ModesShowTheirRowsAndFitTheWidths)
{
    // 项目名称: 4 Chinese characters, 1000; cName: 5 letters, 700; the wider decides in 中英文.
    struct Case {
        const char *mode;
        int row0, row1;
        int width2; // column cName / 项目名称
        int width0; // column cSysID / 系统: 6 letters 800, 2 Chinese 600
    } cases[] = {
        {"中文", 300, 0, 1000, 600},
        {"英文", 0, 300, 700, 800},
        {"中英文", 300, 300, 1000, 800},
    };
    auto view = makeView();
    QFont tiny = view->viewGridView().font(); // narrower than the rule: the rule decides
    tiny.setPixelSize(4);
    view->viewGridView().setFont(tiny);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        chooseMode(*view, QString::fromUtf8(c.mode));
        const FlexGrid &g = view->viewGrid();
        EXPECT_EQ(g.rowHeight(0), c.row0);
        EXPECT_EQ(g.rowHeight(1), c.row1);
        EXPECT_EQ(g.colWidth(2), c.width2);
        EXPECT_EQ(g.colWidth(0), c.width0);
        // The mode survives a reload.
        ASSERT_TRUE(view->loadTableData());
        EXPECT_EQ(g.rowHeight(0), c.row0);
        EXPECT_EQ(g.rowHeight(1), c.row1);
        EXPECT_EQ(g.colWidth(2), c.width2);
    }
}

TEST_F(CaptionsTest, FittedColumnsShowTheirHeadersWholeInTheGridsFont)
{
    // A font wider than the rule's 100 twips a cell: every fitted column is
    // still as wide as its visible header text drawn in it, plus the padding.
    auto view = makeView();
    QFont big = view->viewGridView().font();
    big.setPixelSize(26);
    view->viewGridView().setFont(big);
    const QFontMetrics metrics(big);
    for (const char *mode : {"中文", "英文", "中英文"}) {
        SCOPED_TRACE(mode);
        chooseMode(*view, QString::fromUtf8(mode));
        const FlexGrid &g = view->viewGrid();
        ASSERT_EQ(g.cols(), 4);
        for (int c = 0; c < g.cols(); ++c)
            for (int r = 0; r < 2; ++r)
                if (g.rowHeight(r) > 0) {
                    const QString header = g.textMatrix(r, c);
                    // The view keeps 3 pixels between the text and either border.
                    EXPECT_GE(g.colPixels(c), metrics.horizontalAdvance(header) + 6) << header.toStdString();
                }
    }
    // The rule's width stays where the font needs less.
    QFont tiny = big;
    tiny.setPixelSize(4);
    view->viewGridView().setFont(tiny);
    chooseMode(*view, CaptionBoth);
    EXPECT_EQ(view->viewGrid().colWidth(2), 1000);
}

TEST_F(CaptionsTest, WidthRulesOfTheFit)
{
    FlexGrid g;
    g.setCols(4);
    g.setRows(1);
    insertHeaderRows(g, QStringLiteral("\t数量↓\t名称\t"), QStringLiteral("a\tiQty\tcName\t"),
                     QStringLiteral("int\tint\tnvarchar\ttext"));
    applyCaptionMode(g, CaptionChinese);
    g.setColWidth(2, 0); // hidden: stays hidden
    QFont tiny;          // narrower than the rule: the rule decides
    tiny.setPixelSize(4);
    autoFitColumns(g, tiny);
    EXPECT_EQ(g.colWidth(0), -1);  // no visible header text: default width
    EXPECT_EQ(g.colWidth(1), 800); // the mark counts 2: (4 + 2) x 100 + 200
    EXPECT_EQ(g.colWidth(2), 0);
    EXPECT_EQ(g.colWidth(3), -1);
    applyCaptionMode(g, CaptionEnglish);
    autoFitColumns(g, tiny);
    EXPECT_EQ(g.colWidth(0), 300);
    EXPECT_EQ(g.colWidth(1), 600);
    EXPECT_EQ(g.colWidth(2), 0);
    resetColumnWidths(g, 0); // neither -1 nor positive: nothing changes
    EXPECT_EQ(g.colWidth(1), 600);
    resetColumnWidths(g, -1);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(g.colWidth(c), -1);
}

TEST_F(CaptionsTest, ScriptCaptionsByFieldName)
{
    // cName is known for Accinformation (序号 3), Item (2) and Area (2).
    struct Case {
        const char *script, *field, *caption;
    } cases[] = {
        {"select cName from Accinformation", "cName", "项目名称"},
        {"SELECT CNAME FROM ITEM", "cName", "存货名称"},             // case-insensitive
        {"select * from Items2 where 1=1", "cName", "存货名称"},     // "item" occurs in "items2"
        {"select cName from Plain", "cName", "未定义"},              // known, but not for a named table
        {"select nothing from Accinformation", "nothing", "未定义"}, // unknown field
        {"select cUser_Name from UA_User", "cUser_Name", "操作员姓名"},
        {"select 'x''y' as cName from Area", "cName", "地区名称"}, // lowest 序号 among matching entries
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(
            captionByFieldName(captionSourceOf(*session), QString::fromUtf8(c.script), QString::fromUtf8(c.field)),
            QString::fromUtf8(c.caption));
    }
    // A field name with a quote is found as written.
    addField("Plain", "it's", "带引号", "text", 9);
    EXPECT_EQ(captionByFieldName(captionSourceOf(*session), QStringLiteral("select 1 as [it's] from plain"),
                                 QStringLiteral("it's")),
              QStringLiteral("带引号"));
}

TEST_F(CaptionsTest, ScriptModeRowsCarryTypeCodes)
{
    auto view = makeView();
    view->setScript(QStringLiteral("select i.id, i.cName, a.cName as cArea, i.iQty * 2 from Item i, Area a "
                                   "where a.cCode = '01' order by i.id"));
    view->setMode(TableView::Mode::Script);
    ASSERT_TRUE(view->loadTableData());
    const FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.cols(), 4);
    EXPECT_EQ(rowText(g, 0), QStringLiteral("存货编号|存货名称|未定义|未定义"));
    EXPECT_EQ(g.textMatrix(1, 2), QStringLiteral("cArea"));
    for (int c = 0; c < 4; ++c) {
        bool ok = false;
        g.textMatrix(2, c).toInt(&ok);
        EXPECT_TRUE(ok) << g.textMatrix(2, c).toStdString();
    }
    EXPECT_EQ(g.textMatrix(2, 1), QString::number(view->viewGrid().dataSource()->field(1).type));
    EXPECT_EQ(rowText(g, 3), QStringLiteral("1|螺丝|华东|20"));
}

TEST_F(CaptionsTest, NoProductMeansNoDictionaryQuery)
{
    session->productName = QStringLiteral("unknown");
    session->dictionary.reset(); // any query would fail
    FlexGrid g;
    g.setRows(1);
    bindViewQuery(QStringLiteral("Item"), session->connectionFor(QString()), g, QString());
    loadFieldCaptions(captionSourceOf(*session), QStringLiteral("Item"), g);
    EXPECT_EQ(g.cols(), 4);
    EXPECT_EQ(rowText(g, 0), QStringLiteral("|||"));
    EXPECT_EQ(
        captionByFieldName(captionSourceOf(*session), QStringLiteral("select id from Item"), QStringLiteral("id")),
        CaptionUndefined);
}

} // namespace

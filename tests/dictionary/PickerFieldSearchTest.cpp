// The table picker's field search (which table holds a field, by its name or
// Chinese caption), its size kept in Server.INI, and its keys.

#include "dictionary/DictFixture.h"
#include "dictionary/WidgetDriver.h"

#include "dictionary/TablePicker.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "settings/AppFolders.h"
#include "settings/Settings.h"
#include "support/TestSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nv::test {
namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

/// The visible data rows, each as its cells joined with "/".
QStringList hitRows(const FlexGrid &g)
{
    QStringList out;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        if (g.rowHeight(r) == 0)
            continue;
        QStringList cells;
        for (int c = 0; c < g.cols(); ++c)
            cells << g.textMatrix(r, c);
        out << cells.join(u'/');
    }
    return out;
}

class PickerFieldSearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        f.addPickerRows();
        const QString fields = U("数据库字段文档");
        const char *rows[][4] = {
            {"GL_accvouch", "ino_id", "凭证号", "1"},    {"GL_accvouch", "md", "借方金额", "2"},
            {"GL_accvouch", "mc", "贷方金额", "3"},      {"GL_accsum", "ccode", "科目编码", "1"},
            {"GL_accsum", "md", "借方金额", "2"},        {"Accinformation", "cSysID", "系统编号", "1"},
            {"Lost_table", "mD_f", "外币借方金额", "1"},
        };
        for (const auto &r : rows)
            f.exec(QStringLiteral("insert into [%1] values (?, ?, ?, 'int', ?)").arg(fields),
                   {U(r[0]), U(r[1]), U(r[2]), QString::fromUtf8(r[3]).toInt()});
        picker = std::make_unique<TablePicker>(f.connection(), nullptr, fields);
        m_categoryBox = picker->findChild<QComboBox *>(QStringLiteral("cboTableName"));
        m_filterColumnBox = picker->findChild<QComboBox *>(QStringLiteral("cboFilter"));
        m_filterEdit = picker->findChild<QLineEdit *>(QStringLiteral("txtFilter"));
        m_tableGrid = picker->findChild<FlexGridView *>(QStringLiteral("grdTable"));
        ASSERT_TRUE(m_categoryBox && m_filterColumnBox && m_filterEdit && m_tableGrid);
    }

    DictFixture f;
    TestSeam seam;
    std::unique_ptr<TablePicker> picker;
    QComboBox *m_categoryBox = nullptr, *m_filterColumnBox = nullptr;
    QLineEdit *m_filterEdit = nullptr;
    FlexGridView *m_tableGrid = nullptr;
};

TEST_F(PickerFieldSearch, FindsTablesByFieldCaptionOrNameAndHandsTheFieldOver)
{
    EXPECT_EQ(comboItems(m_filterColumnBox), (QStringList{"表名", "表中文名", "数据库", "字段"}));
    m_filterColumnBox->setCurrentIndex(TablePicker::FieldSearch);
    const FlexGrid &g = picker->grid();
    EXPECT_EQ(g.cols(), 5);
    EXPECT_EQ(g.textMatrix(0, 2), U("字段名"));
    EXPECT_EQ(g.textMatrix(0, 3), U("字段中文名"));
    EXPECT_TRUE(hitRows(g).isEmpty()); // nothing typed: nothing listed

    struct Case {
        const char *category, *text;
        QStringList want;
    } cases[] = {
        // By caption, in 表名 then 序号 order; a field table row whose table
        // the dictionary lacks is listed without a Chinese name.
        {"全部",
         "借方金额",
         {U("GL_accsum/科目总账/md/借方金额/"), U("GL_accvouch/凭证主表/md/借方金额/"),
          U("Lost_table//mD_f/外币借方金额/")}},
        // By name, in any case; narrowing the text narrows the hits.
        {"全部",
         "M",
         {U("GL_accsum/科目总账/md/借方金额/"), U("GL_accvouch/凭证主表/md/借方金额/"),
          U("GL_accvouch/凭证主表/mc/贷方金额/"), U("Lost_table//mD_f/外币借方金额/")}},
        {"全部",
         "MD",
         {U("GL_accsum/科目总账/md/借方金额/"), U("GL_accvouch/凭证主表/md/借方金额/"),
          U("Lost_table//mD_f/外币借方金额/")}},
        {"全部", "md_", {U("Lost_table//mD_f/外币借方金额/")}},
        // The database label comes along; wildcards are plain characters.
        {"全部", "系统", {U("Accinformation/账套参数/cSysID/系统编号/UFSystem")}},
        {"全部", "%", {}},
        // Within the chosen category only.
        {"凭证", "金额", {U("GL_accvouch/凭证主表/md/借方金额/"), U("GL_accvouch/凭证主表/mc/贷方金额/")}},
        {"其它", "编号", {U("Accinformation/账套参数/cSysID/系统编号/UFSystem")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        m_categoryBox->setCurrentText(U(c.category));
        m_filterEdit->setText(U(c.text));
        EXPECT_EQ(hitRows(g), c.want);
    }
    EXPECT_TRUE(seam.messages.empty());

    // Choosing a hit hands over its table, database and field.
    m_categoryBox->setCurrentText(U("全部"));
    m_filterEdit->setText(U("贷方"));
    picker->show();
    m_tableGrid->setFocus();
    pressKey(m_tableGrid, Qt::Key_Return);
    ASSERT_TRUE(picker->choice().has_value());
    EXPECT_EQ(picker->choice()->name, QStringLiteral("GL_accvouch"));
    EXPECT_EQ(picker->choice()->chineseName, U("凭证主表"));
    EXPECT_EQ(picker->choice()->database, QString());
    EXPECT_EQ(picker->choice()->field, QStringLiteral("mc"));

    // Back to the tables: the list is the table list again, chosen without a field.
    m_filterColumnBox->setCurrentIndex(0);
    EXPECT_EQ(g.cols(), 3);
    EXPECT_EQ(g.textMatrix(0, 2), U("数据库"));
    EXPECT_EQ(g.rows(), 4);
    picker->show();
    g.rows(); // the first table is current
    pressKey(m_tableGrid, Qt::Key_Return);
    ASSERT_TRUE(picker->choice().has_value());
    EXPECT_EQ(picker->choice()->name, QStringLiteral("Accinformation"));
    EXPECT_TRUE(picker->choice()->field.isEmpty());
}

TEST_F(PickerFieldSearch, OpensWithFocusInTheSearchBoxAndKeepsItsSize)
{
    QTemporaryDir dir;
    const QString before = appFolder();
    setAppFolder(dir.path());
    {
        QFile ini(dir.filePath(QStringLiteral("Server.INI")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("[Server]\r\nName=x\r\n");
    }
    const QSize design(twipsToPixels(6390), twipsToPixels(4095));
    EXPECT_EQ(picker->size(), design);
    EXPECT_EQ(picker->minimumSize(), design);
    picker->show();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), m_filterEdit);

    // Grown, the list takes the room; the buttons stay at the right edge.
    picker->resize(design + QSize(300, 200));
    QApplication::processEvents();
    EXPECT_EQ(m_tableGrid->width(), twipsToPixels(5055) + 300);
    EXPECT_EQ(m_tableGrid->height(), twipsToPixels(3135) + 200);
    EXPECT_EQ(m_filterEdit->y(), twipsToPixels(3705) + 200);
    const auto *exit = picker->findChild<QWidget *>(QStringLiteral("cmdExit"));
    EXPECT_EQ(exit->x() + exit->width(), twipsToPixels(5295 + 975) + 300);
    picker->reject();
    EXPECT_EQ(
        readSetting(QStringLiteral("WindowSize"), QStringLiteral("TablePicker"), QString()),
        QStringLiteral("%1,%2").arg(pixelsToTwips(design.width() + 300)).arg(pixelsToTwips(design.height() + 200)));

    // The next picker opens in that size.
    TablePicker again(f.connection(), nullptr, U("数据库字段文档"));
    EXPECT_EQ(again.size(), design + QSize(300, 200));
    setAppFolder(before);
}

} // namespace
} // namespace nv::test

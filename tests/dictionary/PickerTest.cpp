#include "dictionary/DictFixture.h"
#include "dictionary/WidgetDriver.h"

#include "connection/ViewState.h"
#include "dictionary/FrmEditTable.h"
#include "dictionary/FrmTableName.h"
#include "dictionary/FrmTableType.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridView.h"
#include "support/TestSeam.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace nv::test {
namespace {

/// 表名 of the grid's visible data rows joined with "|".
QString listed(const FlexGrid &g)
{
    QStringList out;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        if (g.rowHeight(r) != 0)
            out << g.textMatrix(r, 0);
    }
    return out.join(u'|');
}

class PickerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FrmTableName::strLastType.clear();
        f.addPickerRows();
        f.addTable(QStringLiteral("O'Brien"), QStringLiteral("奥布莱恩"), QString(), 1);
        view.lblTablename = &label;
        picker = std::make_unique<FrmTableName>(&view);
        cboTableName = picker->findChild<QComboBox *>(QStringLiteral("cboTableName"));
        cboFilter = picker->findChild<QComboBox *>(QStringLiteral("cboFilter"));
        txtFilter = picker->findChild<QLineEdit *>(QStringLiteral("txtFilter"));
        grdTable = picker->findChild<FlexGridView *>(QStringLiteral("grdTable"));
        ASSERT_TRUE(cboTableName && cboFilter && txtFilter && grdTable);
    }
    void TearDown() override { FrmTableName::strLastType.clear(); }

    QPushButton *button(const char *name) { return picker->findChild<QPushButton *>(QString::fromUtf8(name)); }
    FlexGrid &grid() { return picker->grid(); }

    DictFixture f;
    TestSeam seam;
    ViewState view;
    QLabel label;
    std::unique_ptr<FrmTableName> picker;
    QComboBox *cboTableName = nullptr, *cboFilter = nullptr;
    QLineEdit *txtFilter = nullptr;
    FlexGridView *grdTable = nullptr;
};

TEST_F(PickerTest, LoadsListsWithoutBeingShown)
{
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->objectName(), QStringLiteral("FrmTableName"));
    EXPECT_EQ(picker->windowTitle(), QStringLiteral("数据表名"));
    EXPECT_EQ(picker->size(), QSize(twipsToPixels(6390), twipsToPixels(4095)));
    EXPECT_EQ(comboItems(cboTableName), (QStringList{"全部", "凭证", "科目", "空类", "其它"}));
    EXPECT_EQ(cboTableName->currentText(), QStringLiteral("全部"));
    EXPECT_EQ(comboItems(cboFilter), (QStringList{"表名", "表中文名", "数据库"}));
    EXPECT_EQ(cboFilter->currentIndex(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cboFilter->itemData(i), QVariant(i)) << i;
    EXPECT_FALSE(cboTableName->isEditable());
    EXPECT_FALSE(cboFilter->isEditable());
    EXPECT_TRUE(txtFilter->text().isEmpty());

    struct Control {
        QWidget *widget;
        int width;      // twips
        int height;     // twips; 0: not fixed
        const char *tip;
    };
    const Control controls[] = {
        {cboTableName, 5055, 0, "选择查询方式"},
        {grdTable, 5055, 3135, ""},
        {cboFilter, 1215, 0, "选择查询方式"},
        {txtFilter, 3735, 0, ""},
    };
    for (const Control &c : controls) {
        EXPECT_EQ(c.widget->width(), twipsToPixels(c.width)) << c.widget->objectName().toStdString();
        if (c.height) {
            EXPECT_EQ(c.widget->height(), twipsToPixels(c.height)) << c.widget->objectName().toStdString();
        }
        EXPECT_EQ(c.widget->toolTip(), QString::fromUtf8(c.tip)) << c.widget->objectName().toStdString();
    }
    const std::pair<const char *, const char *> buttons[] = {
        {"cmdType", "类别(&T)"}, {"cmdChange", "修改(&C)"}, {"cmdOK", "确定(&Y)"}, {"cmdExit", "退出(&X)"}};
    for (const auto &[name, caption] : buttons) {
        ASSERT_NE(button(name), nullptr) << name;
        EXPECT_EQ(button(name)->text(), QString::fromUtf8(caption)) << name;
    }

    FlexGrid &g = grid();
    EXPECT_EQ(g.fixedRows(), 1);
    EXPECT_EQ(g.cols(), 3);
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("表名"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("表中文名"));
    EXPECT_EQ(g.textMatrix(0, 2), QStringLiteral("数据库"));
    EXPECT_EQ(g.colWidth(0), 2000);
    EXPECT_EQ(g.colWidth(1), 2000);
    EXPECT_EQ(g.colWidth(2), 700);
    EXPECT_EQ(listed(g), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien"));
    EXPECT_EQ(g.textMatrix(1, 2), QStringLiteral("UFSystem"));
    EXPECT_TRUE(seam.messages.empty());
}

TEST_F(PickerTest, NoCategoriesGivesAllAndOtherOnly)
{
    f.exec(QStringLiteral("delete from [数据表分类]"));
    picker->RefreshCategories();
    EXPECT_EQ(comboItems(cboTableName), (QStringList{"全部", "其它"}));
}

TEST_F(PickerTest, CategoryAndFilterTextNarrowTheListOnEveryChange)
{
    cboTableName->setCurrentIndex(cboTableName->findText(QStringLiteral("凭证")));
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accvouch|O'Brien"));
    typeText(txtFilter, QStringLiteral("O'"));
    EXPECT_EQ(listed(grid()), QStringLiteral("O'Brien"));
    txtFilter->clear();
    typeText(txtFilter, QStringLiteral("G"));
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accvouch"));
    typeText(txtFilter, QStringLiteral("Lx"));   // "GLx": nothing
    EXPECT_EQ(listed(grid()), QString());
    EXPECT_EQ(grid().rows(), 2);
    EXPECT_EQ(grid().rowHeight(1), 0);

    cboTableName->setCurrentIndex(cboTableName->findText(QStringLiteral("其它")));
    txtFilter->setText(QStringLiteral("_cc"));   // _ is any one character
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation"));

    // Another filter column clears the text and lists again without filter.
    cboFilter->setCurrentIndex(1);
    EXPECT_TRUE(txtFilter->text().isEmpty());
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation"));
    txtFilter->setText(QStringLiteral("科目"));
    cboTableName->setCurrentIndex(0);
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accsum"));

    // Choosing the column already shown clears the text and lists again.
    f.addTable(QStringLiteral("Zeta"), QStringLiteral("新表"), QString(), 2);
    emit cboFilter->activated(1);
    EXPECT_TRUE(txtFilter->text().isEmpty());
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien|Zeta"));
    // Without filter text another column runs no query: a table added now
    // shows at the next query only.
    f.addTable(QStringLiteral("Zz"), QStringLiteral("又一个"), QString(), 2);
    cboFilter->setCurrentIndex(0);
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien|Zeta"));
    typeText(txtFilter, QStringLiteral("z"));
    EXPECT_EQ(listed(grid()), QStringLiteral("Zeta|Zz"));
}

TEST_F(PickerTest, EnterInFilterTextMovesToGridAndEnterInGridChoosesTable)
{
    picker->show();
    txtFilter->setFocus();
    typeText(txtFilter, QStringLiteral("sum"));
    pressKey(txtFilter, Qt::Key_Return);
    EXPECT_TRUE(picker->isVisible());
    pressKey(grdTable, Qt::Key_Return);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(view.strTableName, QStringLiteral("GL_accsum"));
    EXPECT_EQ(view.strDBSource, QString());
    EXPECT_EQ(label.text(), QStringLiteral("GL_accsum--科目总账"));
}

TEST_F(PickerTest, ChoosingHidesAndKeepsStateForTheNextDisplay)
{
    seam.onDialog = [&](QDialog &) {
        cboTableName->setCurrentIndex(cboTableName->findText(QStringLiteral("凭证")));
        txtFilter->setText(QStringLiteral("vouch"));
        doubleClickCell(grdTable, 1, 0);
        return picker->result();
    };
    EXPECT_EQ(ui::ExecModal(*picker), int(QDialog::Accepted));
    EXPECT_EQ(view.strTableName, QStringLiteral("GL_accvouch"));
    EXPECT_EQ(label.text(), QStringLiteral("GL_accvouch--凭证主表"));

    // The second display finds everything as it was left; 确定 chooses the current row.
    seam.onDialog = [&](QDialog &) {
        EXPECT_EQ(cboTableName->currentText(), QStringLiteral("凭证"));
        EXPECT_EQ(txtFilter->text(), QStringLiteral("vouch"));
        cboTableName->setCurrentIndex(0);
        txtFilter->setText(QStringLiteral("Acc"));
        grid().setRow(1);
        button("cmdOK")->click();
        return picker->result();
    };
    ui::ExecModal(*picker);
    EXPECT_EQ(view.strTableName, QStringLiteral("Accinformation"));
    EXPECT_EQ(view.strDBSource, QStringLiteral("UFSystem"));
    EXPECT_EQ(label.text(), QStringLiteral("Accinformation--账套参数"));
}

TEST_F(PickerTest, ExitUnloadsSoTheNextDisplayStartsAfresh)
{
    FrmTableName::strLastType = QStringLiteral("科目");
    seam.onDialog = [&](QDialog &) {
        cboFilter->setCurrentIndex(1);
        txtFilter->setText(QStringLiteral("凭证"));
        button("cmdExit")->click();
        return picker->result();
    };
    EXPECT_EQ(ui::ExecModal(*picker), int(QDialog::Rejected));
    EXPECT_TRUE(view.strTableName.isEmpty());
    EXPECT_TRUE(label.text().isEmpty());
    seam.onDialog = [&](QDialog &) {
        EXPECT_TRUE(txtFilter->text().isEmpty());
        EXPECT_EQ(cboFilter->currentIndex(), 0);
        EXPECT_EQ(cboTableName->currentText(), QStringLiteral("科目"));
        EXPECT_EQ(listed(grid()), QStringLiteral("GL_accsum"));
        picker->reject();   // the close box
        return picker->result();
    };
    ui::ExecModal(*picker);
    EXPECT_TRUE(view.strTableName.isEmpty());
}

TEST_F(PickerTest, EmptyCategoryAndNoMatchChooseNothingButTheHeaderSorts)
{
    picker->show();
    cboTableName->setCurrentIndex(cboTableName->findText(QStringLiteral("空类")));
    EXPECT_EQ(grid().rows(), 2);
    EXPECT_NE(grid().rowHeight(1), 0);   // the outer join's empty row
    EXPECT_EQ(grid().textMatrix(1, 0), QString());
    doubleClickCell(grdTable, 1, 0);
    button("cmdOK")->click();
    EXPECT_TRUE(picker->isVisible());
    EXPECT_TRUE(view.strTableName.isEmpty());

    cboTableName->setCurrentIndex(0);
    txtFilter->setText(QStringLiteral("nothing"));
    doubleClickCell(grdTable, 1, 1);
    EXPECT_TRUE(picker->isVisible());
    doubleClickCell(grdTable, 0, 1);
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↓"));
    EXPECT_TRUE(picker->isVisible());

    // With the pointer still on the header, Enter and 确定 sort as well.
    pressKey(grdTable, Qt::Key_Return);
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↑"));
    button("cmdOK")->click();
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↓"));
    EXPECT_TRUE(picker->isVisible());

    txtFilter->clear();
    doubleClickCell(grdTable, 0, 1);   // the new list has fresh headers: descending
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↓"));
    EXPECT_EQ(grid().textMatrix(1, 1), QStringLiteral("账套参数"));
    doubleClickCell(grdTable, 0, 1);
    EXPECT_EQ(grid().textMatrix(0, 1), QStringLiteral("表中文名↑"));
    EXPECT_EQ(grid().textMatrix(1, 1), QStringLiteral("凭证主表"));
    EXPECT_TRUE(view.strTableName.isEmpty());
}

TEST_F(PickerTest, ChangeIsRefusedOnAll)
{
    int dialogs = 0;
    seam.onDialog = [&](QDialog &) { return ++dialogs, 0; };
    button("cmdChange")->click();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].text, QStringLiteral("请先选择该表类别！"));
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Question);
    EXPECT_EQ(seam.messages[0].title, QStringLiteral("Norvane"));
    EXPECT_EQ(seam.messages[0].buttons, ui::Buttons::Ok);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(FrmTableName::strLastType, QStringLiteral("全部"));
}

TEST_F(PickerTest, ChangeOpensThePropertiesEditorAndRelists)
{
    cboTableName->setCurrentIndex(cboTableName->findText(QStringLiteral("凭证")));
    grid().setRow(2);   // O'Brien
    seam.onDialog = [&](QDialog &d) {
        auto *editor = qobject_cast<frmEditTable *>(&d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return 0;
        EXPECT_EQ(editor->EngName, QStringLiteral("O'Brien"));
        EXPECT_EQ(editor->ChiName, QStringLiteral("奥布莱恩"));
        EXPECT_EQ(editor->TType, QStringLiteral("凭证"));
        EXPECT_EQ(d.findChild<QGroupBox *>(QStringLiteral("fraName"))->title(), QStringLiteral("O'Brien"));
        d.findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("  新名字 "));
        auto *cbo = d.findChild<QComboBox *>(QStringLiteral("cboTableName"));
        cbo->setCurrentIndex(cbo->findText(QStringLiteral("科目")));
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
    button("cmdChange")->click();
    EXPECT_TRUE(seam.messages.empty());
    EXPECT_EQ(FrmTableName::strLastType, QStringLiteral("凭证"));
    EXPECT_EQ(cboTableName->currentText(), QStringLiteral("凭证"));
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accvouch"));
    cboTableName->setCurrentIndex(cboTableName->findText(QStringLiteral("科目")));
    EXPECT_EQ(listed(grid()), QStringLiteral("GL_accsum|O'Brien"));
    EXPECT_EQ(f.column(QStringLiteral("select [表中文名] from [数据库表文档] where [表名] = 'O''Brien'")),
              QStringLiteral("新名字"));
}

TEST_F(PickerTest, CategoryEditorChangesShowInTheListAndForgottenCategoryFallsBackToAll)
{
    FrmTableName::strLastType = QStringLiteral("科目");
    seam.onDialog = [&](QDialog &d) {
        auto *editor = qobject_cast<frmTableType *>(&d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return 0;
        FlexGrid &g = editor->grid();
        g.setTextMatrix(2, 1, QStringLiteral("科目表"));   // rename 科目
        g.setTextMatrix(3, 1, QString());                  // remove 空类
        g.setTextMatrix(4, 0, QStringLiteral("9"));         // the empty row: a new one
        g.setTextMatrix(4, 1, QStringLiteral("新类"));
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        return d.result();
    };
    picker->RefreshCategories();
    EXPECT_EQ(cboTableName->currentText(), QStringLiteral("科目"));
    button("cmdType")->click();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(comboItems(cboTableName), (QStringList{"全部", "凭证", "科目表", "新类", "其它"}));
    EXPECT_EQ(cboTableName->currentText(), QStringLiteral("全部"));
}

TEST_F(PickerTest, MissingDictionaryTablesLeaveThePickerUsable)
{
    f.exec(QStringLiteral("drop table [数据表分类]"));
    picker->RefreshCategories();
    ASSERT_EQ(seam.messages.size(), 1u);   // the category list is reported
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(comboItems(cboTableName), (QStringList{"全部", "其它"}));
    picker->RefreshTables();
    EXPECT_EQ(listed(grid()), QStringLiteral("Accinformation|GL_accsum|GL_accvouch|O'Brien"));
    cboTableName->setCurrentIndex(1);   // 其它 needs the category table: an empty list, no message
    EXPECT_EQ(listed(grid()), QString());
    EXPECT_EQ(grid().textMatrix(0, 0), QStringLiteral("表名"));
    f.exec(QStringLiteral("drop table [数据库表文档]"));
    cboTableName->setCurrentIndex(0);
    EXPECT_EQ(listed(grid()), QString());
    EXPECT_EQ(seam.messages.size(), 1u);
    button("cmdOK")->click();
    EXPECT_TRUE(view.strTableName.isEmpty());
}

} // namespace
} // namespace nv::test

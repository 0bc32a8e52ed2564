/*
 * Follows the login dialog along its working path, from the saved settings to the open main
 * window. Settings are written first, because the dialog reads them when LoginDriver creates it;
 * connectClick then fills the product, account-set and year lists, choose changes them, and
 * okClick opens both connections and saves the choices. The results are read from the dialog's
 * session before confirming and from mainSession() afterwards. EachProduct repeats the whole path
 * for a table of products, whose database names are formed in different ways.
 */
#include "LoginTestSupport.h"

#include "db/Connection.h"
#include "settings/ProductProfile.h"

using namespace nv;
using namespace nv::test;

namespace {

class LoginFlow : public DemoFolder {};

TEST_F(LoginFlow, LoadShowsSavedServerLoginAndPasswordAndTheProductList)
{
    // The ';' and '}' have a meaning in connection strings, so this also shows that the password
    // is stored and loaded unchanged.
    savePassword(QStringLiteral("s;e}cret"));
    LoginDriver d(shell());
    EXPECT_EQ(d.dlg->windowTitle(), QStringLiteral("  数据源配置"));
    EXPECT_EQ(d.edit("txtServerName")->text(), server());
    EXPECT_EQ(d.edit("txtUser")->text(), QStringLiteral("sa"));
    EXPECT_EQ(d.edit("txtPwd")->text(), QStringLiteral("s;e}cret"));
    EXPECT_EQ(d.edit("txtPwd")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(LoginDriver::items(d.combo("cboSoft")), demo::demoProducts());
    // The products are listed on loading, but the saved one is selected only after connecting.
    EXPECT_EQ(d.combo("cboSoft")->currentIndex(), -1);
    EXPECT_TRUE(d.panel("PicDB")->isVisible());
    EXPECT_FALSE(d.panel("PicZT")->isVisible());
    EXPECT_TRUE(d.button("cmdCancel")->isVisible());
    // Already enabled while its panel is hidden; only an empty account or year list disables it
    // later.
    EXPECT_TRUE(d.button("cmdOK")->isEnabled());
    for (const char *c : {"cboSoft", "cboZT", "cboYear"})
        EXPECT_EQ(d.combo(c)->toolTip(), QStringLiteral("选择查询方式")) << c;
    EXPECT_FALSE(d.dlg->yearListShown());
}

TEST_F(LoginFlow, PlainPasswordOfAnEarlierInstallationIsReadAsIt)
{
    // Written straight to the settings, bypassing savePassword, so the stored text is not in
    // protected form. The dialog must then show it as it stands.
    writeSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), QStringLiteral("plain123"));
    LoginDriver d(shell());
    EXPECT_EQ(d.edit("txtPwd")->text(), QStringLiteral("plain123"));
}

TEST_F(LoginFlow, ConnectRestoresTheSavedProductAccountSetAndYear)
{
    LoginDriver d(shell());
    d.connectClick();
    // The messages are checked first, so a failing connection prints its own text beside the
    // failed expectations.
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_FALSE(d.panel("PicDB")->isVisible());
    EXPECT_TRUE(d.panel("PicZT")->isVisible());
    EXPECT_EQ(d.combo("cboSoft")->currentText(), QStringLiteral("用友通"));
    EXPECT_EQ(LoginDriver::items(d.combo("cboZT")),
              (QStringList{QStringLiteral("[001]诺凡示范贸易有限公司"), QStringLiteral("[002]华青机电设备有限公司"),
                           QStringLiteral("[003]新建未启用帐套")}));
    EXPECT_EQ(d.combo("cboZT")->currentIndex(), 0);
    EXPECT_TRUE(d.dlg->yearListShown());
    EXPECT_EQ(LoginDriver::items(d.combo("cboYear")), (QStringList{QStringLiteral("2023"), QStringLiteral("2024")}));
    // 2024 is the second entry, so this proves that the saved year was applied and the list did
    // not just stay on its first entry.
    EXPECT_EQ(d.combo("cboYear")->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(d.dlg->session()->serverName, server());
    EXPECT_EQ(d.dlg->session()->userName, QStringLiteral("sa"));
    // Stops here if there is no catalog, since the next line goes through the pointer.
    ASSERT_TRUE(d.dlg->session()->catalog);
    EXPECT_EQ(d.dlg->session()->catalog->state(), 1);
    EXPECT_EQ(d.dlg->session()->profile.catalogDb, QStringLiteral("UFSystem"));
}

TEST_F(LoginFlow, SavedValuesNotInTheListsLeaveTheFirstEntries)
{
    // None of the three values occurs in the demo lists. A stale setting must not raise a message
    // or leave the account set and year empty.
    writeSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), QStringLiteral("[009]不存在"));
    writeSetting(QStringLiteral("Year"), QStringLiteral("Year"), QStringLiteral("1999"));
    writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QStringLiteral("已删除的产品"));
    LoginDriver d(shell());
    d.connectClick();
    // No product selected: the empty name classifies as T6 and lists the UFSystem account sets.
    EXPECT_EQ(d.combo("cboSoft")->currentIndex(), -1);
    EXPECT_TRUE(d.dlg->yearListShown());
    EXPECT_EQ(d.combo("cboZT")->currentText(), QStringLiteral("[001]诺凡示范贸易有限公司"));
    // The list holds 2023 and 2024; with 1999 not found, the first entry stays selected.
    EXPECT_EQ(d.combo("cboYear")->currentText(), QStringLiteral("2023"));
    EXPECT_TRUE(seam.messages.empty());
}

// One row of the product table. The strings are UTF-8 literals, so the test reads them with
// fromUtf8.
struct ProductCase {
    // Ends the generated test name, so it has to be unique and may hold only letters, digits and
    // underscores.
    const char *tag;
    const char *product;
    // Tells whether the product keeps a database per year, and so whether the year list and its
    // label are shown.
    bool years;
    const char *firstEntry;
    // Formed in three ways in the table: id and year give "ufdata_001_2024", the bracketed text
    // can be the name itself as in "smt_demo_01", or the id follows a prefix as in "uf_ndj_001".
    const char *database;
    // A table that must exist in the opened database, which a matching name alone would not prove.
    const char *defaultTable;
};

class EachProduct : public DemoFolder, public ::testing::WithParamInterface<ProductCase> {};

TEST_P(EachProduct, ConfirmFormsTheDatabaseNameOpensBothConnectionsAndShowsTheMainWindow)
{
    const ProductCase &c = GetParam();
    // Saved before the dialog is created, so that connecting selects this product without a call
    // to choose.
    writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QString::fromUtf8(c.product));
    savePassword(QStringLiteral("pw"));
    LoginDriver d(shell());
    d.connectClick();
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(d.combo("cboSoft")->currentText(), QString::fromUtf8(c.product));
    EXPECT_EQ(d.dlg->yearListShown(), c.years);
    EXPECT_EQ(d.dlg->findChild<QLabel *>(QStringLiteral("labYear"))->isVisible(), c.years);
    EXPECT_EQ(d.combo("cboZT")->currentText(), QString::fromUtf8(c.firstEntry));

    d.okClick();
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(mainSession()->databaseName, QString::fromUtf8(c.database));
    EXPECT_EQ(mainSession()->productName, QString::fromUtf8(c.product));
    ASSERT_TRUE(mainSession()->accountSet && mainSession()->dictionary);
    EXPECT_EQ(mainSession()->accountSet->state(), 1);
    EXPECT_EQ(mainSession()->dictionary->state(), 1);
    // The dictionary list runs parallel to the product list, so the product's index picks the
    // expected file.
    EXPECT_EQ(mainSession()->dictionaryFile,
              demo::demoDictionaries().at(demo::demoProducts().indexOf(QString::fromUtf8(c.product))));
    // The account-set database really is the one named: its default table is there.
    EXPECT_EQ(defaultTableFor(classifyProduct(mainSession()->productName)), QString::fromUtf8(c.defaultTable));
    QStringList tables;
    // Qt allows a QSqlDatabase to be used only in the thread that opened it, so the query runs
    // inside call(). The result lands in a local by reference, which relies on call() returning
    // after the lambda has finished.
    mainSession()->accountSet->call([&] { tables = mainSession()->accountSet->database().tables(); });
    EXPECT_TRUE(tables.contains(QString::fromUtf8(c.defaultTable)));

    // The dialog may be deleted already or merely hidden while its deletion is pending; both count
    // as closed.
    EXPECT_TRUE(d.dlg.isNull() || !d.dlg->isVisible());
    const auto mains = openWindows<MainWindow>();
    // The lines below use front(), which needs an entry in the list.
    ASSERT_EQ(mains.size(), 1);
    EXPECT_TRUE(mains.front()->isMaximized());
    ASSERT_NE(mains.front()->documentWindow(), nullptr);
    EXPECT_EQ(mains.front()->documentWindow()->objectName(), QStringLiteral("mdiTableData"));

    // The six values were saved, the password in protected form.
    EXPECT_EQ(readSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), {}), QString::fromUtf8(c.product));
    EXPECT_EQ(readSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), {}), QString::fromUtf8(c.firstEntry));
    EXPECT_EQ(readSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), {}), server());
    EXPECT_EQ(readSetting(QStringLiteral("UserName"), QStringLiteral("User"), {}), QStringLiteral("sa"));
    const QString stored = readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {});
    // The raw setting must differ from the typed password, while savedPassword() still gives it
    // back.
    EXPECT_NE(stored, QStringLiteral("pw"));
    EXPECT_EQ(savedPassword(), QStringLiteral("pw"));
    // Closing the login after a success must not count as ending the program.
    EXPECT_EQ(programEnds, 0);
}

// The first four rows share one account set and differ only in product, so they test the naming
// rule per product. The lambda names a test by its tag, for example ".../SMT10", which keeps the
// non-ASCII product names out of test names.
INSTANTIATE_TEST_SUITE_P(
    Products, EachProduct,
    ::testing::Values(ProductCase{"UFT", "用友通", true, "[001]诺凡示范贸易有限公司", "ufdata_001_2024",
                                  "Accinformation"},
                      ProductCase{"T3", "T3", true, "[001]诺凡示范贸易有限公司", "ufdata_001_2024", "Accinformation"},
                      ProductCase{"T6", "T6", true, "[001]诺凡示范贸易有限公司", "ufdata_001_2024", "Accinformation"},
                      ProductCase{"U6", "U6", true, "[001]诺凡示范贸易有限公司", "ufdata_001_2024", "Accinformation"},
                      ProductCase{"SMT", "商贸通标准版", false, "[smt_demo_01]商贸示范一店", "smt_demo_01", "Area"},
                      ProductCase{"SMTFZ", "商贸通服装版", false, "[smtfz_demo_01]服装示范店", "smtfz_demo_01", "Area"},
                      ProductCase{"SMT10", "商贸通10.0", false, "[001]诺凡示范商贸（10.0版）", "uf_ndj_001", "Item"}),
    [](const ::testing::TestParamInfo<ProductCase> &info) { return std::string(info.param.tag); });

TEST_F(LoginFlow, ChoosingAnotherAccountSetAndYearOpensThatDatabase)
{
    LoginDriver d(shell());
    d.connectClick();
    d.choose("cboZT", QStringLiteral("[002]华青机电设备有限公司"));
    // The year list must be refilled for the new account set: 2023 belonged to the first one and
    // has to disappear.
    EXPECT_EQ(LoginDriver::items(d.combo("cboYear")), QStringList{QStringLiteral("2024")});
    d.okClick();
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(mainSession()->accountId, QStringLiteral("002"));
    EXPECT_EQ(mainSession()->databaseName, QStringLiteral("ufdata_002_2024"));
    EXPECT_EQ(mainSession()->accountSet->state(), 1);
}

TEST_F(LoginFlow, HiddenYearListStillSavesItsText)
{
    LoginDriver d(shell());
    d.connectClick();
    // Differs from the restored 2024, so the value read back below can only come from this choice.
    d.choose("cboYear", QStringLiteral("2023"));
    // This product has no years. The list is hidden but keeps its text, and confirm saves that
    // text while leaving it out of the database name.
    d.choose("cboSoft", QStringLiteral("商贸通标准版"));
    EXPECT_FALSE(d.dlg->yearListShown());
    d.okClick();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(readSetting(QStringLiteral("Year"), QStringLiteral("Year"), {}), QStringLiteral("2023"));
    EXPECT_EQ(mainSession()->databaseName, QStringLiteral("smt_demo_01"));
}

TEST_F(LoginFlow, AnAccountIdWithAQuoteListsItsYears)
{
    // In SQL a doubled quote stands for one, so '0''4' stores the id 0'4. The year query has to
    // double it again, or the statement would end early and the list stay empty.
    sql(serverFile(QStringLiteral("UFSystem.sqlite")),
        {QStringLiteral("insert into UA_Account (cAcc_ID, cAcc_Name) values ('0''4', '引号帐套')"),
         QStringLiteral("insert into UA_Period (cAcc_ID, iYear, iId) values ('0''4', 2022, 1)")});
    LoginDriver d(shell());
    d.connectClick();
    d.choose("cboZT", QStringLiteral("[0'4]引号帐套"));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(LoginDriver::items(d.combo("cboYear")), QStringList{QStringLiteral("2022")});
    EXPECT_TRUE(d.button("cmdOK")->isEnabled());
}

TEST_F(LoginFlow, CancelClosesTheDialog)
{
    LoginDriver d(shell());
    d.button("cmdCancel")->click();
    // The closed dialog is deleted later through the event loop; without this the pointer would
    // not be null yet.
    flushDeletes();
    EXPECT_TRUE(d.dlg.isNull());
    EXPECT_TRUE(openWindows<MainWindow>().isEmpty());
}

} // namespace

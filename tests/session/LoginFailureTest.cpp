/*
 * Drives the login dialog into failures and checks the message, the panel on show and what was
 * saved. A test damages the demo data or types a bad value, clicks through the server step (PicDB)
 * and, where reached, the choice step (PicZT), then reads the report from seam.messages. That list
 * keeps growing, so it is cleared before a later step is judged and then holds exactly one entry.
 * Files have to be damaged before the click that opens them. Looping tests delete the dialog at
 * the end of a round so that the next one starts anew.
 */
#include "LoginTestSupport.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"

using namespace nv;
using namespace nv::test;

namespace {

class LoginFailure : public DemoFolder {};

// Expected here only when the driver cannot carry the typed password, not when the server is out
// of reach.
const QString WrongLogin = QStringLiteral("输入数据库用户名或密码有误,请重新输入！");
/// The first line for a server that was never reached.
const QString CannotReach = QStringLiteral("无法连接到服务器“");
// First line when the server step was passed but the product's catalog database did not open.
const QString NoServer = QStringLiteral("可能由于服务器断开或设置不正确,未能连接服务器,请查看！");
// The whole text, with no cause below it. A failed account query gives the same words as an empty
// table.
const QString NoAccounts = QStringLiteral("没有可供导入的帐套，请先新建帐套！");
const QString NoYears = QStringLiteral("没有可供选择的年度...");
// First line of a failed confirm; the cause follows on the next line.
const QString OpenFailed = QStringLiteral("连接数据库出错，请查看!");

/// A failure message's fixed first line and the cause below it.
QString firstLine(const QString &text)
{
    // Text without a line break comes back whole.
    return text.section(u'\n', 0, 0);
}
QString cause(const QString &text)
{
    // Runs from the first line break to the end, so "A\nB\nC" gives "B\nC". A one-line message
    // gives an empty string, which is how a missing cause is noticed.
    return text.section(u'\n', 1);
}

TEST_F(LoginFailure, WrongFolderOrHostKeepsTheServerStepAndTouchesNothing)
{
    // One value takes the local folder route, the other the network route as host and port. Both
    // must end in the same state.
    for (const QString &typed : {dir.filePath(QStringLiteral("no-such-folder")), QStringLiteral("127.0.0.1,9")}) {
        seam.messages.clear();
        // Taken before the dialog exists, so a write while loading would be noticed as well as one
        // while connecting.
        const QByteArray before = bytes(settingsPath());
        LoginDriver d(shell());
        d.edit("txtServerName")->setText(typed);
        d.edit("txtPwd")->setText(QStringLiteral("secret"));
        d.connectClick();
        // Stops the test when the count is wrong, because the lines below index messages[0].
        ASSERT_EQ(seam.messages.size(), 1u) << typed.toStdString();
        // Not a wrong password: the server was never reached, and its name is told.
        EXPECT_TRUE(firstLine(seam.messages[0].text).startsWith(CannotReach + typed + u'”'))
            << seam.messages[0].text.toStdString();
        EXPECT_FALSE(cause(seam.messages[0].text).isEmpty());
        EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
        EXPECT_EQ(seam.messages[0].buttons, ui::Buttons::Ok);
        // An empty title and the application title are both accepted.
        EXPECT_TRUE(seam.messages[0].title.isEmpty() || seam.messages[0].title == ui::AppTitle);
        EXPECT_TRUE(d.panel("PicDB")->isVisible());
        EXPECT_FALSE(d.panel("PicZT")->isVisible());
        // The whole password is selected, so typing replaces it at once.
        EXPECT_EQ(d.edit("txtPwd")->selectedText(), QStringLiteral("secret"));
        // Without an active window Qt reports no focus widget, as can happen on a headless
        // platform; focus is then not judged.
        EXPECT_TRUE(d.edit("txtPwd")->hasFocus() || QApplication::focusWidget() == nullptr);
        // The session must not take over typed values until the server has answered.
        EXPECT_TRUE(d.dlg->session()->serverName.isEmpty() && d.dlg->session()->userName.isEmpty() &&
                    d.dlg->session()->password.isEmpty());
        EXPECT_FALSE(d.dlg->session()->catalog);
        EXPECT_EQ(bytes(settingsPath()), before);
        delete d.dlg.data();
    }
}

TEST_F(LoginFailure, FailedTestLoginNamesTheCauseTheDriverGave)
{
    // The installed driver decides which cases run: the folder case needs none, the network cases
    // need a driver name, and the brace case needs a driver that cannot take a brace.
    const SqlServerDriver &driver = findSqlServerDriver();
    struct Case {
        const char *label;
        QString server;
        QString password;
        QStringList cause;           // words of the second line
        // Cases that leave this out expect an unreachable server; the brace case overrides it with
        // WrongLogin.
        QString first = CannotReach; // the start of the first line
    };
    std::vector<Case> cases = {
        {"missing local folder",
         dir.filePath(QStringLiteral("no-such-folder")),
         QStringLiteral("Secret#1"),
         {QStringLiteral("本机没有文件夹"), dir.filePath(QStringLiteral("no-such-folder"))}},
    };
    if (!driver.driver.isEmpty()) {
        cases.push_back({"closed port",
                         QStringLiteral("127.0.0.1,9"),
                         QStringLiteral("Secret#1"),
                         {QStringLiteral("Unable to connect")}});
        // The .invalid domain is reserved and never resolves, so the lookup fails on any network.
        cases.push_back({"unknown host",
                         QStringLiteral("no-such-host.invalid"),
                         QStringLiteral("Secret#1"),
                         {QStringLiteral("Unknown host")}});
    }
    // The address is the closed port again, yet the first line must be WrongLogin: the password is
    // turned down before a connection attempt could report the port. The version in the cause is
    // filled in from the driver found, so 1 and 3 would read "1.3".
    if (driver.cannotTakeBrace())
        cases.push_back({"password with a brace on FreeTDS before 1.4",
                         QStringLiteral("127.0.0.1,9"),
                         QStringLiteral("Se}cret#1"),
                         {QStringLiteral("含有字符“}”"),
                          QStringLiteral("FreeTDS 驱动（%1.%2 版）").arg(driver.freeTdsMajor).arg(driver.freeTdsMinor),
                          QStringLiteral("升级 FreeTDS 到 1.4")},
                         WrongLogin});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        seam.messages.clear();
        LoginDriver d(shell());
        d.edit("txtServerName")->setText(c.server);
        d.edit("txtPwd")->setText(c.password);
        d.connectClick();
        ASSERT_EQ(seam.messages.size(), 1u);
        const QString text = seam.messages[0].text;
        EXPECT_TRUE(firstLine(text).startsWith(c.first)) << text.toStdString();
        // Driver wording may differ in letter case, so words are matched without regard to it.
        for (const QString &word : c.cause)
            EXPECT_TRUE(cause(text).contains(word, Qt::CaseInsensitive)) << text.toStdString();
        // The cause can quote driver text, so this makes sure the password did not travel along
        // with it.
        EXPECT_FALSE(text.contains(c.password)) << text.toStdString();
        EXPECT_TRUE(d.panel("PicDB")->isVisible());
        delete d.dlg.data();
    }
}

TEST_F(LoginFailure, CatalogThatCannotBeOpenedShowsTheServerMessage)
{
    // Only the catalog file goes. The server folder stays, so the server step succeeds and the
    // failure belongs to the choice step.
    QFile::remove(serverFile(QStringLiteral("UFSystem.sqlite")));
    LoginDriver d(shell());
    d.connectClick();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(firstLine(seam.messages[0].text), NoServer);
    EXPECT_TRUE(cause(seam.messages[0].text).contains(QStringLiteral("UFSystem"))) << seam.lastText().toStdString();
    EXPECT_EQ(seam.messages[0].title, QStringLiteral("服务连接出错提示"));
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
    // The dialog has moved on to the choice step despite the message, so another product can still
    // be picked.
    EXPECT_TRUE(d.panel("PicZT")->isVisible());
    EXPECT_EQ(d.combo("cboZT")->count(), 0);
    EXPECT_FALSE(d.dlg->session()->catalog);

    // A product whose catalog is there lists its account sets; going back keeps them.
    seam.messages.clear();
    d.choose("cboSoft", QStringLiteral("商贸通标准版"));
    EXPECT_TRUE(seam.messages.empty());
    // Kept for comparison after the failing product is chosen again.
    const QStringList listed = LoginDriver::items(d.combo("cboZT"));
    EXPECT_EQ(listed.size(), 2);
    d.choose("cboSoft", QStringLiteral("T3"));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(firstLine(seam.messages[0].text), NoServer);
    // A failed catalog leaves the previous product's entries in the list instead of emptying it.
    EXPECT_EQ(LoginDriver::items(d.combo("cboZT")), listed);
}

TEST_F(LoginFailure, EmptyOrFailingAccountListDisablesConfirm)
{
    struct Case {
        const char *label;
        QString statement;
    };
    // The first case leaves a valid table without rows, the second makes the query itself fail.
    // Both must look alike to the user.
    for (const Case &c : {Case{"empty", QStringLiteral("delete from UA_Account")},
                          Case{"missing table", QStringLiteral("drop table UA_Account")}}) {
        SCOPED_TRACE(c.label);
        demo::DemoOptions o;
        // The demo is built anew in each round so that damage from one case does not reach the
        // next; the low row counts keep that quick.
        o.fresh = true;
        o.largeRows = o.smallRows = 10;
        demo::generateDemo(dir.path(), o);
        sql(serverFile(QStringLiteral("UFSystem.sqlite")), {c.statement});
        seam.messages.clear();
        LoginDriver d(shell());
        // Typed in, so the round does not depend on the server name stored in the settings.
        d.edit("txtServerName")->setText(server());
        d.connectClick();
        ASSERT_EQ(seam.messages.size(), 1u);
        // The full text is compared, so a database error from the missing table must not be
        // appended.
        EXPECT_EQ(seam.messages[0].text, NoAccounts);
        EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
        EXPECT_EQ(d.combo("cboZT")->count(), 0);
        EXPECT_FALSE(d.button("cmdOK")->isEnabled());
        EXPECT_TRUE(d.panel("PicZT")->isVisible());

        // Another product with account sets enables 确认 again.
        seam.messages.clear();
        d.choose("cboSoft", QStringLiteral("商贸通10.0"));
        EXPECT_TRUE(seam.messages.empty());
        EXPECT_EQ(d.combo("cboZT")->count(), 2);
        EXPECT_TRUE(d.button("cmdOK")->isEnabled());
        delete d.dlg.data();
    }
}

TEST_F(LoginFailure, AccountSetWithoutYearsDisablesConfirm)
{
    LoginDriver d(shell());
    d.connectClick();
    // This account set is listed but has no periods, so the message comes from the choice and not
    // from connecting.
    d.choose("cboZT", QStringLiteral("[003]新建未启用帐套"));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].text, NoYears);
    // A question icon, unlike the exclamation mark used when there are no account sets.
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Question);
    EXPECT_EQ(d.combo("cboYear")->count(), 0);
    EXPECT_FALSE(d.button("cmdOK")->isEnabled());
    seam.messages.clear();
    // Choosing an account set with years has to undo the disabled state, or the user would be
    // stuck after one wrong pick.
    d.choose("cboZT", QStringLiteral("[001]诺凡示范贸易有限公司"));
    EXPECT_TRUE(seam.messages.empty());
    EXPECT_TRUE(d.button("cmdOK")->isEnabled());
}

TEST_F(LoginFailure, FailingYearQueryIsShownOnceAsAnEmptyList)
{
    // The account list comes from UA_Account and still loads; only the year query for the selected
    // entry fails.
    sql(serverFile(QStringLiteral("UFSystem.sqlite")), {QStringLiteral("drop table UA_Period")});
    LoginDriver d(shell());
    d.connectClick();
    // Connecting fills the account list and then the years of the selected entry. Exactly one
    // message shows that the failure is not reported by both steps.
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].text, NoYears);
    EXPECT_EQ(d.combo("cboZT")->count(), 3);
    EXPECT_FALSE(d.button("cmdOK")->isEnabled());
}

TEST_F(LoginFailure, ConfirmThatCannotOpenStillSavesTheChoices)
{
    struct Case {
        const char *label;
        // Runs between connecting and confirming, so a case can change a selection or break a file
        // that the server step did not need.
        std::function<void(LoginDriver &)> arrange;
        QString cause; // what the second line of the message says
    };
    // The causes differ by the stage that fails: forming the database name, opening the dictionary
    // file, or opening the account-set database.
    const std::vector<Case> cases = {
        {"product of code 0", [](LoginDriver &d) { d.choose("cboSoft", QStringLiteral("商贸通2005-2.1.2")); },
         QStringLiteral("产品“商贸通2005-2.1.2”无法确定数据库")},
        {"missing dictionary file",
         [this](LoginDriver &) { QFile::remove(dir.filePath(QStringLiteral("Dict_UFT.sqlite"))); },
         QStringLiteral("Could not find file '") + dir.filePath(QStringLiteral("Dict_UFT.sqlite"))},
        {"broken dictionary file",
         [this](LoginDriver &) {
             QFile f(dir.filePath(QStringLiteral("Dict_UFT.sqlite")));
             // Adds the owner's write permission first, since opening a read-only file for writing
             // would fail.
             f.setPermissions(f.permissions() | QFile::WriteOwner);
             // An ASSERT inside the lambda leaves only the lambda, not the test.
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // SQLite files begin with a fixed header text; 4096 times 'x' is therefore a file
             // that exists but is not a database.
             f.write(QByteArray(4096, 'x'));
         },
         QStringLiteral("Unrecognized database format")},
        {"missing account-set database",
         [this](LoginDriver &) {
             // The name comes from the selected account set 001 and year 2024, so the file that
             // confirm is about to open is gone.
             QFile::remove(QDir(demo::demoServerFolder(dir.path())).filePath(QStringLiteral("ufdata_001_2024.sqlite")));
         },
         QStringLiteral("database does not exist: 'ufdata_001_2024'")},
        {"no product selected (key Path0)",
         [](LoginDriver &d) {
             d.combo("cboSoft")->setCurrentIndex(-1);
             // Qt emits activated only for a user's choice, not for setCurrentIndex, so the signal
             // is sent by hand to make the dialog react.
             emit d.combo("cboSoft")->activated(-1);
         },
         QStringLiteral("Could not find file")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        demo::DemoOptions o;
        o.fresh = true;
        o.largeRows = o.smallRows = 10;
        demo::generateDemo(dir.path(), o);
        // These three entries add an eighth product: the count lets the list reach it, and Name8
        // and Path8 give its name and dictionary file.
        writeSetting(QStringLiteral("Count"), QStringLiteral("Count"), QStringLiteral("8"));
        writeSetting(QStringLiteral("SoftNames"), QStringLiteral("Name8"), QStringLiteral("商贸通2005-2.1.2"));
        writeSetting(QStringLiteral("MdbPath"), QStringLiteral("Path8"), QStringLiteral("Dict_SMT.sqlite"));
        LoginDriver d(shell());
        // Holds ';' and '=', the separators of a connection string, and is distinctive enough to
        // search for in the message.
        d.edit("txtPwd")->setText(QStringLiteral("p;w=1"));
        d.connectClick();
        c.arrange(d);
        // Cleared after arrange, because choosing a product may already report something; only the
        // message from confirm counts.
        seam.messages.clear();
        // Read before confirming. With no product selected this is empty, and the saved value is
        // then expected to be empty too.
        const QString soft = d.combo("cboSoft")->currentText();
        d.okClick();
        ASSERT_EQ(seam.messages.size(), 1u);
        EXPECT_EQ(firstLine(seam.messages[0].text), OpenFailed);
        EXPECT_TRUE(cause(seam.messages[0].text).contains(c.cause)) << seam.lastText().toStdString();
        EXPECT_FALSE(seam.messages[0].text.contains(QStringLiteral("p;w=1")));
        EXPECT_EQ(seam.messages[0].icon, ui::Icon::None);
        // The dialog must survive the failure, and the lines below still use it.
        ASSERT_FALSE(d.dlg.isNull());
        EXPECT_TRUE(d.dlg->isVisible());
        EXPECT_TRUE(d.panel("PicZT")->isVisible());
        EXPECT_TRUE(openWindows<MainWindow>().isEmpty());
        // Product, account set and password are stored even though nothing was opened, so the next
        // start offers the same choices.
        EXPECT_EQ(readSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), {}), soft);
        EXPECT_EQ(readSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), {}), d.combo("cboZT")->currentText());
        EXPECT_EQ(savedPassword(), QStringLiteral("p;w=1"));
        delete d.dlg.data();
    }
}

TEST_F(LoginFailure, ConfirmWithoutAnAccountSetFails)
{
    sql(serverFile(QStringLiteral("UFSystem.sqlite")), {QStringLiteral("delete from UA_Account")});
    LoginDriver d(shell());
    d.connectClick();
    // Drops the message about the empty account list that connecting has just raised.
    seam.messages.clear();
    d.dlg->confirm(); // the button is disabled; the handler itself still refuses
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(firstLine(seam.messages[0].text), OpenFailed);
    // Compared in full: confirm refuses for lack of a selection before a database is tried.
    EXPECT_EQ(cause(seam.messages[0].text), QStringLiteral("没有选择帐套。"));
    EXPECT_FALSE(d.dlg->session()->accountSet);
}

} // namespace

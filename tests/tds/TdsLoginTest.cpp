// The login dialog on the TDS server: the test login through FreeTDS with
// the server typed as "host,port", its failures answered within the login
// timeout, and the account-set and year lists of every product profile read
// from catalog databases made like the real ones.
#include "TdsFixture.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/OdbcDrivers.h"
#include "db/ResultSet.h"
#include "session/LoginTestSupport.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <iostream>

using namespace nv;
using namespace nv::test;

namespace {

// Compared whole with the trimmed first line of the message, so any change of wording in the
// dialog fails the refused cases.
const QString WrongLogin = QStringLiteral("输入数据库用户名或密码有误,请重新输入！");

class TdsLogin : public TdsSuiteOf<DemoFolder> {
protected:
    // Only fills the three boxes; nothing connects before connectClick(), so a test may still
    // overwrite a box, as the unknown user case does.
    void typeLogin(const LoginDriver &d, const QString &server, const QString &password) const
    {
        d.edit("txtServerName")->setText(server);
        d.edit("txtUser")->setText(tdsServer().user);
        d.edit("txtPwd")->setText(password);
    }
    /// The database the main window's account-set connection is in.
    static QString currentDatabase()
    {
        // Asks the server itself instead of trusting the session's databaseName. Callers must
        // first have checked that the main session and its account-set connection exist, since
        // both are dereferenced here.
        ResultSet rs;
        rs.open(QStringLiteral("select db_name()"), mainSession()->accountSet.get());
        return rs.textAt(0, 0);
    }
};

TEST_F(TdsLogin, FailedLoginsAreAnsweredWithinTheLoginTimeout)
{
    // A port nobody listens on: taken and let go again.
    QTcpServer probe;
    // Without a port argument the system picks a free one. It must be read before close(), because
    // a server that no longer listens reports port 0.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const int closedPort = probe.serverPort();
    probe.close();
    // A refused login keeps its own sentence; a server never reached gets another.
    const QString cannotReach = QStringLiteral("无法连接到服务器“");
    const struct {
        const char *what;
        QString server, password;
        // Whether a server answers at all; this picks which of the two sentences the case expects.
        bool reached;
    } cases[] = {
        {"wrong password", tdsServer().serverName(), QStringLiteral("wrong-") + tdsServer().password, true},
        {"unknown user", tdsServer().serverName(), tdsServer().password, true},
        {"unknown host", QStringLiteral("nv-no-such-host.invalid"), tdsServer().password, false},
        {"closed port", QStringLiteral("127.0.0.1,%1").arg(closedPort), tdsServer().password, false},
    };
    for (const auto &c : cases) {
        seam.messages.clear();
        LoginDriver d(shell());
        typeLogin(d, c.server, c.password);
        // The cases carry no user of their own, so this one replaces the name after typeLogin()
        // has put in the valid one.
        if (QLatin1String(c.what) == QLatin1String("unknown user"))
            d.edit("txtUser")->setText(QStringLiteral("nv_nobody"));
        // Started after the boxes are filled, so that only the login attempt is measured.
        QElapsedTimer clock;
        clock.start();
        d.connectClick();
        // The limit is in milliseconds with three seconds of slack: a login timeout of 2 would
        // allow anything under 5000.
        EXPECT_LT(clock.elapsed(), (login::TestLoginTimeoutSeconds + 3) * 1000) << c.what;
        ASSERT_EQ(seam.messages.size(), 1u) << c.what;
        const QString text = seam.messages[0].text;
        std::cout << "  " << c.what << ": " << text.toStdString() << "\n";
        if (c.reached) {
            EXPECT_EQ(text.section(u'\n', 0, 0).trimmed(), WrongLogin) << c.what;
        } else {
            EXPECT_TRUE(text.section(u'\n', 0, 0).startsWith(cannotReach + c.server + u'”')) << text.toStdString();
            EXPECT_FALSE(text.section(u'\n', 1).trimmed().isEmpty()) << text.toStdString(); // the driver's cause
        }
        // Tried once, with the machine's FreeTDS: no other driver is tried
        // here, for a refused login nor for a server never reached.
        EXPECT_EQ(text.count(QStringLiteral("ODBC 驱动：")), 1) << text.toStdString();
        // The bracket directly after the name matters: a driver whose name merely starts the same
        // would not match.
        EXPECT_TRUE(text.contains(QStringLiteral("ODBC 驱动：%1）").arg(machineSqlServerDriver().driver)))
            << text.toStdString();
        // A failed login must leave the dialog usable, still on its database panel, and the
        // session without a server name.
        EXPECT_TRUE(d.panel("PicDB")->isVisible()) << c.what;
        EXPECT_TRUE(d.dlg->session()->serverName.isEmpty()) << c.what;
        delete d.dlg.data();
    }
}

// The catalogs have the fixed names of a 用友 installation, so one test
// makes them all and drops them again.
TEST_F(TdsLogin, EveryProductListsItsAccountSetsAndYearsFromItsCatalog)
{
    const QString smtDatabase = uniqueName(QStringLiteral("nv_smt")), ndjId = uniqueName(QStringLiteral("n"));
    const QStringList made{"UFSystem", "uf_ndj_sys", "ufdata_001_2024", smtDatabase, "uf_ndj_" + ndjId};
    // db_id() is null for a database that does not exist. One that does exist is dropped on the
    // peer only; elsewhere the test skips. This loop has to stay ahead of the cleanup object,
    // whose destructor would otherwise drop the very databases the skip is meant to spare.
    for (const QString &db : made) {
        ResultSet rs;
        rs.open("select db_id('" + db + "')", &admin());
        if (!rs.isNullAt(0, 0)) {
            if (!onPeer())
                GTEST_SKIP() << db.toStdString()
                             << " exists on this server: the catalog test needs a server "
                                "without a 用友 installation";
            dropDatabase(db);
        }
    }
    // Set up before the first database is made, so its destructor also runs when an ASSERT below
    // returns early.
    struct Cleanup {
        QStringList databases;
        ~Cleanup()
        {
            // The program's connections go first: a database in use cannot be dropped.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<LoginDialog *>(w) || qobject_cast<MainWindow *>(w))
                    w->deleteLater();
            // deleteLater() only posts an event; sending these events here destroys the windows
            // now, before the drops below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Sub_List lies in master, which is not dropped, so the table goes by itself. An
            // exception leaving this destructor would end the whole test program, hence the catch.
            try {
                executeScript(TdsDatabase::admin(),
                              "if object_id('master.dbo.Sub_List') is not null drop table master.dbo.Sub_List");
            } catch (const DbError &) {
            }
            for (const QString &db : databases)
                TdsDatabase::dropDatabase(db);
        }
    } cleanup{made};
    auto run = [](const QString &db, const QStringList &statements) {
        Connection c;
        c.open(tdsServer().catalogString(db));
        for (const QString &s : statements)
            executeScript(c, s);
    };
    for (const QString &db : made)
        ASSERT_NO_THROW(createDatabase(db)) << db.toStdString();
    // The doubled quote stores the id as 0'2, which breaks any later query that pastes it in
    // unescaped. Year 9999 is a period the dialog must leave out: account set 001 is expected to
    // list 2023 and 2024 only.
    ASSERT_NO_THROW(run("UFSystem", {"create table UA_Account (cAcc_Id varchar(3) not null primary key, "
                                     "cAcc_Name nvarchar(60), cAcc_Path nvarchar(255))",
                                     "create table UA_Period (cAcc_Id varchar(3) not null, iYear smallint not null, "
                                     "iId tinyint not null, dBegin datetime, dEnd datetime)",
                                     "insert into UA_Account (cAcc_Id, cAcc_Name) values ('001', N'诺凡示范公司')",
                                     "insert into UA_Account (cAcc_Id, cAcc_Name) values ('0''2', N'引号''帐套')",
                                     "insert into UA_Period values ('001', 2023, 1, null, null)",
                                     "insert into UA_Period values ('001', 2024, 1, null, null)",
                                     "insert into UA_Period values ('001', 9999, 1, null, null)",
                                     "insert into UA_Period values ('0''2', 2025, 1, null, null)"}));
    // flgVer separates the two products sharing this table: the row with 1 is expected under
    // 商贸通标准版, the row with 0 under 商贸通服装版.
    ASSERT_NO_THROW(run("master", {"create table Sub_List (DBName nvarchar(50), ZTName nvarchar(50), flgVer int)",
                                   "insert into Sub_List values (N'商贸示范', '" + smtDatabase + "', 1)",
                                   "insert into Sub_List values (N'服装''示范', 'nv_fz''01', 0)"}));
    // One account set in each of the two tables, so a list read from just one of them comes out
    // short.
    ASSERT_NO_THROW(run("uf_ndj_sys", {"create table UA_Account (cAcc_ID varchar(10), cAcc_Name nvarchar(60))",
                                       "create table UA_Accounts (cAcc_ID varchar(10), cAcc_Name nvarchar(60))",
                                       "insert into UA_Account values ('" + ndjId + "', N'十点零帐套')",
                                       "insert into UA_Accounts values ('n''02', N'另一个')"}));

    const struct {
        const char *product;
        QStringList accountSets, years;
        // Null means that the first expected account set is the one remembered in the settings.
        const char *choose;
        // Empty means that no such database was made: the case checks the lists and never presses
        // OK.
        QString database;
    } cases[] = {
        {"T3", {"[001]诺凡示范公司", "[0'2]引号'帐套"}, {"2023", "2024"}, "[001]诺凡示范公司", "ufdata_001_2024"},
        {"商贸通标准版", {"[" + smtDatabase + "]商贸示范"}, {}, nullptr, smtDatabase},
        {"商贸通服装版", {"[nv_fz'01]服装'示范"}, {}, nullptr, {}},
        {"商贸通10.0", {"[" + ndjId + "]十点零帐套", "[n'02]另一个"}, {}, nullptr, "uf_ndj_" + ndjId},
    };
    for (const auto &c : cases) {
        const QString product = QString::fromUtf8(c.product);
        seam.messages.clear();
        // Written before the dialog is made, which must come up with this product. Cases without
        // years never choose in cboZT, so the database they open rests on what the dialog selects
        // by itself.
        writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), product);
        writeSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"),
                     c.choose ? QString::fromUtf8(c.choose) : c.accountSets.value(0));
        LoginDriver d(shell());
        typeLogin(d, tdsServer().serverName(), tdsServer().password);
        d.connectClick();
        ASSERT_TRUE(seam.messages.empty()) << c.product << ": " << seam.lastText().toStdString();
        EXPECT_EQ(d.combo("cboSoft")->currentText(), product);
        QStringList listed = LoginDriver::items(d.combo("cboZT")), expected = c.accountSets;
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed, expected) << c.product; // a union comes in the server's order
        EXPECT_EQ(d.dlg->yearListShown(), !c.years.isEmpty()) << c.product;
        if (!c.years.isEmpty()) {
            EXPECT_EQ(LoginDriver::items(d.combo("cboYear")), c.years);
            // Changing the account set must reload the years, here to 2025 alone. Then 001 and
            // 2024 are chosen again, because both go into the expected name ufdata_001_2024.
            d.choose("cboZT", QStringLiteral("[0'2]引号'帐套"));
            EXPECT_EQ(LoginDriver::items(d.combo("cboYear")), QStringList{"2025"});
            d.choose("cboZT", QString::fromUtf8(c.choose));
            d.choose("cboYear", QStringLiteral("2024"));
        }
        if (c.database.isEmpty()) {
            delete d.dlg.data();
            continue;
        }
        d.okClick();
        // Other messages after OK are tolerated; only the one about a failed database connection
        // stops the test.
        ASSERT_TRUE(seam.messages.empty() || !seam.lastText().contains(QStringLiteral("连接数据库出错")))
            << c.product << ": " << seam.lastText().toStdString();
        ASSERT_NE(mainSession(), nullptr) << c.product;
        EXPECT_EQ(mainSession()->databaseName, c.database) << c.product;
        ASSERT_TRUE(mainSession()->accountSet && mainSession()->accountSet->state() == 1) << c.product;
        // The peer folds database names to lower case; these are lower case already.
        EXPECT_EQ(currentDatabase(), c.database) << c.product;
        // Closes this case's main window, so that the next case's session check is not met by the
        // old one.
        closeWindows();
    }
}

} // namespace

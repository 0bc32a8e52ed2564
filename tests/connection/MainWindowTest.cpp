/*
 * Drives the main window from login to exit and checks its menus, notice line, document window,
 * repeated login and About box. Each test logs in first and then finds controls by object name, so
 * renaming an object breaks tests even when the window looks the same. The checks also read state
 * outside the window: the recorded messages, the global connections and the count of program ends.
 */
#include "LoginTestSupport.h"

#include "connection/frmAbout.h"
#include "platform/Connection.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>

using namespace nv;
using namespace nv::test;

namespace {

class MainWindow : public DemoFolder {
protected:
    /// Logs in with the saved choices and returns the main window.
    frmMain *login()
    {
        LoginDriver d;
        d.connectClick();
        d.okClick();
        // A failed expectation does not stop the helper; the message text is printed to show why
        // the login went wrong.
        EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
        const auto mains = openWindows<frmMain>();
        // Anything but exactly one main window gives null, so the tests assert on the result
        // before using it.
        return mains.size() == 1 ? mains.front() : nullptr;
    }
    // Gives null for an unknown name, and the callers use the result directly.
    static QAction *action(QWidget *w, const char *name) { return w->findChild<QAction *>(QLatin1String(name)); }
};

TEST_F(MainWindow, HasTheCaptionMenusAndNoticeLine)
{
    frmMain *m = login();
    ASSERT_NE(m, nullptr);
    // The maximised document window adds its own caption in brackets, as in any MDI frame.
    EXPECT_TRUE(m->windowTitle().startsWith(QStringLiteral("Norvane"))) << m->windowTitle().toStdString();
    QStringList menus;
    for (QAction *a : m->menuBar()->actions())
        menus << a->menu()->objectName() + u'=' + a->text();
    // Joining name and caption lets one comparison check names, texts and order together.
    EXPECT_EQ(menus, (QStringList{QStringLiteral("mnuFile=文件(&F)"), QStringLiteral("mnuSet=设置(S)"),
                                  QStringLiteral("mnuHelp=帮助(&F)")}));
    auto *file = m->findChild<QMenu *>(QStringLiteral("mnuFile"));
    ASSERT_EQ(file->actions().size(), 2);
    EXPECT_EQ(file->actions()[0]->objectName(), QStringLiteral("mnuFileLogin"));
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("重新注册(&S)"));
    EXPECT_EQ(file->actions()[1]->objectName(), QStringLiteral("mnuFileExit"));
    EXPECT_EQ(file->actions()[1]->text(), QStringLiteral("退出(&X)"));
    // The settings menu has to exist but holds no entries.
    EXPECT_TRUE(m->findChild<QMenu *>(QStringLiteral("mnuSet"))->actions().isEmpty());
    EXPECT_EQ(action(m, "mnuHelpAbout")->text(), QStringLiteral("关于(&A)"));

    // The notice line from the demo's Readme.txt (the download failed and changed nothing).
    auto *notice = m->findChild<QLabel *>(QStringLiteral("lblNotice"));
    ASSERT_NE(notice, nullptr);
    // The expected text is built from the same globals the notice line is meant to show, so this
    // alone would also pass with blank values; the author check below rules out an empty name
    // there.
    EXPECT_EQ(notice->text(), QStringLiteral(" 作者:") + gNoticeAuthor + QStringLiteral(" QQ:") + gNoticeQQ
                                  + QStringLiteral(" QQ群:") + gNoticeQQGroup);
    EXPECT_FALSE(gNoticeAuthor.isEmpty());
    EXPECT_EQ(notice->parentWidget()->objectName(), QStringLiteral("Picture1"));
    EXPECT_EQ(m->documentArea()->subWindowList().size(), 1);
}

TEST_F(MainWindow, DocumentWindowComesFromTheInstalledFactory)
{
    int made = 0;
    // Installed before the login, because the main window already has its document window when the
    // login returns. The counter shows that the factory ran once.
    setDocumentWindowFactory([&made](QWidget *parent) {
        ++made;
        auto *w = new QWidget(parent);
        w->setObjectName(QStringLiteral("mdiTableData"));
        // The object name is the table view's own, so this property is what identifies the widget
        // as the factory's.
        w->setProperty("fromFactory", true);
        return w;
    });
    frmMain *m = login();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(made, 1);
    ASSERT_NE(m->documentWindow(), nullptr);
    EXPECT_TRUE(m->documentWindow()->property("fromFactory").toBool());
    EXPECT_TRUE(m->documentArea()->subWindowList().front()->isMaximized());
    // An empty function replaces the lambda, which refers to the local counter.
    setDocumentWindowFactory({});
}

TEST_F(MainWindow, LoginAgainThenConfirmGivesAFreshMainWindowAndNewConnections)
{
    frmMain *first = login();
    ASSERT_NE(first, nullptr);
    // These pointers turn null when their objects are destroyed, so the test can check the
    // deletion without touching freed memory.
    QPointer<frmMain> old(first);
    QPointer<QWidget> oldDoc(first->documentWindow());
    // Kept to check that choosing the menu item alone leaves the connections in place.
    Connection *oldData = gDataConn.get();
    Connection *oldDict = gDictConn.get();

    action(first, "mnuFileLogin")->trigger();
    // Comes before the null checks, since an object released with deleteLater exists until its
    // deferred deletion is processed.
    flushDeletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(oldDoc.isNull());
    // Logging in again removes the main window, but that must not count as ending the program.
    EXPECT_EQ(programEnds, 0);
    // The previous connections stay until the next confirmed login.
    EXPECT_EQ(gDataConn.get(), oldData);
    EXPECT_EQ(gDataConn->state(), 1);

    const auto logins = openWindows<frmLogin>();
    ASSERT_EQ(logins.size(), 1);
    frmLogin *again = logins.front();
    // The login starts over with PicDB showing and PicZT hidden, and the server name is already
    // filled in.
    EXPECT_TRUE(again->findChild<QWidget *>(QStringLiteral("PicDB"))->isVisible());
    EXPECT_FALSE(again->findChild<QWidget *>(QStringLiteral("PicZT"))->isVisible());
    EXPECT_EQ(again->findChild<QLineEdit *>(QStringLiteral("txtServerName"))->text(), server());

    // Written before the connect click, so it is in place for the whole second login, which is
    // expected to end on uf_ndj_001.
    WriteSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QStringLiteral("商贸通10.0"));
    again->cmdConnectClick();
    again->cmdOKClick();
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    const auto mains = openWindows<frmMain>();
    ASSERT_EQ(mains.size(), 1);
    EXPECT_NE(mains.front()->documentWindow(), nullptr);
    EXPECT_NE(gDataConn.get(), oldData);
    EXPECT_NE(gDictConn.get(), oldDict);
    EXPECT_EQ(gDatabaseName, QStringLiteral("uf_ndj_001"));
    EXPECT_EQ(programEnds, 0);
}

TEST_F(MainWindow, LoginAgainThenExitLeavesNoWindow)
{
    frmMain *m = login();
    ASSERT_NE(m, nullptr);
    action(m, "mnuFileLogin")->trigger();
    const auto logins = openWindows<frmLogin>();
    ASSERT_EQ(logins.size(), 1);
    // Cancelling at this point must not bring the earlier main window back.
    logins.front()->cmdCancelClick();
    EXPECT_TRUE(openWindows<frmLogin>().isEmpty());
    EXPECT_TRUE(openWindows<frmMain>().isEmpty());
}

TEST_F(MainWindow, ExitAndTheCloseBoxEndTheProgram)
{
    frmMain *m = login();
    ASSERT_NE(m, nullptr);
    // The end of the program is only counted here, so the same window can go on to test the close
    // box: the count is 1 after the menu item and 2 after the close.
    action(m, "mnuFileExit")->trigger();
    EXPECT_EQ(programEnds, 1);
    m->mnuHelpAboutClick();  // an open About box does not keep the program
    m->close();
    EXPECT_EQ(programEnds, 2);
}

TEST_F(MainWindow, AboutBoxShowsTheProductLineMakerAndRights)
{
    frmMain *m = login();
    ASSERT_NE(m, nullptr);
    m->mnuHelpAboutClick();
    auto *about = m->findChild<frmAbout *>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->cName, QStringLiteral("Norvane"));
    EXPECT_EQ(about->cVersion, QStringLiteral("V2.0"));
    EXPECT_EQ(about->cMaker, gNoticeWebAddress);
    // Only the ending is compared, which leaves the wording before the company name free to
    // change.
    EXPECT_TRUE(about->cCopyRight.endsWith(gNoticeCompany));
    // The label joins name and version without a space: "Norvane" and "V2.0" give "NorvaneV2.0".
    EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("LabToolText"))->text(), QStringLiteral("NorvaneV2.0"));
    EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("labMaker"))->text(), gNoticeWebAddress);
    // Shown again while open: the same box, brought to the front.
    m->mnuHelpAboutClick();
    // A second box would be another child of the main window and make this count 2.
    EXPECT_EQ(m->findChildren<frmAbout *>().size(), 1);
}

} // namespace

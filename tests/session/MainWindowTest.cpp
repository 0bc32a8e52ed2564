/*
 * Drives the program from the login to the main window and checks the window's menus, titles,
 * document window, icon and ways out. Most tests start from login(), which goes through the real
 * dialog with the demo's saved choices; a test that needs other data has to change it before
 * confirming. Messages land in the seam instead of on the screen, and programEnds counts the
 * shell's finished signals. Logging in again deletes the old main window, so tests hold QPointers
 * or stop using the raw pointer after that step.
 */
#include "LoginTestSupport.h"

#include "db/Connection.h"
#include "grid/FlexGrid.h"
#include "session/AboutBox.h"
#include "session/WindowTitle.h"
#include "tableview/TableView.h"
#include "ui/ProgramIcon.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

using namespace nv;
using namespace nv::test;

namespace {

class MainWindowTest : public DemoFolder {
protected:
    /// Logs in with the saved choices and returns the main window.
    MainWindow *login()
    {
        // The driver only holds a QPointer to the dialog, so leaving this function destroys no
        // window. Connecting comes first, as confirming uses what it loaded. The message check is
        // an EXPECT because ASSERT needs a void function; callers therefore test the result for
        // null themselves.
        LoginDriver d(shell());
        d.connectClick();
        d.okClick();
        EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
        const auto mains = openWindows<MainWindow>();
        return mains.size() == 1 ? mains.front() : nullptr;
    }
    // Searches all descendants by object name and gives null when there is none, so a renamed
    // action shows up as a null pointer at the call.
    static QAction *action(QWidget *w, const char *name) { return w->findChild<QAction *>(QLatin1String(name)); }
};

TEST_F(MainWindowTest, HasTheCaptionMenusAndNoticeLine)
{
    MainWindow *m = login();
    ASSERT_NE(m, nullptr);
    // The maximised document window adds its own caption in brackets, as in any MDI frame.
    EXPECT_TRUE(m->windowTitle().startsWith(QStringLiteral("Norvane"))) << m->windowTitle().toStdString();
    QStringList menus;
    // Each entry pairs the menu's object name with its caption, so one comparison covers names,
    // captions, order and number.
    for (QAction *a : m->menuBar()->actions())
        menus << a->menu()->objectName() + u'=' + a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("mnuFile=文件(&F)"), QStringLiteral("mnuSet=设置(S)"),
                                  QStringLiteral("mnuHelp=帮助(&H)")}));
    auto *file = m->findChild<QMenu *>(QStringLiteral("mnuFile"));
    // 修改记录 (the edit journal) first, apart from the two of the login.
    ASSERT_EQ(file->actions().size(), 4);
    // The indexes 0 to 3 are valid because the size was asserted just before.
    EXPECT_EQ(file->actions()[0]->objectName(), QStringLiteral("mnuFileJournal"));
    EXPECT_EQ(file->actions()[0]->text(), QStringLiteral("修改记录(&J)"));
    EXPECT_TRUE(file->actions()[1]->isSeparator());
    EXPECT_EQ(file->actions()[2]->objectName(), QStringLiteral("mnuFileLogin"));
    EXPECT_EQ(file->actions()[2]->text(), QStringLiteral("重新注册(&S)"));
    EXPECT_EQ(file->actions()[3]->objectName(), QStringLiteral("mnuFileExit"));
    EXPECT_EQ(file->actions()[3]->text(), QStringLiteral("退出(&X)"));
    EXPECT_TRUE(m->findChild<QMenu *>(QStringLiteral("mnuSet"))->actions().isEmpty());
    EXPECT_EQ(action(m, "mnuHelpAbout")->text(), QStringLiteral("关于(&A)"));

    // The notice line from the demo's Readme.txt (the download failed and changed nothing).
    auto *notice = m->findChild<QLabel *>(QStringLiteral("lblNotice"));
    ASSERT_NE(notice, nullptr);
    // The expected line is built from the session's own notice, so the test does not depend on the
    // demo's wording.
    EXPECT_EQ(notice->text(), QStringLiteral(" 作者:") + m->session().notice.author + QStringLiteral(" QQ:") +
                                  m->session().notice.qq + QStringLiteral(" QQ群:") + m->session().notice.qqGroup);
    // Without this an empty notice would pass, as both sides would hold the bare labels.
    EXPECT_FALSE(m->session().notice.author.isEmpty());
    EXPECT_EQ(notice->parentWidget()->objectName(), QStringLiteral("Picture1"));
    EXPECT_EQ(m->documentArea()->subWindowList().size(), 1);
}

TEST_F(MainWindowTest, TitleNamesServerAccountSetAndYear)
{
    MainWindow *m = login();
    ASSERT_NE(m, nullptr);
    const Session &s = m->session();
    ASSERT_FALSE(s.accountName.isEmpty());
    // The account id stands in brackets directly before the name, and only a blank separates the
    // name from the year.
    const QString title = QStringLiteral("Norvane — ") + s.serverName + QStringLiteral(" — [") + s.accountId + u']' +
                          s.accountName + u' ' + s.year;
    EXPECT_EQ(mainWindowTitle(s), title);
    EXPECT_TRUE(m->windowTitle().startsWith(title)) << m->windowTitle().toStdString();
}

TEST_F(MainWindowTest, TheDocumentWindowIsTheTableView)
{
    MainWindow *m = login();
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->documentWindow(), nullptr);
    EXPECT_EQ(m->documentWindow()->objectName(), QStringLiteral("mdiTableData"));
    // Searches the whole window, so a second table view left anywhere below it would fail.
    EXPECT_EQ(m->findChildren<TableView *>().size(), 1);
    EXPECT_TRUE(m->documentArea()->subWindowList().front()->isMaximized());
}

TEST_F(MainWindowTest, WhatTheFirstLoadSaysStandsOnTheMainWindow)
{
    // The table view's first load fails (the product's default table is not
    // there) and says so from inside the window being made.
    sql(serverFile(QStringLiteral("ufdata_001_2024.sqlite")), {QStringLiteral("drop table Accinformation")});
    // The table has to be gone before the login is confirmed, since confirming makes the window
    // and runs the first load. login() cannot be used here because it expects no messages.
    LoginDriver d(shell());
    d.connectClick();
    // Connecting must still be silent, so the one message counted below can only come from
    // confirming.
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    d.okClick();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("Accinformation"))) << seam.lastText().toStdString();
    // The anchor is the widget the box is placed on; it must be the main window although that is
    // still being built when the message comes.
    ASSERT_EQ(seam.anchors.size(), 1u);
    QWidget *anchor = seam.anchors.front();
    ASSERT_NE(anchor, nullptr) << "the box would stand in a corner of the screen";
    EXPECT_EQ(anchor->objectName(), QStringLiteral("frmMain"));
    EXPECT_TRUE(qobject_cast<MainWindow *>(anchor));
}

TEST_F(MainWindowTest, TheDocumentWindowStaysAndCarriesTheProgramsIcon)
{
    MainWindow *m = login();
    ASSERT_NE(m, nullptr);
    // The steps below send keys and read sizes, so the window must really be on the screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m));
    ASSERT_EQ(m->documentArea()->subWindowList().size(), 1);
    QPointer<QMdiSubWindow> frame = m->documentArea()->subWindowList().front();
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_FALSE(frame->windowFlags() & Qt::WindowCloseButtonHint);

    // Its own close (the frame's, Ctrl+F4) leaves it where it is.
    EXPECT_FALSE(frame->close());
    QTest::keyClick(frame.data(), Qt::Key_F4, Qt::ControlModifier);
    // Runs any pending deleteLater, so a frame that was only marked for deletion shows as null now
    // and not later.
    flushDeletes();
    ASSERT_FALSE(frame.isNull());
    EXPECT_TRUE(frame->isVisible());
    ASSERT_NE(m->documentWindow(), nullptr);
    EXPECT_TRUE(m->documentWindow()->isVisible());

    // Restored, it is a window its strips fit in, not a caption strip.
    frame->showNormal();
    EXPECT_FALSE(frame->isMaximized());
    // A twip is 1/1440 inch: at 96 dots per inch, 3000 twips are 200 pixels and 9000 are 600.
    EXPECT_GE(frame->height(), twipsToPixels(3000));
    EXPECT_GE(frame->width(), twipsToPixels(9000));
    EXPECT_GT(m->documentWindow()->height(), twipsToPixels(2000));
    frame->showMaximized();

    // Every window shows the program's icon, not Qt's.
    const QImage icon = ui::programIcon().pixmap(32).toImage();
    // Two null images compare equal, so an icon that failed to load would let every comparison
    // below pass.
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(m->windowIcon().pixmap(32).toImage(), icon);
    EXPECT_EQ(frame->windowIcon().pixmap(32).toImage(), icon);
    LoginDriver again(shell());
    EXPECT_EQ(again.dlg->windowIcon().pixmap(32).toImage(), icon);
    // The second dialog goes now, so that only the main window is left when the program is told to
    // quit.
    delete again.dlg.data();

    // The main window's own ways out still take it along.
    m->quitProgram();
    EXPECT_TRUE(frame.isNull());
    EXPECT_EQ(programEnds, 1);
}

TEST_F(MainWindowTest, LoginAgainThenConfirmGivesAFreshMainWindowAndNewConnections)
{
    MainWindow *first = login();
    ASSERT_NE(first, nullptr);
    // Taken before the action runs, because a QPointer turns null when its object is deleted while
    // "first" is left dangling.
    QPointer<MainWindow> old(first);
    QPointer<QWidget> oldDoc(first->documentWindow());

    action(first, "mnuFileLogin")->trigger();
    flushDeletes();
    EXPECT_TRUE(old.isNull());
    EXPECT_TRUE(oldDoc.isNull());
    EXPECT_EQ(programEnds, 0); // the old window went with its session and connections

    const auto logins = openWindows<LoginDialog>();
    ASSERT_EQ(logins.size(), 1);
    LoginDialog *again = logins.front();
    // The new dialog is back at the stage before connecting, with the server name already filled
    // in from the settings.
    EXPECT_TRUE(again->findChild<QWidget *>(QStringLiteral("PicDB"))->isVisible());
    EXPECT_FALSE(again->findChild<QWidget *>(QStringLiteral("PicZT"))->isVisible());
    EXPECT_EQ(again->findChild<QLineEdit *>(QStringLiteral("txtServerName"))->text(), server());

    // Changed while the dialog is already open but before it connects. The database then becomes
    // uf_ndj_001 instead of ufdata_001_2024, so the session checked below cannot be the first one
    // kept alive.
    writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QStringLiteral("商贸通10.0"));
    again->connectToServer();
    again->confirm();
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    const auto mains = openWindows<MainWindow>();
    ASSERT_EQ(mains.size(), 1);
    EXPECT_NE(mains.front()->documentWindow(), nullptr);
    const Session &fresh = mains.front()->session();
    // Both pointers have to be set before their states are read.
    ASSERT_TRUE(fresh.accountSet && fresh.dictionary);
    EXPECT_EQ(fresh.accountSet->state(), 1);
    EXPECT_EQ(fresh.dictionary->state(), 1);
    EXPECT_EQ(fresh.databaseName, QStringLiteral("uf_ndj_001"));
    EXPECT_EQ(programEnds, 0);
}

TEST_F(MainWindowTest, LoginAgainThenExitLeavesNoWindow)
{
    MainWindow *m = login();
    ASSERT_NE(m, nullptr);
    action(m, "mnuFileLogin")->trigger();
    const auto logins = openWindows<LoginDialog>();
    ASSERT_EQ(logins.size(), 1);
    // The action has already removed the main window, so cancelling leaves nothing to return to.
    logins.front()->cancelLogin();
    EXPECT_TRUE(openWindows<LoginDialog>().isEmpty());
    EXPECT_TRUE(openWindows<MainWindow>().isEmpty());
}

TEST_F(MainWindowTest, ExitAndTheCloseBoxEndTheProgram)
{
    MainWindow *m = login();
    ASSERT_NE(m, nullptr);
    action(m, "mnuFileExit")->trigger();
    // The same window is used again after this, so the exit action must signal the end without
    // deleting the window itself. Closing it then signals once more, which takes the count from 1
    // to 2.
    EXPECT_EQ(programEnds, 1);
    m->showAbout(); // an open About box does not keep the program
    m->close();
    EXPECT_EQ(programEnds, 2);
}

TEST_F(MainWindowTest, AboutBoxShowsTheProductLineMakerAndRights)
{
    MainWindow *m = login();
    ASSERT_NE(m, nullptr);
    m->showAbout();
    // The box is found as a child of the main window, so it also goes away with it.
    auto *about = m->findChild<AboutBox *>();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->texts().name, QStringLiteral("Norvane"));
    EXPECT_EQ(about->texts().version, QStringLiteral("V2.0"));
    EXPECT_EQ(about->texts().maker, m->session().notice.webAddress);
    // Only the end is compared, which leaves the text before the company name open.
    EXPECT_TRUE(about->texts().copyright.endsWith(m->session().notice.company));
    EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("LabToolText"))->text(), QStringLiteral("NorvaneV2.0"));
    EXPECT_EQ(about->findChild<QLabel *>(QStringLiteral("labMaker"))->text(), m->session().notice.webAddress);
    // Shown again while open: the same box, brought to the front.
    m->showAbout();
    // Counts the boxes below the window, so a second call that made another one would give 2.
    EXPECT_EQ(m->findChildren<AboutBox *>().size(), 1);
}

} // namespace

// The script window keeps the user's scripts: a history of the session's and
// the journal's scripts (drop-down, Ctrl+Up / Ctrl+Down), .sql files in GBK
// or UTF-8, Ctrl+Enter and F5, its size; it asks before an UPDATE or DELETE
// without WHERE and marks the line an error names.

#include "db/Connection.h"
#include "grid/FlexGrid.h"
#include "journal/Journal.h"
#include "settings/AppFolders.h"
#include "settings/Settings.h"
#include "tableview/ScriptWindow.h"
#include "tableview/ScriptWindowText.h"
#include "tableview/TableView.h"
#include "tableview/TableViewFixture.h"
#include "text/Encoding.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>

using namespace nv;

namespace {

// Literals become the same QString whatever the code page, so toCp936 and toUtf8 below start from
// equal text.
QString U(const char *s)
{
    return QString::fromUtf8(s);
}

using ScriptKeep = test::TableViewTest;

/// A journal of the test's own, installed while it lives.
struct OwnJournal {
    // The key path is set first, so that a key looked up while the journal opens is the one in the
    // temporary folder. A failed open is reported, but EXPECT_TRUE does not stop, so the journal
    // is installed all the same.
    OwnJournal()
    {
        setKeyFilePath(dir.filePath(QStringLiteral("config/norvane/key")));
        EXPECT_TRUE(journal.open(journalFilePath())) << journal.why().toStdString();
        Journal::install(&journal);
    }
    // The body runs before the members are destroyed, so the installed pointer is withdrawn while
    // the journal still exists. The key path is set back to empty for the tests that follow.
    ~OwnJournal()
    {
        Journal::install(nullptr);
        setKeyFilePath(QString());
    }
    // Declared before journal on purpose: members are destroyed in reverse order, so the journal
    // goes first and its folder is removed afterwards.
    QTemporaryDir dir;
    Journal journal;
};

// Reads without text mode, so line ends come back byte for byte. A file that cannot be opened
// gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces whatever the file held; the bytes are on disk once f is destroyed. ASSERT_TRUE needs a
// void function and leaves only this helper, so the calling test goes on after a failure.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The window is opened twice by one hook. The first opening runs a script to put it into the
// session's history; the second walks that history and runs an entry from it.
TEST_F(ScriptKeep, HistoryOffersTheSessionsAndTheJournalsScriptsAndKeysRunThem)
{
    OwnJournal journal;
    const QString earlier = QStringLiteral("update Item set iQty = 5 where id = 3");
    // Journalled before the view exists and never typed into the window, so the history can only
    // have it from the journal.
    journalScript(session->accountSet.get(), earlier).done(1);
    auto view = makeView();
    const QString first = QStringLiteral("select * from Item where id = 1");

    int opening = 0;
    QStringList items;
    QString afterUp, afterUpUp, afterDown, afterDownDown;
    seam.onDialog = [&](QDialog &d) {
        auto *w = dynamic_cast<ScriptWindow *>(&d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        auto *editor = w->findChild<SqlEditor *>(QStringLiteral("txtSQL"));
        auto *box = w->findChild<QComboBox *>(QStringLiteral("cboHistory"));
        EXPECT_TRUE(editor && box);
        EXPECT_EQ(box->accessibleName(), U("历史"));
        prefilled = w->scriptText();
        ++opening;
        // The counter tells the openings apart, as the hook stays the same for both.
        if (opening == 1) {
            w->setScriptText(first);
            QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier); // runs it
        } else {
            // The list is copied before any key is pressed, so it shows the history as it stands
            // on reopening.
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QTest::keyClick(editor, Qt::Key_Up, Qt::ControlModifier);
            afterUp = w->scriptText();
            QTest::keyClick(editor, Qt::Key_Up, Qt::ControlModifier);
            afterUpUp = w->scriptText();
            QTest::keyClick(editor, Qt::Key_Down, Qt::ControlModifier);
            afterDown = w->scriptText();
            QTest::keyClick(editor, Qt::Key_Down, Qt::ControlModifier);
            afterDownDown = w->scriptText();
            // The drop-down's choice shows that script.
            box->setCurrentIndex(2);
            // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
            // test has to emit it itself.
            emit box->activated(2);
            EXPECT_EQ(w->scriptText(), earlier);
            box->setCurrentIndex(1);
            emit box->activated(1);
            // Entry 1, the first script, is showing at this point, so that is what F5 runs.
            QTest::keyClick(editor, Qt::Key_F5); // runs it
        }
        // Hands back the result the window set for itself when the key ran the script, not a fixed
        // answer, so the view acts as it would for a user.
        return d.result();
    };
    view->openScriptWindow();
    EXPECT_EQ(view->mode(), TableView::Mode::Script);
    EXPECT_EQ(view->script(), first);
    // Three heading rows and the one row with id = 1.
    EXPECT_EQ(view->viewGrid().rows(), 3 + 1);

    view->openScriptWindow();
    // Reopened: the ready-made query, the last script one step back, then the journal's.
    EXPECT_EQ(prefilled, QStringLiteral("select * from Accinformation where 1=1 "));
    // Stops the test on a wrong count, since the items are read by index below.
    ASSERT_EQ(items.size(), 3) << items.join(u'|').toStdString();
    EXPECT_EQ(items[0], U("（当前脚本）"));
    EXPECT_EQ(items[1], QStringLiteral("1. ") + first);
    EXPECT_EQ(items[2], QStringLiteral("2. ") + earlier);
    // The keys move one step through the list: entry 0 to 1 (first), to 2 (earlier), back to 1,
    // then back to 0, where the text shown on opening must still be there.
    EXPECT_EQ(afterUp, first);
    EXPECT_EQ(afterUpUp, earlier);
    EXPECT_EQ(afterDown, first);
    EXPECT_EQ(afterDownDown, prefilled);
    EXPECT_EQ(view->script(), first); // F5 ran the first script again
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

// Checks the encoding functions on bytes alone first, then the same rules through the window's
// open and save buttons and real files.
TEST_F(ScriptKeep, OpensAndSavesSqlFilesInGbkAndUtf8)
{
    // The encodings as they are told apart.
    struct Case {
        QByteArray bytes;
        ScriptEncoding encoding;
    } cases[] = {
        {toCp936(U("select * from 凭证 -- 借方")), ScriptEncoding::Gbk},
        {U("select * from 凭证 -- 借方").toUtf8(), ScriptEncoding::Utf8},
        {QByteArray("\xEF\xBB\xBF") + U("select * from 凭证 -- 借方").toUtf8(), ScriptEncoding::Utf8Bom},
        {QByteArray("select 1"), ScriptEncoding::Utf8},
    };
    // Plain ASCII has the same bytes in both encodings and counts as UTF-8. The bytes EF BB BF
    // make a kind of their own, so that encoding can write them back.
    for (const Case &c : cases) {
        // Starts as Gbk, so if decodeScript left it unset the three UTF-8 cases would fail.
        ScriptEncoding e = ScriptEncoding::Gbk;
        const QString text = decodeScript(c.bytes, &e);
        EXPECT_EQ(e, c.encoding);
        EXPECT_EQ(encodeScript(text, e), c.bytes);
    }

    const QString gbkPath = dir.filePath(QStringLiteral("凭证.sql"));
    const QString newPath = dir.filePath(QStringLiteral("new.sql"));
    const QString gbkText = U("select cName\nfrom Item -- 存货名称\n");
    writeBytes(gbkPath, toCp936(gbkText));
    auto view = makeView();

    QString chosen;
    QString opened, before;
    QStringList titles;
    // The hook is re-entered: a click on open or save inside the script window's branch brings up
    // a file dialog, which comes back here and takes the first branch. The variable chosen carries
    // the answer from the outer call to the inner one.
    seam.onDialog = [&](QDialog &d) {
        if (auto *files = dynamic_cast<QFileDialog *>(&d)) {
            titles << files->windowTitle();
            // An empty path means the user cancels. The title has been noted by then, so cancelled
            // dialogs count as well.
            if (chosen.isEmpty())
                return int(QDialog::Rejected);
            files->selectFile(chosen);
            return int(QDialog::Accepted);
        }
        auto *w = dynamic_cast<ScriptWindow *>(&d);
        EXPECT_NE(w, nullptr);
        if (!w)
            return int(QDialog::Rejected);
        before = w->scriptText();
        auto *open = w->findChild<QPushButton *>(QStringLiteral("cmdOpen"));
        auto *save = w->findChild<QPushButton *>(QStringLiteral("cmdSave"));
        EXPECT_TRUE(open && save);
        open->click(); // answered with 取消: nothing changes
        EXPECT_EQ(w->scriptText(), before);
        chosen = gbkPath;
        open->click();
        opened = w->scriptText();
        // The text shown before stays one step back.
        EXPECT_EQ(w->history().scripts().value(0), before);
        // Saved where it came from: GBK as it was.
        w->setScriptText(gbkText + U("-- 贷方\n"));
        // The path is still gbkPath from the opening above, and every character added exists in
        // GBK, so the encoding can stay.
        save->click();
        EXPECT_EQ(fileBytes(gbkPath), toCp936(gbkText + U("-- 贷方\n")));
        // A new file is UTF-8.
        chosen = newPath;
        // The editor still holds the text with the added line, so the new file must get exactly
        // that text, in UTF-8 without a byte order mark.
        save->click();
        // A character GBK lacks: the GBK file becomes UTF-8 rather than lose it.
        chosen = gbkPath;
        w->setScriptText(U("select '😀' -- 表情\n"));
        save->click();
        // Leaves without running anything, so the messages counted below come from the files
        // alone.
        w->leave();
        return d.result();
    };
    view->openScriptWindow();
    // Five dialogs: the cancelled open, the real one, and three saves. Saving asks for a path each
    // time, even for a file that was opened.
    EXPECT_EQ(titles, (QStringList{U("打开脚本"), U("打开脚本"), U("保存脚本"), U("保存脚本"), U("保存脚本")}));
    EXPECT_EQ(opened, gbkText);
    EXPECT_EQ(fileBytes(newPath), (gbkText + U("-- 贷方\n")).toUtf8());
    // The converted file starts with a byte order mark, unlike the new one. The single message,
    // which names UTF-8, belongs to this save.
    EXPECT_EQ(fileBytes(gbkPath), QByteArray("\xEF\xBB\xBF") + U("select '😀' -- 表情\n").toUtf8());
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.messages[0].text.contains(U("UTF-8"))) << seam.lastText().toStdString();
}

// First tests the scan of the script text alone, then the questions the view asks because of it
// and what reaches the database after each answer.
TEST_F(ScriptKeep, AnUpdateOrDeleteWithoutWhereAsksFirst)
{
    struct Case {
        const char *script;
        QStringList want; // "VERB table"
    } cases[] = {
        {"delete from Item", {"DELETE Item"}},
        {"DELETE Item", {"DELETE Item"}},
        {"delete from Item where id = 1", {}},
        {"update dbo.Item set iQty = 0", {"UPDATE dbo.Item"}},
        {"update [Item] set iQty = 0\nwhere id = 2", {}},
        {"update Item set iQty = (select max(id) from Area where cCode = '01')", {"UPDATE Item"}},
        {"update top (10) Item set iQty = 0", {"UPDATE Item"}},
        {"update t set iQty = 0 from Item t join Area a on a.cCode = t.cName where a.cCode = '01'", {}},
        {"update Item set iQty = 0 select * from Area where 1=1", {"UPDATE Item"}},
        {"delete from Item; delete from Area where cCode = '1'", {"DELETE Item"}},
        {"-- delete from Item\nselect 'update Item set x = 1' /* delete Area */", {}},
        {"create trigger tr on Item for update, delete as select 1", {}},
        {"alter table Item add constraint fk foreign key (id) references Area on delete cascade", {}},
        {"update statistics Item", {}},
        {"delete from @rows", {}},
        {"delete from Item where id in (select id from Item)\nupdate Area set cName = 'x'", {"UPDATE Area"}},
    };
    // A WHERE counts only for its own statement: one inside a subquery or in a following SELECT
    // does not guard the UPDATE before it, even with no semicolon between. Comments, string
    // literals, triggers, ON DELETE CASCADE, UPDATE STATISTICS and table variables are not
    // reported.
    for (const Case &c : cases) {
        QStringList got;
        // The table keeps the form it was written in, such as dbo.Item, while TOP (10) and the
        // optional FROM are passed over. Order matters, as the lists are compared whole.
        for (const UnguardedWrite &w : unguardedWrites(QString::fromUtf8(c.script)))
            got << w.verb + u' ' + w.table;
        EXPECT_EQ(got, c.want) << c.script;
    }

    auto view = makeView();
    // 否: nothing runs, the script stays; 是: it runs once.
    seam.answers = {ui::Answer::No};
    runScript(*view, QStringLiteral("delete from Item"));
    // These questions are collected apart from seam.messages, which is why the latter can stay
    // empty after a refusal.
    ASSERT_EQ(unguardedQuestions.size(), 1u);
    EXPECT_EQ(unguardedQuestions[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(unguardedQuestions[0].icon, ui::Icon::Question);
    EXPECT_EQ(unguardedQuestions[0].text, U("DELETE 语句没有 WHERE 条件，将删除表 Item 的所有行。\r\n确实要执行吗？"));
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    // Item still has its three rows, so the question came before the statement was sent.
    EXPECT_EQ(scalar(QStringLiteral("acc"), QStringLiteral("select count(*) from Item")), QStringLiteral("3"));
    EXPECT_EQ(view->mode(), TableView::Mode::Table);

    unguardedQuestions.clear();
    seam.answers = {ui::Answer::Yes};
    runScript(*view, QStringLiteral("delete from Item"));
    // Asked once, then told what it changed.
    ASSERT_EQ(unguardedQuestions.size(), 1u);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.messages[0].text.contains(U("3 行"))) << seam.messages[0].text.toStdString();
    EXPECT_EQ(scalar(QStringLiteral("acc"), QStringLiteral("select count(*) from Item")), QStringLiteral("0"));

    // Two such statements: asked for each, in order; 否 to the second runs nothing.
    unguardedQuestions.clear();
    seam.messages.clear();
    seam.answers = {ui::Answer::Yes, ui::Answer::No};
    // The answers are used up in order: 是 for Area, 否 for Item. No Area row may read 'y'
    // afterwards, so all questions must be asked before the first statement runs.
    runScript(*view, QStringLiteral("update Area set cName = 'y'\nupdate Item set iQty = 1"));
    ASSERT_EQ(unguardedQuestions.size(), 2u);
    EXPECT_TRUE(unguardedQuestions[0].text.contains(QStringLiteral("Area")));
    EXPECT_TRUE(unguardedQuestions[1].text.contains(QStringLiteral("Item")));
    EXPECT_EQ(scalar(QStringLiteral("acc"), QStringLiteral("select count(*) from Area where cName = 'y'")),
              QStringLiteral("0"));

    // With WHERE nothing is asked.
    unguardedQuestions.clear();
    seam.messages.clear();
    runScript(*view, QStringLiteral("update Area set cName = 'x' where cCode = '01'"));
    EXPECT_TRUE(unguardedQuestions.empty());
    EXPECT_EQ(scalar(QStringLiteral("acc"), QStringLiteral("select cName from Area where cCode = '01'")),
              QStringLiteral("x"));
}

// Lines in an error text count from 1 within their batch, while the result counts from 0 within
// the whole script; -1 means that no line is known.
TEST_F(ScriptKeep, AnErrorThatNamesALineMarksItInTheBatch)
{
    const QString script = QStringLiteral("select 1\nGO\n\nselect 2\nselect * fromm x\nGO\nselect 3");
    struct Case {
        const char *error;
        int batch, want;
    } cases[] = {
        {"[FreeTDS][SQL Server]Incorrect syntax near 'x'. (Line 3)", 1, 4},
        {"Msg 102, Level 15, State 1, Line 1: Incorrect syntax", 0, 0},
        {"Line 2", 2, 6}, // past the batch's end: the script's last line
        {"第 2 行附近有语法错误", 1, 3},
        {"no such table: x", 1, -1},
        {"Line 0", 1, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(scriptErrorLine(QString::fromUtf8(c.error), script, c.batch), c.want) << c.error;
    // The line of the driver's diagnostic record comes before the text's.
    EXPECT_EQ(scriptErrorLine(QStringLiteral("Incorrect syntax (Line 3)"), script, 1, 2), 3);
    EXPECT_EQ(scriptErrorLine(QStringLiteral("Divide by zero error encountered."), script, 1, 1), 2);
    EXPECT_EQ(scriptErrorLine(QStringLiteral("Incorrect syntax (Line 3)"), script, 1, 0), 4);

    ScriptWindow w;
    w.setScriptText(script);
    // Takes the 0-based line that scriptErrorLine returns, so no conversion is needed between the
    // two.
    w.editor().markErrorLine(4);
    EXPECT_EQ(w.editor().errorLine(), 4);
    int line = -1, index = -1;
    w.editor().getCursorPosition(&line, &index);
    // Marking also moves the cursor to the line, which takes the user to the error.
    EXPECT_EQ(line, 4);
    // markersAtLine returns a bit mask of marker numbers, so 0 means the line has none.
    EXPECT_NE(w.editor().markersAtLine(4), 0u);
    EXPECT_EQ(w.editor().markersAtLine(3), 0u);
    // A new text, or the next run, clears the mark.
    w.setScriptText(QStringLiteral("select 1"));
    EXPECT_EQ(w.editor().errorLine(), -1);
    EXPECT_EQ(w.editor().markersAtLine(0), 0u);
}

// One window is resized and left, then a second one must open at the same size, with the settings
// kept in a folder of the test's own.
TEST_F(ScriptKeep, IsResizableAndKeepsItsSizeInServerIni)
{
    QTemporaryDir folder;
    // The application folder is shared by the whole process, so it is kept here and put back at
    // the end; otherwise later tests would use a deleted folder.
    const QString before = appFolder();
    setAppFolder(folder.path());
    writeBytes(folder.filePath(QStringLiteral("Server.INI")), "[Server]\r\nName=x\r\n");
    // The design size serves both as the first size, while none is stored, and as the minimum.
    const QSize design(twipsToPixels(9585), twipsToPixels(4350));
    {
        ScriptWindow w;
        EXPECT_EQ(w.size(), design);
        EXPECT_EQ(w.minimumSize(), design);
        // Qt holds back resize events for a hidden widget, so the window must be shown for its
        // layout to follow the new size.
        w.show();
        w.resize(design + QSize(400, 300));
        QApplication::processEvents();
        auto *editor = w.findChild<QWidget *>(QStringLiteral("txtSQL"));
        auto *run = w.findChild<QWidget *>(QStringLiteral("cmdRun"));
        // The editor takes up all the extra space, 400 by 300 pixels, while the Run button moves
        // by the same amount and so stays in its corner.
        EXPECT_EQ(editor->width(), twipsToPixels(9255) + 400);
        EXPECT_EQ(editor->height(), twipsToPixels(3615) + 300);
        EXPECT_EQ(run->x(), twipsToPixels(7320) + 400);
        EXPECT_EQ(run->y(), twipsToPixels(3960) + 300);
        w.leave();
    }
    // The size is stored in twips as "width,height", and is read here only after the window has
    // been left and destroyed.
    EXPECT_EQ(
        readSetting(QStringLiteral("WindowSize"), QStringLiteral("ScriptWindow"), QString()),
        QStringLiteral("%1,%2").arg(pixelsToTwips(design.width() + 400)).arg(pixelsToTwips(design.height() + 300)));
    ScriptWindow again;
    // Turning pixels into twips and back must give the exact pixel size; a rounding loss would
    // shrink the window a little at each opening.
    EXPECT_EQ(again.size(), design + QSize(400, 300));
    setAppFolder(before);
}

} // namespace

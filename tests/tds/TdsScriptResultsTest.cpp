// Scripts on SQL Server that return several result sets (in one batch and
// across GO batches), chosen in the view's 结果 box; and a failing statement's
// line, as the server's diagnostic record gives it, marked in the editor.
#include "TdsViewFixture.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "tableview/ScriptWindow.h"
#include "tableview/SqlEditor.h"
#include "tableview/TableView.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>

using namespace nv;

namespace {

class TdsScriptResults : public test::TdsViewTest {
protected:
    void SetUp() override
    {
        TdsViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        makeTable("Bin", "id int primary key, cName nvarchar(20), iQty int",
                  {"(1, N'螺丝', 10)", "(2, N'螺母', 20)", "(3, N'垫片', 30)"}, {});
        view = makeView();
        view->setTableName(QStringLiteral("Bin"));
        view->loadTableData();
        seam.messages.clear();
    }
    /// Runs the script once in the script window and gives the editor line it marked (-1: none).
    int markedLine(const QString &script)
    {
        int line = -2;
        seam.onDialog = [&](QDialog &d) {
            auto *w = dynamic_cast<ScriptWindow *>(&d);
            EXPECT_NE(w, nullptr);
            if (!w)
                return int(QDialog::Rejected);
            w->setScriptText(script);
            w->findChild<QPushButton *>(QStringLiteral("cmdRun"))->click();
            line = w->editor().errorLine();
            if (w->isVisible())
                w->leave();
            return d.result();
        };
        view->openScriptWindow();
        return line;
    }

    std::unique_ptr<TableView> view;
};

TEST_F(TdsScriptResults, EveryResultSetOfAScriptIsChosenInTheView)
{
    auto *box = view->findChild<QComboBox *>(QStringLiteral("cboResult"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isHidden());
    const FlexGrid &g = view->viewGrid();

    struct Case {
        const char *script;
        std::vector<int> cols;     // of each result
        std::vector<QString> last; // the last row's first cell of each result
    } cases[] = {
        // Two SELECTs in one batch (SQLMoreResults), PRINT between them.
        {"select id, cName from Bin order by id; print N'中间'; select count(*) as n from Bin", {2, 1}, {"3", "3"}},
        // Across GO batches, with a statement that changes rows between them.
        {"select id, cName from Bin where id < 3 order by id; select max(iQty) as m from Bin\nGO\n"
         "update Bin set iQty = iQty + 1 where id = 1\nGO\nselect N'甲' as a, iQty, null as c from Bin where id = 1",
         {2, 1, 3},
         {"2", "30", QStringLiteral("甲")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        seam.messages.clear();
        runScript(*view, QString::fromUtf8(c.script));
        ASSERT_EQ(view->mode(), TableView::Mode::Script);
        ASSERT_FALSE(box->isHidden());
        ASSERT_EQ(box->count(), int(c.cols.size()));
        const std::shared_ptr<ResultSet> first = g.dataSource();
        box->setFocus();
        for (size_t k = 0; k < c.cols.size(); ++k) {
            SCOPED_TRACE(k);
            if (k > 0)
                QTest::keyClick(box, Qt::Key_Down);
            EXPECT_EQ(box->currentIndex(), int(k));
            ASSERT_EQ(g.cols(), c.cols[k]);
            EXPECT_EQ(g.textMatrix(g.rows() - 1, 0), c.last[k]);
            EXPECT_EQ(g.dataSource() == first, k == 0);
            if (k > 0) {
                EXPECT_FALSE(g.dataSource()->isUpdatable());
            }
        }
        QTest::keyClick(box, Qt::Key_Home);
        EXPECT_EQ(g.dataSource(), first);
    }
    EXPECT_EQ(scalar("select iQty from Bin where id = 1"), "11"); // the update ran once
    // The third result's Null and the row the batch before it changed.
    box->setCurrentIndex(2);
    view->resultChosen(2);
    EXPECT_EQ(g.textMatrix(g.rows() - 1, 1), "11");
    EXPECT_EQ(g.textMatrix(g.rows() - 1, 2), "");
}

TEST_F(TdsScriptResults, AFailingLineIsMarkedFromTheServersDiagnostic)
{
    // The error carries the line of its batch from the diagnostic record.
    {
        ResultSet rs;
        try {
            rs.openScript("select 1\nselect 1 / 0\nselect 2", session->accountSet.get(), ResultMode::ReadOnly);
            ADD_FAILURE() << "no error";
        } catch (const DbError &e) {
            EXPECT_EQ(e.line(), 2) << e.description().toStdString();
        }
    }
    struct Case {
        const char *script;
        int line; // 0-based editor line
    } cases[] = {
        {"select 1\nselect 1 / 0\nselect 2", 1},
        {"select 1\nGO\nselect 2\nselect 1 / 0\nselect 3", 3},
        {"update Bin set iQty = iQty where id = 1\nGO\n\n\nselect 2\nupdate Bin set iQty = 1 / 0 where id = "
         "2\nGO\nselect 3",
         5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        seam.messages.clear();
        EXPECT_EQ(markedLine(QString::fromUtf8(c.script)), c.line);
        ASSERT_FALSE(seam.messages.empty());
        EXPECT_TRUE(seam.messages[0].text.startsWith(QStringLiteral("脚本有误，请查看！")));
    }
    EXPECT_EQ(scalar("select iQty from Bin where id = 2"), "20");
}

} // namespace

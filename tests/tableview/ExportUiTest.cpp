/*
 * Runs the interactive export on a small grid and checks what the user ends up with: the file
 * written, the message shown and the result returned. The fixture's seam stands between the export
 * and the user: it holds a dialog hook, prepared answers and a log of messages. A test sets the
 * hook, usually through chooseFile, calls exportViewInteractive, then reads the file back with
 * content. The files lie in a temporary folder that goes away with the fixture.
 */
#include "tableview/ExportUi.h"
#include "db/DbTestSupport.h"
#include "grid/FlexGrid.h"
#include "support/TestSeam.h"

#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

class ExportUi : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        grid.setCols(2);
        grid.setRows(1);
        grid.setFixedRows(0);
        grid.setRows(0);
        // The grid has no rows at this point, so the items become rows 0 to 4: caption, field
        // name, type, then two records.
        grid.addItem(U("编号\t名称"));
        grid.addItem("id\tname");
        grid.addItem("int\tnvarchar");
        grid.addItem(U("1\t北京"));
        grid.addItem(U("2\t上海"));
        // Height 0 hides the type row. Fixing the top three of the five rows leaves rows 3 and 4
        // as the records, hence the "2 行" expected in the message.
        grid.setRowHeight(2, 0);
        grid.setFixedRows(3);
    }

    /// Answers the save dialog with name (in the temporary folder) and the
    /// filter whose text starts with filterStart.
    void chooseFile(const QString &name, const QString &filterStart)
    {
        // The hook runs later, inside the export call, so name and filterStart are captured by
        // copy. It stays in force until a test assigns another.
        seam.onDialog = [this, name, filterStart](QDialog &d) {
            auto &fd = dynamic_cast<QFileDialog &>(d);
            EXPECT_EQ(fd.acceptMode(), QFileDialog::AcceptSave);
            for (const QString &f : fd.nameFilters())
                if (f.startsWith(filterStart)) {
                    fd.selectNameFilter(f);
                    // Selecting a filter in code does not emit filterSelected, as a user's choice
                    // would, so the signal is sent by hand.
                    emit fd.filterSelected(f);
                }
            fd.selectFile(dir.filePath(name));
            ++dialogs;
            return int(QDialog::Accepted);
        };
    }

    QByteArray content(const QString &name)
    {
        QFile f(dir.filePath(name));
        // A file that cannot be opened reads as empty, so a missing file and an empty one look
        // alike here.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    FlexGrid grid;
    test::TestSeam seam;
    int dialogs = 0;
};

} // namespace

TEST_F(ExportUi, SuffixFollowsTheChosenFilterAndTheRowsAreReported)
{
    chooseFile("voucher", "CSV");
    const ExportResult r = exportViewInteractive(nullptr, grid, "Voucher");
    EXPECT_EQ(dialogs, 1);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The name was given without a suffix, so .csv comes from the filter. The bytes are the UTF-8
    // byte order mark, the caption row and the records; the field-name and type rows are left out.
    EXPECT_EQ(content("voucher.csv"), QByteArray("\xEF\xBB\xBF") + U("编号,名称\r\n1,北京\r\n2,上海\r\n").toUtf8());
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().startsWith(U("已导出 2 行到“"))) << seam.lastText().toStdString();

    chooseFile("book", "Excel");
    ASSERT_TRUE(exportViewInteractive(nullptr, grid, "Voucher").ok);
    // An xlsx file is a zip archive, and those begin with "PK".
    EXPECT_TRUE(content("book.xlsx").startsWith("PK"));
}

TEST_F(ExportUi, ReplacingAskedFirstAndNoKeepsTheFile)
{
    {
        // The inner block closes the file, so its text is on disk before the export looks at it.
        QFile f(dir.filePath("old.csv"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    chooseFile("old.csv", "CSV");
    // The dialog itself is accepted; this No goes to the question about replacing the file, and
    // the export then reports cancelled.
    seam.answers = {ui::Answer::No};
    ExportResult r = exportViewInteractive(nullptr, grid, "T");
    EXPECT_TRUE(r.cancelled);
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Question);
    EXPECT_TRUE(seam.messages[0].text.contains(U("已经存在"))) << seam.messages[0].text.toStdString();
    EXPECT_EQ(content("old.csv"), "old");

    seam.answers = {ui::Answer::Yes};
    r = exportViewInteractive(nullptr, grid, "T");
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(content("old.csv").startsWith("\xEF\xBB\xBF"));
}

TEST_F(ExportUi, CancelledDialogWritesNothingAndFailureIsShown)
{
    seam.onDialog = [](QDialog &) { return int(QDialog::Rejected); };
    EXPECT_TRUE(exportViewInteractive(nullptr, grid, "T").cancelled);
    EXPECT_TRUE(seam.messages.empty());

    // A file in a folder that cannot be written (a file stands where the folder would be).
    {
        QFile f(dir.filePath("plain"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    chooseFile("plain/x.xlsx", "Excel");
    const ExportResult r = exportViewInteractive(nullptr, grid, "T");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.cancelled);
    // One message in all, as the cancelled run before it added none.
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(seam.messages[0].icon, ui::Icon::Exclamation);
    EXPECT_TRUE(seam.lastText().startsWith(U("无法写入文件“"))) << seam.lastText().toStdString();
}

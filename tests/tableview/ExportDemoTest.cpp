// Export and copy of the table view on the demo installation: the voucher
// table in mode "中文", a column hidden, sorted by a header double-click.

#include "db/Connection.h"
#include "grid/FlexGrid.h"
#include "grid/GridCopy.h"
#include "session/Session.h"
#include "support/DemoInstall.h"
#include "support/HostShell.h"
#include "support/TestSeam.h"
#include "tableview/Export.h"
#include "tableview/TableView.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

/// The table python3 prints as JSON for the script on the files.
QList<QStringList> runPythonTable(const QString &script, const QStringList &args)
{
#ifdef _WIN32
    // The host's python3, through the host's shell (under Wine).
    QString command = QStringLiteral("python3 -c ") + test::shellQuoted(script);
    for (const QString &file : args)
        command += u' ' + test::shellQuoted(test::hostFileName(file));
    const test::HostShellRun run = test::runInHostShell(command, 120000);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    const QByteArray out = run.output.toUtf8();
#else
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("python3")),
            QStringList{QStringLiteral("-c"), script} + args);
    EXPECT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QByteArray out = p.readAllStandardOutput();
#endif
    QList<QStringList> table;
    // When the script fails, its output is no JSON: the document is null, its array empty, and the
    // caller compares against a table without rows instead of reading bad data.
    for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        table << cells;
    }
    return table;
}

// Opens a fresh login session for each test and closes it in TearDown. Members are destroyed only
// after TearDown, so seam still exists while the session closes.
class ExportDemo : public test::DemoSuite<300, 20> {
protected:
    void SetUp() override { session = test::openDemoLogin(appFolder()); }
    void TearDown() override { session.reset(); }

    std::unique_ptr<Session> session;

    test::TestSeam seam;
};

} // namespace

TEST_F(ExportDemo, VoucherTableAsShown)
{
#ifdef _WIN32
    if (!test::hostShellThere() || test::runInHostShell(QStringLiteral("command -v python3")).exitCode != 0)
        GTEST_SKIP() << "reads the file back with the host's python3, which a Windows program runs only under Wine";
#endif
    TableView view(*session);
    view.setTableName(QStringLiteral("GL_accvouch"));
    view.loadTableData();
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    FlexGrid &g = view.viewGrid();
    // Three header rows stand above the records. More than 100 records are wanted, so that the
    // sort and the cell types are checked on a real amount of data.
    ASSERT_GT(g.rows() - 3, 100);
    auto *mode = view.findChild<QComboBox *>(QStringLiteral("cboZYW"));
    ASSERT_NE(mode, nullptr);
    mode->setCurrentIndex(0); // 中文
    view.captionModeChosen();
    // Row 1 holds the field names. Height 0 means hidden, so the caption row 0 is the only header
    // left, and the expected header below is taken from it.
    ASSERT_EQ(g.rowHeight(1), 0);
    // From here on a column's place in the export differs from its index in the grid; cols below
    // maps the one to the other.
    g.setColWidth(1, 0);
    // Sort by the first numeric column that is not the first column.
    int sortCol = -1;
    for (int c = 2; c < g.cols() && sortCol < 0; ++c)
        if (exportKindOfType(g.textMatrix(2, c)) == ExportKind::Number)
            sortCol = c;
    ASSERT_GE(sortCol, 0);
    // The double-click handler takes no position, so the cell under the mouse is set first: row 0
    // of the column to sort by.
    g.setMouseCell(0, sortCol);
    view.viewGridDoubleClicked();
    // U+2193 is the down arrow, the mark of a descending sort, which the first double-click gives.
    ASSERT_TRUE(g.textMatrix(0, sortCol).endsWith(QChar(0x2193)));

    // What the grid shows, as text.
    QList<QStringList> shown;
    QStringList header;
    std::vector<int> cols;
    for (int c = 0; c < g.cols(); ++c)
        if (g.colWidth(c) != 0) {
            cols.push_back(c);
            // The sort mark is part of the caption's text in the grid but must not reach the
            // exported header, so both arrows are taken off here.
            header << g.textMatrix(0, c).remove(QChar(0x2193)).remove(QChar(0x2191));
        }
    shown << header;
    for (int r = 3; r < g.rows(); ++r) {
        QStringList line;
        for (int c : cols)
            line << g.textMatrix(r, c);
        shown << line;
    }

    QTemporaryDir out;
    const QString csv = out.filePath(QStringLiteral("凭证.csv"));
    ASSERT_TRUE(exportGridCsv(g, csv).ok);
    const QString readCsv = QStringLiteral(R"(
import csv, json, sys
print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig'), strict=True))))
)");
    // One comparison covers the header, the sorted order, the missing hidden column and each text.
    // Strict mode makes the reader raise an error on bad quoting, which shows as a nonzero exit
    // code.
    EXPECT_EQ(runPythonTable(readCsv, {csv}), shown);

    // The workbook: as many rows, and each column's cells typed by its type row.
    const QString xlsx = out.filePath(QStringLiteral("凭证.xlsx"));
    ASSERT_TRUE(exportGridXlsx(g, xlsx).ok);
    const QString kinds = QStringLiteral(R"(
import json, sys, zipfile, re
import xml.etree.ElementTree as ET
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
sheet = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))
rows = []
for row in sheet.iter(ns + 'row'):
    rows.append([c.get('r') + ':' + ('n' if c.get('t', 'n') == 'n' else 's') for c in row.iter(ns + 'c')])
print(json.dumps(rows))
)");
    const QList<QStringList> cells = runPythonTable(kinds, {xlsx});
    ASSERT_EQ(cells.size(), shown.size());
    int numbers = 0, dates = 0;
    // Starts below the header, whose cells are text whatever the type of their column.
    for (qsizetype r = 1; r < cells.size(); ++r)
        for (const QString &cell : cells[r]) {
            // "C12:n": column letters to the index among the shown columns.
            int col = 0;
            // Letters count in base 26 with A as 1: "AB12:n" gives 1, then 1 * 26 + 2 = 28, so
            // index 27. The loop stops at the first digit and never takes the trailing "n" for a
            // column letter.
            for (QChar ch : cell)
                if (ch.isLetter())
                    col = col * 26 + (ch.unicode() - 'A' + 1);
                else
                    break;
            const ExportKind kind = exportKindOfType(g.textMatrix(2, cols[size_t(col - 1)]));
            const bool number = cell.endsWith(QStringLiteral(":n"));
            // Dates are stored as number cells too, so only Text columns may hold text cells.
            // Blank cells do not get here, as the script lists just the cells present in the
            // sheet.
            EXPECT_EQ(number, kind != ExportKind::Text) << cell.toStdString();
            numbers += kind == ExportKind::Number;
            dates += kind == ExportKind::Date;
        }
    // The loop would also pass with nothing to look at; these counts prove that both number and
    // date cells were met.
    EXPECT_GT(numbers, 0);
    EXPECT_GT(dates, 0);

    // Ctrl+C of whole columns: the caption header, then every record.
    g.setRow(3);
    g.setCol(0);
    g.setRowSel(g.rows() - 1);
    // The selection spans the hidden column 1 as well, yet the expected header lacks it: the copy
    // must leave hidden columns out.
    g.setColSel(g.cols() - 1);
    const QStringList lines = selectionAsTsv(g).split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines.size(), shown.size());
    EXPECT_EQ(lines.value(0), header.join(u'\t'));
}

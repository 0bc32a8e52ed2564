/*
 * Tests the export of a FlexGrid to CSV and xlsx, from the rules for types and quoting up to whole
 * files. ExportFixture fills a grid from a small SQLite table; a test then hides columns, sorts or
 * switches the caption rows, exports into the fixture's temporary folder and reads the result
 * back. readCsv gets a file's records through runPython; readXlsx has xlsx2csv convert the
 * workbook and then uses readCsv, while cellKinds looks into the sheet's XML to see how cells are
 * stored. A test that depends on these readers must start with NV_REQUIRE_HOST_READERS.
 */
#include "tableview/Export.h"
#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "filter/HeaderSort.h"
#include "grid/FlexGrid.h"
#include "support/HostShell.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

using Table = QList<QStringList>;

QString U(const char *s)
{
    return QString::fromUtf8(s);
}

// The files are read back with the host's python3 and xlsx2csv, as readers
// independent of the writer: a Windows build runs them through the host's
// shell, only under Wine.
#ifdef _WIN32
bool hostReadersThere()
{
    // Static, so the shell is asked once per run of the program and the answer is kept. The second
    // command runs only if there is a host shell at all.
    static const bool there =
        test::hostShellThere() &&
        test::runInHostShell(QStringLiteral("command -v python3 && command -v xlsx2csv")).exitCode == 0;
    return there;
}
// A macro and not a function, because GTEST_SKIP returns from the function it stands in: it has to
// expand inside the test body to end the test. The do/while makes it one statement that takes a
// semicolon.
#define NV_REQUIRE_HOST_READERS()                                                                                      \
    do {                                                                                                               \
        if (!hostReadersThere())                                                                                       \
            GTEST_SKIP() << "reads the file back with the host's python3 and xlsx2csv, which a Windows program runs "  \
                            "only under Wine";                                                                         \
    } while (0)
#else
#define NV_REQUIRE_HOST_READERS() (void)0
#endif

/// Runs python3 on the script with the arguments (files); its standard output.
QByteArray runPython(const QString &script, const QStringList &args)
{
#ifdef _WIN32
    // The script holds line breaks and quotes of both kinds, so it must be quoted to reach python3
    // as one argument. File names are translated to those the host knows.
    QString command = QStringLiteral("python3 -c ") + test::shellQuoted(script);
    for (const QString &file : args)
        command += u' ' + test::shellQuoted(test::hostFileName(file));
    const test::HostShellRun run = test::runInHostShell(command);
    if (!run.finished || run.exitCode != 0) {
        // ADD_FAILURE records the failure and goes on; the fatal assertions can stand only in
        // functions returning void. The empty bytes returned then read as a table without rows.
        ADD_FAILURE() << "python3 failed: " << run.output.toStdString();
        return {};
    }
    return run.output.toUtf8();
#else
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        return {};
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), script} + args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "python3 failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
#endif
}

/// The records of a CSV file as Python's csv module reads it (UTF-8, a
/// byte-order mark dropped, strict quoting).
Table readCsv(const QString &path)
{
    // newline='' leaves line ends to the csv module, so a bare LF inside a quoted value survives.
    // ensure_ascii keeps the printed JSON free of Chinese characters, so the output does not
    // depend on the encoding of the console.
    const QString script = QStringLiteral(R"(
import csv, json, sys
rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8-sig'), strict=True))
print(json.dumps(rows, ensure_ascii=True))
)");
    const QByteArray out = runPython(script, {path});
    Table table;
    for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        table << cells;
    }
    return table;
}

/// The number of records in a CSV file the export wrote: as Python's csv
/// module reads it; on Windows without the host's, its CRLF line ends (the
/// export ends each record with one and keeps bare LFs inside values).
qsizetype csvRecords(const QString &path)
{
#ifdef _WIN32
    if (!hostReadersThere()) {
        QFile f(path);
        // A file that cannot be opened gives -1, which no expected record count can equal.
        return f.open(QIODevice::ReadOnly) ? f.readAll().count("\r\n") : -1;
    }
#endif
    return readCsv(path).size();
}

/// A view grid loaded as the table view loads it: records bound from a real
/// result, then the caption, field-name and type rows, three fixed rows.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Each record brings a case of its own: comma and quotes with a leading-zero code, a line
        // break with an 18-digit code, all nulls, and an empty text. Id 10 tells sorting by value
        // from sorting by text: descending by text would give 3, 2, 10, 1.
        test::makeSqliteFile(
            dir.filePath("data.sqlite"),
            {"create table Voucher (id int, summary nvarchar(60), amount decimal(18,2), made datetime, code "
             "varchar(30), flag bit)",
             U("insert into Voucher values (1, '收款, \"现金\"', 1234.5, '2024-01-05 08:30:00', '0012', 1)"),
             U("insert into Voucher values (2, '第一行\n第二行', -20, '2024-02-29 00:00:00', "
               "'123456789012345678', 0)"),
             U("insert into Voucher values (3, null, null, null, null, null)"),
             U("insert into Voucher values (10, '', 0.25, '2023-12-31 23:59:59', 'A,B', 1)")});
        conn.open(test::embeddedString(dir.path(), "data"));
        load("select * from Voucher");
    }

    void load(const QString &sql)
    {
        // Shared with the grid, which keeps using the result after this function returns.
        auto rs = std::make_shared<ResultSet>();
        rs->open(sql, &conn, ResultMode::Editable);
        // load may run a second time on the same grid, as the test of the empty result does, so
        // what the last load left is cleared first.
        grid.clear();
        grid.setRows(1);
        grid.setDataSource(rs);
        grid.setCols(6);
        // The three header rows are inserted above the records as ordinary rows while no row is
        // fixed; they become fixed only once all are in place.
        grid.setFixedRows(0);
        grid.addItem(U("编号\t摘要\t金额\t制单日期\t代码\t标志"), 0);
        grid.addItem("id\tsummary\tamount\tmade\tcode\tflag", 1);
        grid.addItem("int\tnvarchar\tdecimal\tdatetime\tvarchar\tbit", 2);
        // The type row stays hidden in each caption mode, yet the export reads from it whether a
        // column holds numbers, dates or text.
        grid.setRowHeight(2, 0);
        // Three rows mean the result had no records. A hidden blank row is then added below the
        // header, and the export must not count it as a record.
        if (grid.rows() == 3) {
            grid.addItem(QString());
            grid.setRowHeight(3, 0);
        }
        grid.setFixedRows(3);
        captionMode(U("中英文"));
    }

    void captionMode(const QString &mode)
    {
        // The mode is known to the export only through the heights of the two caption rows. Any
        // mode other than 英文 and 中文 shows both rows.
        grid.setRowHeight(0, mode == U("英文") ? 0 : 300);
        grid.setRowHeight(1, mode == U("中文") ? 0 : 300);
    }

    void sortByHeader(int col)
    {
        // sortGridByHeader takes the column from the cell under the mouse, so that is set first.
        // The first call on a column sorts it descending.
        grid.setMouseCell(0, col);
        sortGridByHeader(grid);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    // Members are destroyed in reverse order: the grid with its result, then the connection, and
    // the folder last. Declared later, the folder would be removed while the database file in it
    // is still open.
    QTemporaryDir dir;
    Connection conn;
    FlexGrid grid;
};

} // namespace

// Type names match whatever their case, length suffix or brackets: "Money", "decimal(18, 2)" and
// "[bigint]" are all numbers. Names are not matched by parts, so "timestamp" is text although it
// contains "time". An empty type is text.
TEST(ExportKind, ByTypeRowText)
{
    struct Case {
        const char *type;
        ExportKind kind;
    };
    const Case cases[] = {
        {"int", ExportKind::Number},
        {"decimal(18, 2)", ExportKind::Number},
        {"Money", ExportKind::Number},
        {"bit", ExportKind::Number},
        {"tinyint", ExportKind::Number},
        {"[bigint]", ExportKind::Number},
        {"real", ExportKind::Number},
        {"float", ExportKind::Number},
        {"datetime", ExportKind::Date},
        {"smalldatetime", ExportKind::Date},
        {"date", ExportKind::Date},
        {"timestamp", ExportKind::Text},
        {"nvarchar(50)", ExportKind::Text},
        {"", ExportKind::Text},
        {"uniqueidentifier", ExportKind::Text},
        // numeric type codes of a script's result fields
        {"3", ExportKind::Number},
        {"131", ExportKind::Number},
        {"6", ExportKind::Number},
        {"11", ExportKind::Number},
        {"135", ExportKind::Date},
        {"7", ExportKind::Date},
        {"202", ExportKind::Text},
        {"134", ExportKind::Text},
        {"72", ExportKind::Text},
    };
    for (const Case &c : cases)
        EXPECT_EQ(exportKindOfType(U(c.type)), c.kind) << c.type;
}

// A field is quoted only if it holds a comma, a quote, a CR or an LF, and quotes inside are
// doubled: say "hi" has two quotes and becomes "say ""hi""" with six. An empty value stays empty,
// without quotes.
TEST(ExportCsv, FieldQuoting)
{
    EXPECT_EQ(csvField("plain"), "plain");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(csvField("cr\rx"), "\"cr\rx\"");
    EXPECT_EQ(csvField(""), "");
}

TEST_F(ExportFixture, CsvIsTheCurrentViewInEachCaptionMode)
{
    NV_REQUIRE_HOST_READERS();
    grid.setColWidth(4, 0); // code hidden by the column dialog
    sortByHeader(0);        // id descending, by value: 10, 3, 2, 1
    ASSERT_EQ(grid.textMatrix(0, 0), U("编号↓"));

    struct Case {
        const char *mode;
        QStringList header;
    };
    // With both caption rows shown the header still is one record. It holds the captions, as none
    // of them is empty here, so the third case expects the same as the first.
    const Case cases[] = {
        {"中文", {U("编号"), U("摘要"), U("金额"), U("制单日期"), U("标志")}},
        {"英文", {"id", "summary", "amount", "made", "flag"}},
        {"中英文", {U("编号"), U("摘要"), U("金额"), U("制单日期"), U("标志")}},
    };
    // The decimal(18,2) column as the grid shows it, with its scale.
    const Table records = {
        {"10", "", "0.25", "2023-12-31 23:59:59", "1"},
        {"3", "", "", "", ""},
        {"2", U("第一行\n第二行"), "-20.00", "2024-02-29 00:00:00", "0"},
        {"1", U("收款, \"现金\""), "1234.50", "2024-01-05 08:30:00", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        captionMode(U(c.mode));
        // The same name in each pass: from the second mode on, the export replaces the file of the
        // mode before.
        const QString file = path("view.csv");
        const ExportResult r = exportGridCsv(grid, file);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.rows, 4);

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        // Checked on the raw bytes, because readCsv drops the mark and could not tell whether it
        // was there.
        EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF")) << "byte-order mark";
        EXPECT_TRUE(raw.endsWith("\r\n"));
        // Outside quoted fields every line ends in CRLF: 5 lines, the only bare LF is inside a quoted field.
        EXPECT_EQ(raw.count("\r\n"), 5);
        // The five line ends each contain an LF, and the summary of record 2 adds the one inside
        // quotes.
        EXPECT_EQ(raw.count('\n'), 6);

        const Table got = readCsv(file);
        ASSERT_EQ(got.size(), 5);
        EXPECT_EQ(got[0], c.header);
        EXPECT_EQ(got.mid(1), records);
    }
}

TEST_F(ExportFixture, BothCaptionRowsFallBackToTheFieldNameWhereTheCaptionIsEmpty)
{
    grid.setTextMatrix(0, 1, QString());
    // The caption 未定义 counts as missing just like an empty one, so column 2 gets "amount" as
    // column 1 gets "summary".
    grid.setTextMatrix(0, 2, U("未定义"));
    const ExportView v = currentExportView(grid);
    EXPECT_EQ(v.headers, QStringList({U("编号"), "summary", "amount", U("制单日期"), U("代码"), U("标志")}));
    captionMode(U("中文"));
    EXPECT_EQ(currentExportView(grid).headers[1], ""); // only the caption row shows: as shown
}

TEST_F(ExportFixture, EmptyResultGivesTheHeaderAlone)
{
    load("select * from Voucher where 1=0");
    ASSERT_EQ(grid.rows(), 4); // the header rows and one hidden row
    EXPECT_TRUE(currentExportView(grid).rows.empty());
    const QString csv = path("empty.csv"), xlsx = path("empty.xlsx");
    ASSERT_TRUE(exportGridCsv(grid, csv).ok);
    EXPECT_EQ(csvRecords(csv), 1);
    const ExportResult r = exportGridXlsx(grid, xlsx);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 0);
}

TEST_F(ExportFixture, ReplacingAFileLeavesNoTemporaryBeside)
{
    const QString file = path("out.csv");
    // The question about overwriting depends on the file being there: no for a new name, yes once
    // the file below is written.
    EXPECT_FALSE(exportNeedsConfirmation(file));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_TRUE(exportNeedsConfirmation(file));
    ASSERT_TRUE(exportGridCsv(grid, file).ok);
    ASSERT_TRUE(exportGridXlsx(grid, path("out.xlsx")).ok);
    // The second call meets the workbook written by the first, so replacing is tried for xlsx as
    // it is for the CSV above.
    ASSERT_TRUE(exportGridXlsx(grid, path("out.xlsx")).ok);
    EXPECT_EQ(csvRecords(file), 5);
    // Hidden files are listed too, so a temporary file with a leading dot would also be found. The
    // list comes sorted by name, which the comparison relies on.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({"data.sqlite", "out.csv", "out.xlsx"}));
}

// Chinese folder and file names: written and replaced by their Unicode
// names (on Windows through the wide-character functions, whatever the
// system's ANSI code page), nothing left beside.
TEST_F(ExportFixture, ChineseNamesAreWrittenAndReplaced)
{
    const QString folder = path(U("导出 文件夹"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name : {"凭证明细.csv", "凭证明细.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = QDir(folder).filePath(U(name));
        {
            // A file of that name is put there first, so the export has to replace it and not just
            // create it. The check of the first bytes below would fail on what is left of "old".
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        const ExportResult r = exportGrid(grid, file, exportFormatForPath(file));
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.rows, 4);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // A CSV starts with the UTF-8 byte-order mark, a workbook with the signature of a zip
        // archive.
        EXPECT_TRUE(bytes.startsWith(exportFormatForPath(file) == ExportFormat::Csv ? QByteArray("\xEF\xBB\xBF")
                                                                                    : QByteArray("PK\x03\x04")));
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList({U("凭证明细.csv"), U("凭证明细.xlsx")}));
}

TEST_F(ExportFixture, CancelAndFailureLeaveTheTargetAsItWas)
{
    for (const char *name : {"keep.csv", "keep.xlsx"}) {
        SCOPED_TRACE(name);
        const QString file = path(name);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old content");
        }
        std::vector<qint64> seen;
        ExportOptions options;
        // With four records and a report after two, the callback is first asked halfway. Its false
        // stops the export at once, so seen holds just the 2 and the final report never comes.
        options.progressEvery = 2;
        options.progress = [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, 4);
            seen.push_back(done);
            return false;
        };
        const ExportResult r = exportGrid(grid, file, exportFormatForPath(file), options);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(seen, std::vector<qint64>({2}));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old content");
    }
    // The database and the two kept files make three; a temporary file left by a cancelled export
    // would be a fourth.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A folder that does not exist: a message naming the file, nothing written.
    for (const char *name : {"missing/x.csv", "missing/x.xlsx"}) {
        // Only the target's folder is missing here, so the result must be a failure with a message
        // and not count as cancelled by the user.
        const QString file = path(name);
        const ExportResult r = exportGrid(grid, file, exportFormatForPath(file));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.startsWith(U("无法写入文件“"))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("x.")) << r.error.toStdString();
    }
    // A folder as the target.
    EXPECT_FALSE(exportGridXlsx(grid, dir.path()).ok);
    EXPECT_FALSE(exportGridCsv(grid, dir.path()).ok);
}

TEST_F(ExportFixture, ProgressReportsEveryNRowsAndAtTheEnd)
{
    std::vector<qint64> seen;
    ExportOptions options;
    options.progressEvery = 3;
    options.progress = [&](qint64 done, qint64) {
        seen.push_back(done);
        return true;
    };
    ASSERT_TRUE(exportGridCsv(grid, path("p.csv"), options).ok);
    // Four records with a report every three give one at 3, and one at 4 for the end although 4 is
    // no multiple of 3.
    EXPECT_EQ(seen, std::vector<qint64>({3, 4}));
    seen.clear();
    ASSERT_TRUE(exportGridXlsx(grid, path("p.xlsx"), options).ok);
    EXPECT_EQ(seen, std::vector<qint64>({3, 4}));
}

// The suffix is compared without regard to case, and any suffix other than xlsx falls back to CSV.
TEST(ExportFormat, BySuffix)
{
    EXPECT_EQ(exportFormatForPath("/tmp/a.xlsx"), ExportFormat::Xlsx);
    EXPECT_EQ(exportFormatForPath("/tmp/a.XLSX"), ExportFormat::Xlsx);
    EXPECT_EQ(exportFormatForPath("/tmp/a.csv"), ExportFormat::Csv);
    EXPECT_EQ(exportFormatForPath("/tmp/a.txt"), ExportFormat::Csv);
}

namespace {

/// The sheet of an .xlsx file as xlsx2csv reads it, dates written as
/// "d/m/Y H:M" (only cells stored as dates take that form).
Table readXlsx(const QString &xlsx, const QString &csvOut)
{
#ifdef _WIN32
    // arg replaces both names in a single pass, so a "%1" within a path would not be filled in
    // again. The percent signs of the date format stay, as letters and not digits follow them.
    const test::HostShellRun run = test::runInHostShell(
        QStringLiteral("xlsx2csv --dateformat '%d/%m/%Y %H:%M' %1 %2")
            .arg(test::shellQuoted(test::hostFileName(xlsx)), test::shellQuoted(test::hostFileName(csvOut))));
    if (!run.finished || run.exitCode != 0) {
        ADD_FAILURE() << "xlsx2csv failed: " << run.output.toStdString();
        return {};
    }
#else
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xlsx2csv"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "xlsx2csv is not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    QProcess p;
    p.start(tool, {"--dateformat", "%d/%m/%Y %H:%M", xlsx, csvOut});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        ADD_FAILURE() << "xlsx2csv failed: " << p.readAllStandardError().toStdString();
        return {};
    }
#endif
    // xlsx2csv writes its result as a CSV file, so the same strict reader turns it into a table.
    return readCsv(csvOut);
}

/// How each cell of the first sheet is stored, read from the workbook's XML:
/// "n" a number, "s" text, "" no cell; one list per row, as wide as the
/// widest row.
Table cellKinds(const QString &xlsx)
{
    // col turns a cell's reference into an index from 0: "C12" gives 3 - 1 = 2. Cells absent from
    // the XML have no entry and come out as "", which fills each row up to the common width. A
    // sheet without cells has width 0.
    const QString script = QStringLiteral(R"(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
ns = {'m': 'http://schemas.openxmlformats.org/spreadsheetml/2006/main'}
sheet = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))
def col(ref):
    n = 0
    for ch in re.match('[A-Z]+', ref).group(0):
        n = n * 26 + ord(ch) - 64
    return n - 1
rows = []
for row in sheet.find('m:sheetData', ns):
    cells = {}
    for c in row:
        t = c.get('t', 'n')
        cells[col(c.get('r'))] = 'n' if t == 'n' else 's'
    rows.append(cells)
width = max([max(r.keys()) + 1 for r in rows if r] or [0])
print(json.dumps([[r.get(i, '') for i in range(width)] for r in rows]))
)");
    Table table;
    for (const QJsonValue &row : QJsonDocument::fromJson(runPython(script, {xlsx})).array()) {
        QStringList cells;
        for (const QJsonValue &cell : row.toArray())
            cells << cell.toString();
        table << cells;
    }
    return table;
}

} // namespace

TEST_F(ExportFixture, XlsxHasTypedNumbersAndDates)
{
    NV_REQUIRE_HOST_READERS();
    grid.setColWidth(5, 0); // flag hidden
    sortByHeader(0);        // 10, 3, 2, 1
    captionMode(U("英文"));
    const QString file = path("view.xlsx");
    ExportOptions options;
    // Spreadsheet programs do not allow "/" in a sheet name. The export must cope with it and
    // still succeed without a warning.
    options.sheetName = U("Voucher--凭证/明细");
    const ExportResult r = exportGridXlsx(grid, file, options);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.warning.isEmpty());
    EXPECT_EQ(r.rows, 4);

    // Numbers come back as values, not as the grid shows them: -20 here, where the CSV has -20.00.
    // The seconds of 23:59:59 are missing only because the date format given to xlsx2csv ends at
    // minutes.
    const Table expected = {
        {"id", "summary", "amount", "made", "code"},
        {"10", "", "0.25", "31/12/2023 23:59", "A,B"},
        {"3", "", "", "", ""}, // Null cells blank
        {"2", U("第一行\n第二行"), "-20", "29/02/2024 00:00", "123456789012345678"},
        {"1", U("收款, \"现金\""), "1234.5", "05/01/2024 08:30", "0012"},
    };
    EXPECT_EQ(readXlsx(file, path("back.csv")), expected);
    // Numbers and dates are number cells; a varchar code stays text with its
    // leading zeros; blank cells are not written at all.
    const Table kinds = {
        {"s", "s", "s", "s", "s"}, {"n", "", "n", "n", "s"},  {"n", "", "", "", ""},
        {"n", "s", "n", "n", "s"}, {"n", "s", "n", "n", "s"},
    };
    EXPECT_EQ(cellKinds(file), kinds);
}

// Only the texts of the type row change, not the records, which shows that the export goes by that
// row and by each cell's text, not by the column's type in the database.
TEST_F(ExportFixture, XlsxScriptModeTypeCodesAndTextThatIsNoNumber)
{
    NV_REQUIRE_HOST_READERS();
    // Script mode: the type row holds the result fields' type codes.
    const char *codes[] = {"3", "131", "131", "135", "20", "11"};
    for (int c = 0; c < 6; ++c)
        grid.setTextMatrix(2, c, codes[c]);
    captionMode(U("英文"));
    const QString file = path("script.xlsx");
    ASSERT_TRUE(exportGridXlsx(grid, file).ok);
    const Table got = readXlsx(file, path("script.csv"));
    ASSERT_EQ(got.size(), 5);
    // No sort is applied here, so the records come in the order they were inserted, after the
    // header in got[0]. The summary column is marked numeric, yet its text cannot be read as a
    // number and comes back unchanged.
    EXPECT_EQ(got[1], QStringList({"1", U("收款, \"现金\""), "1234.5", "05/01/2024 08:30", "12", "1"}));
    EXPECT_EQ(got[2], QStringList({"2", U("第一行\n第二行"), "-20", "29/02/2024 00:00", "123456789012345678", "0"}));
    const Table kinds = cellKinds(file);
    ASSERT_EQ(kinds.size(), 5);
    // A numeric field whose text is no number stays text; a bigint beyond
    // 15 digits stays text so that no digit is lost; "0012" becomes 12.
    EXPECT_EQ(kinds[1], QStringList({"n", "s", "n", "n", "n", "n"}));
    EXPECT_EQ(kinds[2], QStringList({"n", "s", "n", "n", "s", "n"}));
}

TEST(ExportXlsx, EscapeLikeTextsReadBackAsWritten)
{
    NV_REQUIRE_HOST_READERS();
    FlexGrid g;
    g.setCols(1);
    g.setRows(1);
    g.setFixedRows(0);
    // The grid is emptied completely, so that the first three texts added below become the
    // caption, field-name and type rows and the other four the records.
    g.setRows(0);
    for (const char *t : {"h", "h", "nvarchar", "_x0041_", "a_x0041_x0042_b", "_x00_", "ctl\x01x"})
        g.addItem(t);
    g.setRowHeight(2, 0);
    g.setFixedRows(3);
    QTemporaryDir dir;
    const QString file = dir.filePath("esc.xlsx");
    ASSERT_TRUE(exportGridXlsx(g, file).ok);
    // What a spreadsheet program reads: "_xHHHH_" decoded, "_x005F_" an underscore.
    const QString script = QStringLiteral(R"(
import json, re, sys, zipfile
import xml.etree.ElementTree as ET
xml = ET.fromstring(zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))
ns = '{http://schemas.openxmlformats.org/spreadsheetml/2006/main}'
texts = [''.join(t.text or '' for t in c.iter(ns + 't')) for c in xml.iter(ns + 'c')]
decode = lambda s: re.sub('_x([0-9A-Fa-f]{4})_', lambda m: chr(int(m.group(1), 16)), s)
print(json.dumps([decode(t) for t in texts]))
)");
    QStringList got;
    for (const QJsonValue &v : QJsonDocument::fromJson(runPython(script, {file})).array())
        got << v.toString();
    // "_x0041_" must be written as "_x005F_x0041_" or it would read back as "A". In
    // "a_x0041_x0042_b" the two patterns share an underscore: with only the first one escaped,
    // "_x0042_" would still decode to "B". "_x00_" has too few digits to be a code, and the
    // control character, which XML 1.0 forbids, has to be written as one.
    EXPECT_EQ(got, QStringList({"h", "_x0041_", "a_x0041_x0042_b", "_x00_", "ctl\x01x"}));
}

TEST(ExportXlsx, WhichTextsBecomeNumbersAndDates)
{
    NV_REQUIRE_HOST_READERS();
    // Each case fills one record: its number text goes under a float column and its date text
    // under a datetime column, each with the result expected back.
    struct Case {
        const char *number;
        const char *numberBack;
        const char *date;
        const char *dateBack;
    };
    // Back: how xlsx2csv shows the cell; "s:" marks a cell that must stay text.
    const Case cases[] = {
        {"42", "42", "2024-01-05", "05/01/2024 00:00"},
        {"-0.5", "-0.5", "2024-01-05 13:45:59.500", "05/01/2024 13:45"},
        {"+7", "7", "2024/1/5 8:05", "05/01/2024 08:05"},
        {".25", "0.25", "2024-01-05T23:59:00", "05/01/2024 23:59"},
        {"1e3", "1000", "1899-12-31", "s:1899-12-31"}, // before spreadsheet dates begin
        {"True", "1", "2023-02-29", "s:2023-02-29"},   // no such day
        {"1,5", "s:1,5", "2024-01-05 25:00:00", "s:2024-01-05 25:00:00"},
        {"1234567890123456", "s:1234567890123456", "05.01.2024", "s:05.01.2024"},
        {"100000000000000000000", "1E+20", "2024-01-05 8:5", "s:2024-01-05 8:5"},
        {"12 kg", "s:12 kg", "二〇二四年", "s:二〇二四年"},
    };
    // The table shows that digits decide, not length: 1234567890123456 has 16 significant digits
    // and stays text, while 1 followed by twenty zeros loses nothing and becomes 1E+20. For dates,
    // one-digit months, days and hours pass, but "8:5" with a one-digit minute stays text.
    FlexGrid g;
    g.setCols(2);
    g.setRows(1);
    g.setFixedRows(0);
    g.setRows(0);
    g.addItem("n\td");
    g.addItem("n\td");
    g.addItem("float\tdatetime");
    for (const Case &c : cases)
        g.addItem(U(c.number) + u'\t' + U(c.date));
    // The type row is hidden here and the field names after the next call, so the caption row is
    // the only header shown.
    g.setRowHeight(2, 0);
    g.setFixedRows(3);
    g.setRowHeight(1, 0);

    QTemporaryDir dir;
    const QString file = dir.filePath("kinds.xlsx");
    ASSERT_TRUE(exportGridXlsx(g, file).ok);
    const Table values = readXlsx(file, dir.filePath("kinds.csv"));
    const Table kinds = cellKinds(file);
    // One row more than the cases, for the header. These are fatal assertions because check below
    // indexes both tables by row, and a short table would be read past its end.
    ASSERT_EQ(values.size(), qsizetype(std::size(cases)) + 1);
    ASSERT_EQ(kinds.size(), values.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case &c = cases[i];
        const qsizetype row = qsizetype(i) + 1;
        const auto check = [&](int col, const QString &back) {
            // "s:1,5" expects the value "1,5" in a text cell, a plain "42" expects the value 42 in
            // a number cell. The value alone would not do, as text and number can look the same
            // when read back.
            const bool text = back.startsWith("s:");
            EXPECT_EQ(values[row][col], text ? back.mid(2) : back) << "row " << row << " col " << col;
            EXPECT_EQ(kinds[row][col], text ? "s" : "n") << "row " << row << " col " << col;
        };
        check(0, U(c.numberBack));
        check(1, U(c.dateBack));
    }
}

#include "filter/HeaderSort.h"
#include "platform/Connection.h"
#include "platform/DbTestSupport.h"
#include "platform/FlexGrid.h"
#include "platform/ResultSet.h"
#include "tableview/Export.h"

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

QString U(const char *s) { return QString::fromUtf8(s); }

/// Runs python3 on the script with the arguments; its standard output.
QByteArray runPython(const QString &script, const QStringList &args)
{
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
}

/// The records of a CSV file as Python's csv module reads it (UTF-8, a
/// byte-order mark dropped, strict quoting).
Table readCsv(const QString &path)
{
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

/// A view grid loaded as the table view loads it: records bound from a real
/// result, then the caption, field-name and type rows, three fixed rows.
class ExportFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::MakeSqliteFile(
            dir.filePath("data.sqlite"),
            {"create table Voucher (id int, summary nvarchar(60), amount decimal(18,2), made datetime, code "
             "varchar(30), flag bit)",
             U("insert into Voucher values (1, '收款, \"现金\"', 1234.5, '2024-01-05 08:30:00', '0012', 1)"),
             U("insert into Voucher values (2, '第一行\n第二行', -20, '2024-02-29 00:00:00', "
               "'123456789012345678', 0)"),
             U("insert into Voucher values (3, null, null, null, null, null)"),
             U("insert into Voucher values (10, '', 0.25, '2023-12-31 23:59:59', 'A,B', 1)")});
        conn.open(test::EmbeddedString(dir.path(), "data"));
        load("select * from Voucher");
    }

    void load(const QString &sql)
    {
        auto rs = std::make_shared<ResultSet>();
        rs->setCursorLocation(adUseClient);
        rs->open(sql, &conn, adOpenStatic, adLockOptimistic);
        grid.clear();
        grid.setRows(1);
        grid.setDataSource(rs);
        grid.setCols(6);
        grid.setFixedRows(0);
        grid.addItem(U("编号\t摘要\t金额\t制单日期\t代码\t标志"), 0);
        grid.addItem("id\tsummary\tamount\tmade\tcode\tflag", 1);
        grid.addItem("int\tnvarchar\tdecimal\tdatetime\tvarchar\tbit", 2);
        grid.setRowHeight(2, 0);
        if (grid.rows() == 3) {
            grid.addItem(QString());
            grid.setRowHeight(3, 0);
        }
        grid.setFixedRows(3);
        captionMode(U("中英文"));
    }

    void captionMode(const QString &mode)
    {
        grid.setRowHeight(0, mode == U("英文") ? 0 : 300);
        grid.setRowHeight(1, mode == U("中文") ? 0 : 300);
    }

    void sortByHeader(int col)
    {
        grid.setMouseCell(0, col);
        SortGridByHeader(grid);
    }

    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    Connection conn;
    FlexGrid grid;
};

} // namespace

TEST(ExportKind, ByTypeRowText)
{
    struct Case { const char *type; ExportKind kind; };
    const Case cases[] = {
        {"int", ExportKind::Number},      {"decimal(18, 2)", ExportKind::Number}, {"Money", ExportKind::Number},
        {"bit", ExportKind::Number},      {"tinyint", ExportKind::Number},        {"[bigint]", ExportKind::Number},
        {"real", ExportKind::Number},     {"float", ExportKind::Number},          {"datetime", ExportKind::Date},
        {"smalldatetime", ExportKind::Date}, {"date", ExportKind::Date},          {"timestamp", ExportKind::Text},
        {"nvarchar(50)", ExportKind::Text}, {"", ExportKind::Text},               {"uniqueidentifier", ExportKind::Text},
        // numeric type codes of a script's result fields
        {"3", ExportKind::Number},        {"131", ExportKind::Number},            {"6", ExportKind::Number},
        {"11", ExportKind::Number},       {"135", ExportKind::Date},              {"7", ExportKind::Date},
        {"202", ExportKind::Text},        {"134", ExportKind::Text},              {"72", ExportKind::Text},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ExportKindOfType(U(c.type)), c.kind) << c.type;
}

TEST(ExportCsv, FieldQuoting)
{
    EXPECT_EQ(CsvField("plain"), "plain");
    EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
    EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(CsvField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(CsvField("cr\rx"), "\"cr\rx\"");
    EXPECT_EQ(CsvField(""), "");
}

TEST_F(ExportFixture, CsvIsTheCurrentViewInEachCaptionMode)
{
    grid.setColWidth(4, 0);   // code hidden by the column dialog
    sortByHeader(0);          // id descending, as text: 3, 2, 10, 1
    ASSERT_EQ(grid.textMatrix(0, 0), U("编号↓"));

    struct Case { const char *mode; QStringList header; };
    const Case cases[] = {
        {"中文", {U("编号"), U("摘要"), U("金额"), U("制单日期"), U("标志")}},
        {"英文", {"id", "summary", "amount", "made", "flag"}},
        {"中英文", {U("编号"), U("摘要"), U("金额"), U("制单日期"), U("标志")}},
    };
    const Table records = {
        {"3", "", "", "", ""},
        {"2", U("第一行\n第二行"), "-20", "2024-02-29 00:00:00", "0"},
        {"10", "", "0.25", "2023-12-31 23:59:59", "1"},
        {"1", U("收款, \"现金\""), "1234.5", "2024-01-05 08:30:00", "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        captionMode(U(c.mode));
        const QString file = path("view.csv");
        const ExportResult r = ExportGridCsv(grid, file);
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.rows, 4);

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray raw = f.readAll();
        EXPECT_TRUE(raw.startsWith("\xEF\xBB\xBF")) << "byte-order mark";
        EXPECT_TRUE(raw.endsWith("\r\n"));
        // Outside quoted fields every line ends in CRLF: 5 lines, the only bare LF is inside a quoted field.
        EXPECT_EQ(raw.count("\r\n"), 5);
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
    grid.setTextMatrix(0, 2, U("未定义"));
    const ExportView v = CurrentExportView(grid);
    EXPECT_EQ(v.headers, QStringList({U("编号"), "summary", "amount", U("制单日期"), U("代码"), U("标志")}));
    captionMode(U("中文"));
    EXPECT_EQ(CurrentExportView(grid).headers[1], "");   // only the caption row shows: as shown
}

TEST_F(ExportFixture, EmptyResultGivesTheHeaderAlone)
{
    load("select * from Voucher where 1=0");
    ASSERT_EQ(grid.rows(), 4);   // the header rows and one hidden row
    EXPECT_TRUE(CurrentExportView(grid).rows.empty());
    const QString csv = path("empty.csv"), xlsx = path("empty.xlsx");
    ASSERT_TRUE(ExportGridCsv(grid, csv).ok);
    EXPECT_EQ(readCsv(csv).size(), 1);
    const ExportResult r = ExportGridXlsx(grid, xlsx);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 0);
}

TEST_F(ExportFixture, ReplacingAFileLeavesNoTemporaryBeside)
{
    const QString file = path("out.csv");
    EXPECT_FALSE(ExportNeedsConfirmation(file));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    EXPECT_TRUE(ExportNeedsConfirmation(file));
    ASSERT_TRUE(ExportGridCsv(grid, file).ok);
    ASSERT_TRUE(ExportGridXlsx(grid, path("out.xlsx")).ok);
    ASSERT_TRUE(ExportGridXlsx(grid, path("out.xlsx")).ok);
    EXPECT_EQ(readCsv(file).size(), 5);
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, QStringList({"data.sqlite", "out.csv", "out.xlsx"}));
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
        options.progressEvery = 2;
        options.progress = [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, 4);
            seen.push_back(done);
            return false;
        };
        const ExportResult r = ExportGrid(grid, file, ExportFormatForPath(file), options);
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.cancelled);
        EXPECT_EQ(seen, std::vector<qint64>({2}));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old content");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);

    // A folder that does not exist: a message naming the file, nothing written.
    for (const char *name : {"missing/x.csv", "missing/x.xlsx"}) {
        const QString file = path(name);
        const ExportResult r = ExportGrid(grid, file, ExportFormatForPath(file));
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.cancelled);
        EXPECT_TRUE(r.error.startsWith(U("无法写入文件“"))) << r.error.toStdString();
        EXPECT_TRUE(r.error.contains("x.")) << r.error.toStdString();
    }
    // A folder as the target.
    EXPECT_FALSE(ExportGridXlsx(grid, dir.path()).ok);
    EXPECT_FALSE(ExportGridCsv(grid, dir.path()).ok);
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
    ASSERT_TRUE(ExportGridCsv(grid, path("p.csv"), options).ok);
    EXPECT_EQ(seen, std::vector<qint64>({3, 4}));
    seen.clear();
    ASSERT_TRUE(ExportGridXlsx(grid, path("p.xlsx"), options).ok);
    EXPECT_EQ(seen, std::vector<qint64>({3, 4}));
}

TEST(ExportFormat, BySuffix)
{
    EXPECT_EQ(ExportFormatForPath("/tmp/a.xlsx"), ExportFormat::Xlsx);
    EXPECT_EQ(ExportFormatForPath("/tmp/a.XLSX"), ExportFormat::Xlsx);
    EXPECT_EQ(ExportFormatForPath("/tmp/a.csv"), ExportFormat::Csv);
    EXPECT_EQ(ExportFormatForPath("/tmp/a.txt"), ExportFormat::Csv);
}

// The Access reader against the two Access sample files, checked value by
// value against what mdbtools' own mdb-tables and mdb-export print.

#include "db/AccessImport.h"
#include "db/DbError.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace {

QString fixture(const QString &name)
{
    return nv::test::fixturesDir() + QStringLiteral("/jet/") + name;
}

// mdbtools' own programs are those of the host: a Windows build cannot run
// them, and reads what they printed for the samples when it was built
// (tests/db/CMakeLists.txt); without that the comparisons are skipped.
#if defined(_WIN32) && !defined(NORVANE_MDB_REFERENCE_DIR)
#define NV_REQUIRE_MDB_TOOLS()                                                                                         \
    GTEST_SKIP() << "compares with the host's mdb-tables and mdb-export, which a Windows program cannot run "          \
                    "(and the build wrote none of their output)"
#else
// Does nothing, but still forms a statement, so the tests can use the macro alike on every
// platform.
#define NV_REQUIRE_MDB_TOOLS() (void)0
#endif

#if defined(_WIN32) && defined(NORVANE_MDB_REFERENCE_DIR)
// What the host's mdbtools printed for a sample when the tests were built:
// mdb-tables -1 in tables.txt, mdb-export of each table in <table>.csv.
QString mdbReference(const QString &file, const QString &name)
{
    QFile f(nv::test::hostPath(QStringLiteral(NORVANE_MDB_REFERENCE_DIR)) + u'/' + QFileInfo(file).fileName() + u'/' +
            name);
    // EXPECT rather than ASSERT, because an ASSERT returns without a value and so cannot stand in
    // a function that returns one. After a failure the caller gets empty text.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return QString::fromUtf8(f.readAll());
}
#else
// Runs one of mdbtools' programs and returns its standard output as text.
QString runMdbTool(const QString &program, const QStringList &args)
{
    QProcess p;
    // The tool's output is decoded as UTF-8 below, so its output charset is fixed here. A Jet 3
    // charset set in the caller's environment is removed, as it would change how the tool reads
    // the sample's text.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MDBICONV"), QStringLiteral("UTF-8"));
    env.remove(QStringLiteral("MDB_JET3_CHARSET"));
    p.setProcessEnvironment(env);
    p.start(program, args);
    // Waits up to two minutes. A tool that is missing or hangs is reported as a failed
    // expectation, and the function still returns whatever was printed.
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}
#endif

QStringList mdbUserTables(const QString &file)
{
#if defined(_WIN32) && defined(NORVANE_MDB_REFERENCE_DIR)
    return mdbReference(file, QStringLiteral("tables.txt")).split('\n', Qt::SkipEmptyParts);
#else
    // The -1 option prints one name a line. Skipping empty parts drops the piece after the last
    // line break, which would otherwise count as a table without a name.
    return runMdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), file}).split('\n', Qt::SkipEmptyParts);
#endif
}

// One field of the export. Whether it stood in quotes is kept, because that alone tells the bare
// Null mark from a text that happens to hold the same two characters.
struct CsvCell {
    QString text;
    bool quoted = false;
};
using CsvRow = QList<CsvCell>;

// mdb-export's CSV: comma-separated, text in double quotes with quotes
// doubled, line breaks inside quotes kept.
QList<CsvRow> parseCsv(const QString &csv)
{
    QList<CsvRow> rows;
    CsvRow row;
    CsvCell cell;
    bool inQuotes = false;
    for (qsizetype i = 0; i < csv.size(); ++i) {
        const QChar c = csv[i];
        if (inQuotes) {
            // The doubled quote has to be tested before the single one; otherwise its first half
            // would end the quoted part. The extra step of i passes over the second half.
            if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
                cell.text += '"';
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                cell.text += c;
            }
        } else if (c == '"') {
            inQuotes = true;
            cell.quoted = true;
        } else if (c == ',') {
            row << cell;
            cell = {};
        } else if (c == '\n') {
            // A line break ends the cell and the row together, so the last field of a line needs
            // no comma after it.
            row << cell;
            rows << row;
            row = {};
            cell = {};
        } else {
            cell.text += c;
        }
    }
    // Takes in a last line that has no line break. After a final line break both row and cell are
    // empty and no extra row is added, which keeps the row counts right.
    if (!row.isEmpty() || !cell.text.isEmpty())
        rows << (row << cell);
    return rows;
}

// A backslash and an N, two characters. It is given to mdb-export as its text for Null and looked
// for again in expectSameValue.
const QString kNullMark = QStringLiteral("\\N");
// The layout the reader writes its dates in, so that both sides can be compared as plain text.
// isCalendarDate spells the same layout in Qt's notation; change them together.
const QString kDateFormat = QStringLiteral("%Y-%m-%d %H:%M:%S");

QList<CsvRow> mdbExport(const QString &file, const QString &table)
{
#if defined(_WIN32) && defined(NORVANE_MDB_REFERENCE_DIR)
    return parseCsv(mdbReference(file, table + QStringLiteral(".csv")));
#else
    // Null gets its own mark, binary data comes as hex digits, and both date options get the same
    // format, so a date without a time still prints 00:00:00.
    return parseCsv(runMdbTool(QStringLiteral("mdb-export"),
                               {QStringLiteral("-0"), kNullMark, QStringLiteral("-b"), QStringLiteral("hex"),
                                QStringLiteral("-T"), kDateFormat, QStringLiteral("-D"), kDateFormat, file, table}));
#endif
}

bool isCalendarDate(const QString &text)
{
    // False for text that has the right shape but names no real day, such as 1900-01-00.
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid();
}

// An in-memory SQLite database that lives for one test.
class MemoryDb {
public:
    // Qt keeps connections in one table for the whole process, and adding a name again replaces
    // the earlier connection. A fresh UUID lets two of these databases exist side by side.
    MemoryDb() : m_name(QUuid::createUuid().toString())
    {
        m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        m_db.setDatabaseName(QStringLiteral(":memory:"));
        EXPECT_TRUE(m_db.open());
    }
    ~MemoryDb()
    {
        // The order matters: the member has to let go of the connection before it is removed by
        // name, or Qt warns that it is still in use. Closing it discards the in-memory data.
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase &db() { return m_db; }

    // The first column of the first row. A query that fails or finds nothing gives an invalid
    // QVariant, which converts to 0 or to empty text, so a failure shows in the expectation here
    // as well.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(m_db);
        EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    QStringList tables()
    {
        QSqlQuery q(m_db);
        // Ordered by rowid, the tables come in the order in which they were created. The tests
        // compare this list with the order mdb-tables prints, not just with its names.
        q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

private:
    QString m_name;
    QSqlDatabase m_db;
};

QString quoted(const QString &name)
{
    // Quotes a name for use as an SQL identifier: a"b becomes "a""b". The copy is needed because
    // replace changes the string it is called on.
    return '"' + QString(name).replace('"', "\"\"") + '"';
}

// Compares one stored value with mdb-export's text for it. Dates that
// libmdb itself cannot convert (it prints day 00) are checked elsewhere.
void expectSameValue(const QVariant &ours, const QString &declared, const CsvCell &theirs, const QString &where)
{
    const std::string at = where.toStdString();
    // Only an unquoted mark means Null. The same characters in quotes are real text and go on to
    // the comparison at the end.
    if (!theirs.quoted && theirs.text == kNullMark) {
        // mdb-export prints empty text as Null too.
        EXPECT_TRUE(ours.isNull() || ours.toString().isEmpty()) << at << " holds " << ours.toString().toStdString();
        return;
    }
    // An ASSERT leaves this function but not the test that called it, so the remaining columns of
    // the row are still compared.
    ASSERT_FALSE(ours.isNull()) << at << " is Null, mdb-export: " << theirs.text.toStdString();
    // The column's declared type picks the comparison, because the other side is always text. A
    // type not named here is compared as text.
    if (declared == QLatin1String("INTEGER")) {
        EXPECT_EQ(ours.toLongLong(), theirs.text.toLongLong()) << at;
    } else if (declared == QLatin1String("REAL")) {
        // The tolerance is relative for values above 1 and absolute below: 52.84 may differ by
        // about 0.0000053, and 0.001 by 0.0000001. The exported text may carry fewer digits than
        // the stored number.
        const double a = ours.toDouble(), b = theirs.text.toDouble();
        EXPECT_LE(std::fabs(a - b), 1e-7 * std::max(1.0, std::fabs(b))) << at << ": " << a << " vs " << b;
    } else if (declared == QLatin1String("BLOB")) {
        // The bytes 01 and AB are compared as the text 01AB. The export's digits are in upper
        // case, while toHex gives lower case.
        EXPECT_EQ(QString::fromLatin1(ours.toByteArray().toHex().toUpper()), theirs.text) << at;
    } else if (declared == QLatin1String("DATETIME")) {
        // Where the tool printed a day that does not exist there is nothing to compare with, and
        // the value is passed over.
        if (isCalendarDate(theirs.text)) {
            EXPECT_EQ(ours.toString(), theirs.text) << at;
        }
    } else {
        EXPECT_EQ(ours.toString(), theirs.text) << at;
    }
}

// Runs its tests once for each sample named in the instantiation below; the parameter is the bare
// file name.
class AccessFixture : public ::testing::TestWithParam<const char *> {
protected:
    QString file() const { return fixture(QString::fromLatin1(GetParam())); }
};

TEST_P(AccessFixture, TablesAndRowCountsAreThoseMdbToolsSee)
{
    // Has to stand in the test body itself: where it skips, it does so by returning from the
    // function it is written in.
    NV_REQUIRE_MDB_TOOLS();
    MemoryDb target;
    const nv::AccessTableCounts counts = nv::importAccessDatabase(file(), target.db());

    const QStringList expected = mdbUserTables(file());
    ASSERT_FALSE(expected.isEmpty());
    QStringList names;
    for (const auto &[name, rows] : counts) {
        names << name;
        const QList<CsvRow> exported = mdbExport(file(), name);
        // A table of 6 rows exports as 7 rows, the first of them the column names. The count the
        // import reports and the count in the target are both checked, so a wrong report and a
        // lost row show up separately.
        EXPECT_EQ(rows, exported.size() - 1) << name.toStdString(); // less the header line
        EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM " + quoted(name)).toLongLong(), rows) << name.toStdString();
    }
    // Compares the order too: the import has to report tables in the order mdb-tables lists them.
    EXPECT_EQ(names, expected);
    // No system table comes along.
    EXPECT_EQ(target.tables(), expected);
}

TEST_P(AccessFixture, EveryValueIsTheOneMdbExportPrints)
{
    NV_REQUIRE_MDB_TOOLS();
    MemoryDb target;
    const nv::AccessTableCounts counts = nv::importAccessDatabase(file(), target.db());
    for (const auto &entry : counts) {
        const QString &table = entry.first;
        const QList<CsvRow> exported = mdbExport(file(), table);
        ASSERT_FALSE(exported.isEmpty());
        const CsvRow &header = exported.first();

        QStringList declared;
        QSqlQuery info(target.db());
        ASSERT_TRUE(info.exec("PRAGMA table_info(" + quoted(table) + ")"));
        QStringList columns;
        while (info.next()) {
            columns << info.value(1).toString();
            declared << info.value(2).toString();
        }
        // Stops the test on a mismatch, because the loops below index both lists with the same
        // number.
        ASSERT_EQ(columns.size(), header.size()) << table.toStdString();
        for (int c = 0; c < header.size(); ++c)
            EXPECT_EQ(columns[c], header[c].text);

        QSqlQuery rows(target.db());
        // Rows are matched by position alone, so this relies on the import inserting them in the
        // order mdb-export prints them.
        ASSERT_TRUE(rows.exec("SELECT * FROM " + quoted(table) + " ORDER BY rowid"));
        // Starts at 1 because exported[0] is the header; this also makes it the row number shown
        // in failure messages.
        int r = 1;
        while (rows.next()) {
            // Guards the index on the next line should the target hold more rows than the export.
            ASSERT_LT(r, exported.size());
            const CsvRow &theirs = exported[r];
            ASSERT_EQ(theirs.size(), columns.size()) << table.toStdString() << " row " << r;
            for (int c = 0; c < columns.size(); ++c)
                expectSameValue(rows.value(c), declared[c], theirs[c],
                                QStringLiteral("%1 row %2 %3").arg(table).arg(r).arg(columns[c]));
            ++r;
        }
        // Catches missing rows: after 6 rows r stands at 7, which is the size of an export of 6
        // rows and a header.
        EXPECT_EQ(r, exported.size()) << table.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Jet, AccessFixture, ::testing::Values("jet3-northwind.mdb", "jet4-dates.mdb"));

TEST(AccessImport, KeepsTypesNullsAndAccentedText)
{
    MemoryDb target;
    nv::importAccessDatabase(fixture("jet3-northwind.mdb"), target.db());

    QSqlQuery q(target.db());
    // typeof gives the storage class of the value itself, not the type the column was declared
    // with. Employee 1 has a region and employee 5 has none, which shows that a missing value
    // arrives as a real Null and not as empty text.
    ASSERT_TRUE(q.exec("SELECT LastName, BirthDate, Region, typeof(Region), typeof(EmployeeID), typeof(Photo),"
                       " typeof(BirthDate) FROM Employees WHERE EmployeeID IN (1, 5) ORDER BY EmployeeID"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Davolio");
    EXPECT_EQ(q.value(1).toString(), "1948-12-08 00:00:00");
    EXPECT_EQ(q.value(2).toString(), "WA");
    EXPECT_EQ(q.value(4).toString(), "integer");
    EXPECT_EQ(q.value(5).toString(), "blob");
    EXPECT_EQ(q.value(6).toString(), "text");
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(q.value(2).isNull());
    EXPECT_EQ(q.value(3).toString(), "null");

    ASSERT_TRUE(q.exec("SELECT Freight, typeof(Freight), ShipName, ShipCity FROM Orders WHERE OrderID = 10332"));
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 52.84);
    EXPECT_EQ(q.value(1).toString(), "real");
    // Accented letters in the data and, further down, in a table name: the two are checked
    // separately.
    EXPECT_EQ(q.value(2).toString(), QString::fromUtf8("Mère Paillarde"));
    EXPECT_EQ(q.value(3).toString(), QString::fromUtf8("Montréal"));

    // A Jet 3 name in the file's code page 1252.
    EXPECT_TRUE(target.tables().contains(QString::fromUtf8("Umsätze")));
}

TEST(AccessImport, TextComparesWithoutCaseAsInJet)
{
    MemoryDb target;
    nv::importAccessDatabase(fixture("jet3-northwind.mdb"), target.db());
    // Covers equality and IN, with the letters in upper, lower and mixed case. The last case makes
    // sure that ignoring case has not turned into matching a prefix.
    const struct {
        const char *where;
        int rows;
    } cases[] = {
        {"CustomerID = 'ALFKI'", 1}, {"CustomerID = 'alfki'", 1},
        {"CustomerID = 'AlFkI'", 1}, {"CustomerID in ('anatr', 'ANTON')", 2},
        {"CustomerID = 'alfk'", 0},
    };
    for (const auto &c : cases) {
        QSqlQuery q(target.db());
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT count(*) FROM Customers WHERE ") + QLatin1String(c.where)));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.rows) << c.where;
    }
}

// Jet 4 keeps dates libmdb's own text conversion gets wrong (it prints
// "1900-01-00" for them); the reader decodes the stored day numbers itself.
TEST(AccessImport, DatesBefore1900AndUpTo9999AreExact)
{
    MemoryDb target;
    nv::importAccessDatabase(fixture("jet4-dates.mdb"), target.db());
    QSqlQuery q(target.db());
    ASSERT_TRUE(q.exec("SELECT IDCol, DateTimeCol, DateCol, TimeCol, LongTextCol FROM DateTest ORDER BY IDCol"));
    // Every value is compared as text, so the years before 1000 must keep their leading zero. Row
    // 5 holds the backslashes, r and n as ordinary characters, while row 6 holds a real carriage
    // return and line feed; the import must not turn one into the other.
    const QList<QStringList> expected = {
        {"1", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "Hello"},
        {"2", "9999-01-01 00:00:00", "9999-01-01 00:00:00", "9999-01-01 00:00:00", "Year 9999"},
        {"3", "1898-01-01 00:00:00", "1899-01-01 00:00:00", "1900-01-01 00:00:00", "Pre-1900 years"},
        {"4", "0632-01-01 00:00:00", "0633-01-01 00:00:00", "0634-01-01 00:00:00", "Pre-1000 years"},
        {"5", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "Escaped new line \\r\\n in field"},
        {"6", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "2021-12-02 00:00:00", "New line\r\nin field"},
    };
    for (const QStringList &row : expected) {
        ASSERT_TRUE(q.next());
        for (int c = 0; c < row.size(); ++c)
            EXPECT_EQ(q.value(c).toString(), row[c]) << "row " << row[0].toStdString() << " column " << c;
    }
    // A seventh row would be as wrong as a missing one.
    EXPECT_FALSE(q.next());
}

TEST(AccessImport, DateValuesToText)
{
    // Whole days count from 1899-12-30 and the fraction is the time of day. For a negative value
    // the fraction still counts forward: -1.25 is day -1, 1899-12-29, at 06:00. 0.999999999 is
    // less than a thousandth of a second short of midnight and rounds into the next day. 2958465
    // and -657434 are the last days accepted at either end; one day further, NaN and huge numbers
    // give empty text.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {0.0, "1899-12-30 00:00:00"},
        {1.0, "1899-12-31 00:00:00"},
        {2.5, "1900-01-01 12:00:00"},
        {-1.25, "1899-12-29 06:00:00"},
        {36526.75, "2000-01-01 18:00:00"},
        {2958465.0, "9999-12-31 00:00:00"},
        {-657434.0, "0100-01-01 00:00:00"},
        {0.999999999, "1899-12-31 00:00:00"},
        {45000.0 + 1.0 / 86400, "2023-03-15 00:00:01"},
        {2958466.0, ""},
        {-657435.0, ""},
        {std::nan(""), ""},
        {1e300, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nv::accessDateText(c.value), QString::fromLatin1(c.text)) << c.value;
}

#ifdef _WIN32
// Decodes and encodes with the system's code page functions, independently of libmdb.
/// The number of a code page named "CP936" and the like.
UINT windowsCodePage(const char *name)
{
    // Drops the two letters in front: CP936 gives 936.
    return UINT(QByteArray(name).mid(2).toUInt());
}

QString codePageDecode(const QByteArray &bytes, const char *codePage)
{
    const UINT cp = windowsCodePage(codePage);
    // The first call has no output buffer and returns the number of UTF-16 units needed; the
    // second fills the string. With the flag given, invalid bytes make the call return 0 instead
    // of being replaced unnoticed. As the input length is passed, no terminating zero is counted.
    const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.constData(), int(bytes.size()), nullptr, 0);
    EXPECT_GT(n, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t *>(out.data()), n);
    return out;
}

QByteArray codePageEncode(const QString &text, const char *codePage)
{
    const UINT cp = windowsCodePage(codePage);
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    // Set by the system when a character has no counterpart in the code page and a substitute was
    // written. The check at the end keeps a test from going on with altered text.
    BOOL lost = FALSE;
    const int n = WideCharToMultiByte(cp, 0, wide, int(text.size()), nullptr, 0, nullptr, &lost);
    EXPECT_GT(n, 0);
    // Sized by the measuring call above, so the second call fits exactly.
    QByteArray out(n, '\0');
    WideCharToMultiByte(cp, 0, wide, int(text.size()), out.data(), n, nullptr, &lost);
    EXPECT_FALSE(lost);
    return out;
}
#else
// Decodes bytes with the C library's iconv, independently of libmdb.
QString codePageDecode(const QByteArray &bytes, const char *codePage)
{
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open("UTF-8", codePage);
    EXPECT_NE(cd, iconv_t(-1));
    // Four bytes for each input byte, and a few to spare, is ample: a two-byte GBK character
    // becomes three bytes of UTF-8.
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char *in = const_cast<char *>(bytes.constData());
    char *to = out.data();
    size_t inLeft = size_t(bytes.size()), outLeft = size_t(out.size());
    // iconv moves both pointers on and lowers both counts as it works. What is left of outLeft
    // therefore gives the length written: buffer size less outLeft. It returns -1 for bytes that
    // are invalid in the source encoding.
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), size_t(-1));
    iconv_close(cd);
    return QString::fromUtf8(out.constData(), out.size() - qsizetype(outLeft));
}

QByteArray codePageEncode(const QString &text, const char *codePage)
{
    iconv_t cd = iconv_open(codePage, "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    // A named copy, because iconv wants a pointer to writable input that stays valid during the
    // call.
    QByteArray utf8 = text.toUtf8();
    QByteArray out(utf8.size() * 2 + 4, '\0');
    char *in = utf8.data();
    char *to = out.data();
    size_t inLeft = size_t(utf8.size()), outLeft = size_t(out.size());
    EXPECT_NE(iconv(cd, &in, &inLeft, &to, &outLeft), size_t(-1));
    iconv_close(cd);
    // Cuts off the unused end of the buffer, so that the result has the exact length patchedCopy
    // compares.
    return out.left(out.size() - qsizetype(outLeft));
}
#endif

// A code page given overrides the file's: the sample's 1252 text read as
// code page 936 ("ät" is one two-byte GBK character) arrives as GBK decodes it.
TEST(AccessImport, AGivenJet3CodePageOverridesTheFiles)
{
    MemoryDb target;
    const nv::AccessTableCounts counts = nv::importAccessDatabase(fixture("jet3-northwind.mdb"), target.db(), 936);
    // Seven bytes become six characters, since E4 and the t after it form one. The next check pins
    // this result, so that a wrong decoder in the test cannot agree with a wrong reader.
    const QString expected = codePageDecode(QByteArray("Ums\xe4tze"), "CP936");
    EXPECT_EQ(expected, QString::fromUtf8("Ums\xe9\x8b\x9e"
                                          "ze"));
    ASSERT_EQ(counts.size(), 9);
    // The table whose name has the accent is the last one in the file.
    EXPECT_EQ(counts.last().first, expected);
    EXPECT_EQ(counts.last().second, 830);
    // The decoded name must also work in SQL, not just appear in the list of counts.
    EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM " + quoted(expected)).toInt(), 830);
}

// Chinese Access files, made from the samples by replacing text in place
// with the same number of bytes (the pages keep their layout).
QString patchedCopy(const QTemporaryDir &dir, const QString &sample, const QList<QPair<QByteArray, QByteArray>> &swaps,
                    const std::function<void(QByteArray &)> &more = {})
{
    QFile in(fixture(sample));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    for (const auto &[from, to] : swaps) {
        // An equal length keeps every later offset in the file where it was. The text must also be
        // present, or the test would go on with an unchanged sample.
        EXPECT_EQ(from.size(), to.size());
        EXPECT_TRUE(bytes.contains(from)) << from.toStdString();
        // Replaces every occurrence, so a text that several rows or columns share changes in all
        // of them.
        bytes.replace(from, to);
    }
    if (more)
        more(bytes);
    // The file is flushed and closed when this object goes out of scope, so the caller can open
    // the returned path at once.
    QFile out(dir.filePath("zh-" + sample));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return out.fileName();
}

QByteArray utf16(const QString &s)
{
    // Two bytes for each UTF-16 unit, in the machine's own byte order. The constructor copies
    // them, so the result does not depend on s.
    return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
}

// Jet 4 keeps text as UTF-16, the samples' in the compressed form
// (FF FE and one byte a character); Chinese text is stored uncompressed.
TEST(AccessImport, Jet4ChineseTextArrivesAsUnicode)
{
    QTemporaryDir dir;
    const QString names = QString::fromUtf8("数据库表字段文档");
    const QString beyondBmp = QString::fromUtf8("表名\xf0\xa0\x80\x80字段中文"); // U+20000 takes two UTF-16 units
    // The text replaced also takes 16 bytes: the two-byte mark FF FE and 14 characters of one byte
    // each. Eight UTF-16 units fill the same space; in the second text U+20000 uses two of the
    // eight.
    ASSERT_EQ(utf16(names).size(), 16);
    ASSERT_EQ(utf16(beyondBmp).size(), 16);
    // Names are kept uncompressed: the table and a column get Chinese ones.
    const QString table = QString::fromUtf8("数据库表字段文档");
    // Twelve characters, as many as ShortTextCol has.
    const QString column = QString::fromUtf8("字段中文名字段中文名类型");
    // The names are replaced in their uncompressed form and the values in their compressed one, so
    // both ways of storing text are covered.
    const QString file = patchedCopy(dir, "jet4-dates.mdb",
                                     {{QByteArray("\xff\xfePre-1900 years"), utf16(names)},
                                      {QByteArray("\xff\xfePre-1000 years"), utf16(beyondBmp)},
                                      {utf16("DateTest"), utf16(table)},
                                      {utf16("ShortTextCol"), utf16(column)}});
    MemoryDb target;
    EXPECT_EQ(nv::importAccessDatabase(file, target.db()), (nv::AccessTableCounts{{table, 6}}));
#ifndef _WIN32
    EXPECT_EQ(mdbUserTables(file), QStringList{table});
#endif
    QSqlQuery q(target.db());
    ASSERT_TRUE(
        q.exec("SELECT LongTextCol, [" + column + "] FROM [" + table + "] WHERE IDCol IN (3, 4) ORDER BY IDCol"));
    ASSERT_TRUE(q.next());
    // The long and the short text column of the row held the same words, so one swap changed both.
    EXPECT_EQ(q.value(0).toString(), names);
    EXPECT_EQ(q.value(1).toString(), names);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), beyondBmp);
    EXPECT_EQ(q.value(1).toString(), beyondBmp);

#ifndef _WIN32
    // mdbtools' own export reads the BMP text the same way (the host's tools: not on Windows).
    const QList<CsvRow> exported = mdbExport(file, table);
    // Makes sure the rows indexed below exist. The header is row 0, so the third data row is
    // exported[3].
    ASSERT_GE(exported.size(), 4);
    EXPECT_EQ(exported[0][5].text, column);
    EXPECT_EQ(exported[3][4].text, names);
#endif
}

// A Jet 3 file made on a Chinese system records code page 936 and sort
// language 2052 in its header, and keeps its text in GBK. The header is
// stored masked by a fixed key stream, so flipping the bits of the masked
// bytes changes the recorded values.
TEST(AccessImport, Jet3FileInCodePage936ArrivesAsUnicode)
{
    QTemporaryDir dir;
    // Ten characters of two bytes each in GBK, the same 20 bytes as Sales Representative.
    const QString title = QString::fromUtf8("销售代表销售代表中文");
    auto recordChinese = [](QByteArray &bytes) {
        // A masked byte is the value XOR the key, so XOR with (was ^ now) leaves the new value
        // under the same key, and the key need not be known. From 1252 (0x04E4) to 936 (0x03A8)
        // the difference is 0x074C: 4C goes into the low byte, stored first, and 07 into the high
        // one. The value given as was must be the one recorded, or the result is some third value.
        auto flip16 = [&](int offset, quint16 was, quint16 now) {
            bytes[offset] = char(bytes[offset] ^ ((was ^ now) & 0xff));
            bytes[offset + 1] = char(bytes[offset + 1] ^ ((was ^ now) >> 8));
        };
        flip16(0x3c, 1252, 936);  // code page
        flip16(0x3a, 1033, 2052); // sort language
    };
    const QString file =
        patchedCopy(dir, "jet3-northwind.mdb", {{QByteArray("Sales Representative"), codePageEncode(title, "CP936")}},
                    recordChinese);
    MemoryDb target;
    const nv::AccessTableCounts counts = nv::importAccessDatabase(file, target.db());
    ASSERT_EQ(counts.size(), 9);
    // The bytes of this name were not touched. They read differently because the header now names
    // another code page, which shows that the recorded value is used.
    EXPECT_EQ(counts.last().first, codePageDecode(QByteArray("Ums\xe4tze"), "CP936"));
    EXPECT_EQ(target.scalar("SELECT Title FROM Employees WHERE EmployeeID = 1").toString(), title);
    // The swap changed every employee with this title, and the text can be searched for as
    // Unicode.
    EXPECT_EQ(target.scalar("SELECT COUNT(*) FROM Employees WHERE Title = '" + title + "'").toInt(), 6);

#ifndef _WIN32
    // And so does mdbtools' (the host's tools: not on Windows).
    const QList<CsvRow> exported = mdbExport(file, "Employees");
    ASSERT_GE(exported.size(), 2);
    EXPECT_EQ(exported[1][3].text, title);
#endif
}

TEST(AccessImport, TextConversionIgnoresTheEnvironment)
{
    // The environment belongs to the whole process, so the old value is kept for the tests that
    // follow. The separate flag tells a variable that was not set from one set to empty text.
    const QByteArray saved = qgetenv("MDBICONV");
    const bool had = qEnvironmentVariableIsSet("MDBICONV");
    // Both values would spoil the sample's text if the reader heeded them: one names another
    // conversion charset, the other another source code page for Jet 3.
    qputenv("MDBICONV", "ISO-8859-1");
    qputenv("MDB_JET3_CHARSET", "CP936");
    MemoryDb target;
    nv::AccessTableCounts counts;
    // An exception is caught and recorded here, so the lines that put the environment back are
    // still reached.
    EXPECT_NO_THROW(counts = nv::importAccessDatabase(fixture("jet3-northwind.mdb"), target.db()));
    had ? qputenv("MDBICONV", saved) : qunsetenv("MDBICONV");
    qunsetenv("MDB_JET3_CHARSET");
    ASSERT_FALSE(counts.isEmpty());
    EXPECT_EQ(counts.last().first, QString::fromUtf8("Umsätze"));
}

TEST(AccessImport, Jet3CodePageFromTheFile)
{
    // A recorded code page wins over the language: 936 with 1033 stays 936. When none is recorded
    // (0), the language decides: 2052 and 4100 give 936, 1028 gives 950, 1041 gives 932 and 1033
    // gives 1252.
    const struct {
        int codePage, langId, expected;
    } cases[] = {
        {1252, 1033, 1252}, {936, 2052, 936}, {936, 1033, 936}, {0, 2052, 936},
        {0, 4100, 936},     {0, 1028, 950},   {0, 1041, 932},   {0, 1033, 1252},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nv::jet3TextCodePage(c.codePage, c.langId), c.expected) << c.codePage << "/" << c.langId;
}

TEST(AccessImport, RecognisesFilesBySignature)
{
    QTemporaryDir dir;
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    QString sqlite = dir.filePath("real.sqlite");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sig");
        db.setDatabaseName(sqlite);
        ASSERT_TRUE(db.open());
        // SQLite writes nothing to a new file before the first change, so without this table the
        // file would have no signature to recognise. The inner block ends the life of the
        // connection object before the connection is removed by name.
        QSqlQuery(db).exec("CREATE TABLE t (a)");
        db.close();
    }
    QSqlDatabase::removeDatabase("sig");

    // The byte arrays carry explicit lengths because they begin with a zero byte, at which a plain
    // C string would end. short.mdb breaks off within the signature and must not match on the part
    // it has. A missing file, an empty one and a folder answer no to both questions.
    const struct {
        QString path;
        bool access, sqlite;
    } cases[] = {
        {fixture("jet3-northwind.mdb"), true, false},
        {fixture("jet4-dates.mdb"), true, false},
        {sqlite, false, true},
        {write("ace.accdb", QByteArray("\x00\x01\x00\x00Standard ACE DB\x00", 20)), true, false},
        {write("short.mdb", QByteArray("\x00\x01\x00\x00Standard Jet", 16)), false, false},
        {write("text.mdb", "This is not a database, only text.\n"), false, false},
        {write("empty.mdb", ""), false, false},
        {dir.filePath("missing.mdb"), false, false},
        {dir.path(), false, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(nv::isAccessFile(c.path), c.access) << c.path.toStdString();
        EXPECT_EQ(nv::isSqliteFile(c.path), c.sqlite) << c.path.toStdString();
    }
}

TEST(AccessImport, UnreadableFilesAreRefusedAndLeaveTheTargetEmpty)
{
    QTemporaryDir dir;
    QFile source(fixture("jet3-northwind.mdb"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    // The file is closed when the lambda returns, so the reader finds it complete.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    // Jet 3 pages are 2048 bytes. A cut at 40000 falls inside page 20 and is reported as an
    // incomplete file, while 40960 is exactly 20 pages and the loss shows only when the table
    // catalogue is read.
    const struct {
        QString path;
        const char *message;
    } cases[] = {
        {dir.filePath("missing.mdb"), "找不到"},
        {write("text.mdb", "not an Access file"), "不是 Access"},
        {write("cut-mid-page.mdb", whole.left(40000)), "不完整"},
        {write("cut-at-page.mdb", whole.left(40960)), "表目录"},      // catalog cut short
        {write("cut-in-data.mdb", whole.left(2048 * 290)), "表目录"}, // catalog rows lost
        {write("header-only.mdb", whole.left(4096)), "表目录"},
    };
    for (const auto &c : cases) {
        // A new target for each case, so that tables left behind by one could not be blamed on the
        // next.
        MemoryDb target;
        try {
            nv::importAccessDatabase(c.path, target.db());
            ADD_FAILURE() << "imported " << c.path.toStdString();
        } catch (const nv::DbError &e) {
            // Checks the wording as well, to be sure that a file was refused for its own fault and
            // not for some other.
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.message)))
                << c.path.toStdString() << ": " << e.description().toStdString();
        }
        EXPECT_TRUE(target.tables().isEmpty()) << c.path.toStdString();
    }
}

TEST(AccessImport, AClashInTheTargetRollsEverythingBack)
{
    MemoryDb target;
    // Five tables are created before the clash, so the check below shows that they are taken back
    // and that the table already there survives.
    ASSERT_TRUE(QSqlQuery(target.db()).exec("CREATE TABLE Customers (x)")); // the sixth table of the file
    EXPECT_THROW(nv::importAccessDatabase(fixture("jet3-northwind.mdb"), target.db()), nv::DbError);
    EXPECT_EQ(target.tables(), QStringList{"Customers"});
    // SQLite has no nested transactions: starting one would fail here if the import had left its
    // own open.
    EXPECT_TRUE(target.db().transaction()); // none was left open
    target.db().rollback();

    MemoryDb closed;
    // A target that is not open must give the same exception type as an unreadable source.
    closed.db().close();
    EXPECT_THROW(nv::importAccessDatabase(fixture("jet4-dates.mdb"), closed.db()), nv::DbError);
}

TEST(AccessConvert, WritesANewSqliteFileAndNeverReplacesOne)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("dict.sqlite");
    const nv::AccessTableCounts counts = nv::convertAccessToSqlite(fixture("jet4-dates.mdb"), out);
    ASSERT_EQ(counts, (nv::AccessTableCounts{{"DateTest", 6}}));
    EXPECT_TRUE(nv::isSqliteFile(out));
    // Hidden files are listed too, so a working file or journal left beside the result would be
    // noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"dict.sqlite"});
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "conv");
        db.setDatabaseName(out);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("SELECT LongTextCol FROM DateTest WHERE IDCol = 1"));
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), "Hello");
        db.close();
    }
    QSqlDatabase::removeDatabase("conv");

    // Its content is not a database, so the same file later serves as an unreadable source.
    QFile existing(dir.filePath("keep.sqlite"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    try {
        nv::convertAccessToSqlite(fixture("jet4-dates.mdb"), existing.fileName());
        ADD_FAILURE() << "replaced an existing file";
    } catch (const nv::DbError &e) {
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("已经存在"))) << e.description().toStdString();
    }
    // The exception alone does not prove that the file was left alone; its bytes are read back
    // too.
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), "keep me");
    existing.close();

    // A failed conversion leaves nothing behind.
    EXPECT_THROW(nv::convertAccessToSqlite(existing.fileName(), dir.filePath("bad.sqlite")), nv::DbError);
    // A valid source this time, but a target folder that does not exist.
    EXPECT_THROW(nv::convertAccessToSqlite(fixture("jet4-dates.mdb"), dir.filePath("no/such/folder.sqlite")),
                 nv::DbError);
    // Neither failed target may appear: bad.sqlite would be listed first, as entryList sorts by
    // name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"dict.sqlite", "keep.sqlite"}));
}

} // namespace

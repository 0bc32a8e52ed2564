// The journal file: its place and mode, values read back exactly, the age
// limit, the listing's filters, and a journal that cannot be written.

#include "db/DbError.h"
#include "db/ResultSet.h"
#include "journal/JournalFixture.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>

using namespace nv;

namespace {

// Exercises the journal's storage against real files in temporary folders. A test builds entries
// in memory with the small helpers below, records them with start(), and reads them back through
// entry() or entries(), so what it compares has been through the file. The key file path and the
// application folder are process-wide settings that decide where the journal and its age limit are
// looked up, so a test that sets one puts it back to empty. Where TestJournal is used, it does
// this for the key path and supplies an open, empty journal.
mode_t modeOf(const QString &path)
{
    // Zeroed first, so a path that stat cannot read gives mode 0, which matches neither 0600 nor
    // 0700, instead of leftover bytes.
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // st_mode also holds the file type; the mask turns a regular file's 0100600 into the 0600 the
    // tests compare with.
    return st.st_mode & 0777;
}

// Cells are taken by value, so a caller that passes a named vector keeps its own copy to compare
// with later. One name serves as both table and tableSql, which suits the plain names used here.
JournalEntry rowEntry(const QString &table, std::vector<JournalCell> cells)
{
    JournalEntry e;
    e.kind = JournalKind::Row;
    e.server = QStringLiteral("srv");
    e.database = QStringLiteral("UFDATA_001_2024");
    e.table = table;
    e.tableSql = table;
    e.cells = std::move(cells);
    return e;
}

// Values go in by position, old before new. A default QVariant stands for a database NULL on
// either side.
JournalCell change(const QString &column, int type, QVariant before, QVariant after)
{
    return {JournalCell::Role::Change, 0, column, type, std::move(before), std::move(after)};
}

TEST(JournalStore, FileBesideTheKeyIsPrivateAndValuesReadBackExactly)
{
    QTemporaryDir dir;
    // The override is needed just while the path is worked out. cfg/norvane does not exist yet, so
    // open() has to create it, and the 0700 check below looks at that new folder.
    setKeyFilePath(dir.filePath(QStringLiteral("cfg/norvane/key")));
    const QString path = journalFilePath();
    setKeyFilePath(QString());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("cfg/norvane/journal.sqlite")));

    // Values that a careless round trip would alter: 9007199254740993 is 2^53 + 1 and becomes
    // ...992 as a double, "007" becomes 7 as an integer, and the 30-digit decimal exceeds a
    // double's precision. The byte array gives its length because it starts with a zero byte,
    // which would otherwise end it at once.
    const struct {
        const char *what;
        int type;
        QVariant value;
    } values[] = {
        {"Null", adVarWChar, QVariant()},
        {"empty text", adVarWChar, QString("")},
        {"quotes and Chinese", adVarWChar, QString::fromUtf8("O'Brien 的“螺丝” '';-- \t\n")},
        {"64-bit key", adBigInt, QStringLiteral("9007199254740993")},
        {"smallest 64-bit", adBigInt, QStringLiteral("-9223372036854775808")},
        {"integer text with a leading zero", adInteger, QStringLiteral("007")},
        {"decimal", adNumeric, QStringLiteral("12345678901234567890.1234567890")},
        {"date", adDBTimeStamp, QStringLiteral("2024-02-29 23:59:59.997")},
        {"bytes", adVarBinary, QByteArray("\x00\xff\x01'\"", 5)},
        {"empty bytes", adVarBinary, QByteArray("")},
    };
    std::vector<JournalCell> cells;
    // The value under test goes in as the old value, and the column name carries its label for the
    // failure trace.
    for (const auto &v : values)
        cells.push_back(change(QString::fromUtf8(v.what), v.type, v.value, QStringLiteral("after")));
    cells.push_back({JournalCell::Role::Key, 0, QStringLiteral("id"), adBigInt, QStringLiteral("9223372036854775807"),
                     QStringLiteral("9223372036854775807")});
    qint64 id = 0;
    {
        // The scope closes this journal before the next one opens, so the values below come from
        // the file and not from this object's memory.
        Journal journal;
        ASSERT_TRUE(journal.open(path)) << journal.why().toStdString();
        id = journal.start(rowEntry(QStringLiteral("Item"), cells));
        EXPECT_GT(id, 0);
    }
    EXPECT_EQ(modeOf(path), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), mode_t(0700)) << "a folder of its own is private too";

    Journal again; // what a later run reads
    ASSERT_TRUE(again.open(path));
    const std::optional<JournalEntry> e = again.entry(id);
    ASSERT_TRUE(e);
    // start() alone leaves an entry pending; finish() further down settles the same id.
    EXPECT_EQ(e->status, JournalStatus::Pending);
    EXPECT_EQ(e->table, QStringLiteral("Item"));
    ASSERT_EQ(e->cells.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(e->cells[i].column.toStdString());
        EXPECT_EQ(e->cells[i].role, cells[i].role);
        EXPECT_EQ(e->cells[i].type, cells[i].type);
        // Null state and type are checked apart from the value, so a NULL read back as empty text,
        // or bytes read back as text, shows up as its own failure.
        EXPECT_EQ(e->cells[i].before.isNull(), cells[i].before.isNull());
        EXPECT_EQ(e->cells[i].before.typeId(), cells[i].before.typeId());
        EXPECT_EQ(e->cells[i].before, cells[i].before);
    }
    again.finish(id, JournalStatus::Done, {}, 1);
    EXPECT_EQ(again.entry(id)->status, JournalStatus::Done);
    EXPECT_EQ(again.entry(id)->rows, 1);

    // An existing file is made private again when it is opened.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    Journal third;
    ASSERT_TRUE(third.open(path));
    EXPECT_EQ(modeOf(path), mode_t(0600));
}

TEST(JournalStore, OldEntriesGoAtStartUpAfterTheAgeInServerIni)
{
    test::TestJournal t;
    const qint64 first = t.journal.start(rowEntry(QStringLiteral("Item"), {}));
    t.journal.start(rowEntry(QStringLiteral("Area"), {change("cName", adVarWChar, "a", "b")}));
    // Passing a later "now" ages the entries without backdating them. A limit of 365 keeps them at
    // 364 days and removes both at 366, a day clear of the boundary either way.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(t.journal.prune(0, now.addDays(1000)), 0) << "0 keeps every entry";
    EXPECT_EQ(t.journal.prune(365, now.addDays(364)), 0);
    EXPECT_EQ(t.journal.entries().size(), 2u);
    EXPECT_EQ(t.journal.prune(365, now.addDays(366)), 2);
    EXPECT_TRUE(t.journal.entries().empty());
    EXPECT_FALSE(t.journal.entry(first));

    QTemporaryDir app;
    setAppFolder(app.path());
    // Section and key names match in any case and a trailing // remark is ignored. A missing,
    // non-numeric or negative value falls back to 365, while 0 is accepted because it means no
    // limit.
    const struct {
        const char *ini;
        int days;
    } cases[] = {{"", 365},
                 {"[Journal]\r\nMaxAgeDays=30\r\n", 30},
                 {"[Journal]\r\nMaxAgeDays=0\r\n", 0},
                 {"[journal]\r\nmaxagedays=7 //a week\r\n", 7},
                 {"[Journal]\r\nMaxAgeDays=abc\r\n", 365},
                 {"[Journal]\r\nMaxAgeDays=-5\r\n", 365}};
    for (const auto &c : cases) {
        QFile f(settingsPath());
        QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ini);
        // Closing flushes the text to disk before journalMaxAgeDays() reads the file.
        f.close();
        EXPECT_EQ(journalMaxAgeDays(), c.days) << c.ini;
    }
    setAppFolder(QString());
}

TEST(JournalStore, ListingFiltersByAccountSetTableAndText)
{
    test::TestJournal t;
    // Overrides the database that rowEntry() fills in, so the entries fall into two account sets.
    auto entry = [&](const QString &db, const QString &table, std::vector<JournalCell> cells) {
        JournalEntry e = rowEntry(table, std::move(cells));
        e.database = db;
        return t.journal.start(std::move(e));
    };
    const qint64 a = entry("UFDATA_001_2024", "Item", {change("cName", adVarWChar, QString::fromUtf8("螺丝"), "M6")});
    const qint64 b = entry("UFDATA_002_2024", "Item", {change("iQty", adInteger, "10", QVariant())});
    const qint64 c = entry("UFDATA_001_2024", "Area", {change("cMemo", adVarWChar, "x", "Alpha")});
    // A script entry has no table and no cells, so a table filter leaves it out and a text search
    // can find it by its script.
    JournalEntry script;
    script.kind = JournalKind::Script;
    script.server = "srv";
    script.database = "UFDATA_001_2024";
    script.script = "update Item set iQty = 0";
    const qint64 d = t.journal.start(script);

    // Keeps the listing's order, so the comparisons check sorting as well as membership.
    auto ids = [&](const JournalFilter &f) {
        std::vector<qint64> out;
        for (const JournalEntry &e : t.journal.entries(f))
            out.push_back(e.id);
        return out;
    };
    EXPECT_EQ(ids({}), (std::vector<qint64>{d, c, b, a})) << "newest first";
    const JournalLabel first{"srv", "UFDATA_001_2024"}, second{"srv", "UFDATA_002_2024"};
    // The filter's parts are account sets, table and text; an empty part does not restrict. Here b
    // drops out because it belongs to the second set.
    EXPECT_EQ(ids({{first}, {}, {}}), (std::vector<qint64>{d, c, a}));
    EXPECT_EQ(ids({{first, second}, {}, {}}), (std::vector<qint64>{d, c, b, a}));
    // The database name matches but the server does not, and both have to.
    EXPECT_EQ(ids({{{"other", "UFDATA_001_2024"}}, {}, {}}), std::vector<qint64>{});
    // The table name matches in any case. The script d mentions Item in its text but still stays
    // out.
    EXPECT_EQ(ids({{first}, "item", {}}), std::vector<qint64>{a});
    EXPECT_EQ(ids({{}, {}, QString::fromUtf8("螺")}), std::vector<qint64>{a}) << "a value";
    EXPECT_EQ(ids({{}, {}, "IQTY"}), (std::vector<qint64>{d, b})) << "a column, and the script";
    EXPECT_EQ(ids({{}, {}, "alpha"}), std::vector<qint64>{c}) << "a value after, any case";
    EXPECT_EQ(ids({{}, {}, "area"}), std::vector<qint64>{c}) << "a table";
    EXPECT_EQ(ids({{}, {}, "%"}), std::vector<qint64>{}) << "no wildcards";

    const JournalEntry shown = *t.journal.entry(b);
    // b was started and never finished, so its status reads as an unknown result, and its null new
    // value is spelled NULL.
    EXPECT_EQ(journalChangeText(shown), QStringLiteral("iQty: 10 → NULL"));
    EXPECT_EQ(journalStatusText(shown), QString::fromUtf8("结果不明"));
}

TEST(JournalStore, AJournalThatCannotBeOpenedRefusesEveryChange)
{
    QTemporaryDir dir;
    // A regular file stands where a folder would be needed, so opening fails even for root, whom
    // permission bits would not stop.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Journal journal;
    EXPECT_FALSE(journal.open(dir.filePath(QStringLiteral("file/journal.sqlite"))));
    EXPECT_FALSE(journal.isOpen());
    EXPECT_FALSE(journal.why().isEmpty());
    // start() has to throw rather than return an id, so that a caller cannot go on to write
    // unrecorded. The message must name the journal and say that nothing was saved.
    try {
        journal.start(rowEntry(QStringLiteral("Item"), {}));
        FAIL() << "recorded without a file";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("修改记录"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("没有保存"))) << e.description().toStdString();
    }
    EXPECT_TRUE(journal.entries().empty());
    // -1 reports failure, distinct from 0, which means nothing was old enough.
    EXPECT_EQ(journal.prune(1), -1);
}

TEST(JournalStore, PasswordsNeverGoIntoTheScriptText)
{
    // The first case is masked because its literal is in the list of secrets, the next three
    // because of the statement around them. A doubled quote stays inside one literal, so N'x''y'
    // becomes a single mask. sp_password masks its three arguments, login included, and stops at
    // the semicolon. The word password as an ordinary literal is left alone.
    const struct {
        const char *script, *kept;
    } cases[] = {
        {"update t set a = 'secret1'", "update t set a = '******'"},
        {"ALTER LOGIN sa WITH PASSWORD = N'x''y'", "ALTER LOGIN sa WITH PASSWORD = N'******'"},
        {"create login u with password='p1', check_policy = off",
         "create login u with password='******', check_policy = off"},
        {"exec sp_password 'old', 'new', 'sa'; select 'keep'",
         "exec sp_password '******', '******', '******'; select 'keep'"},
        {"select 'password' from t", "select 'password' from t"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(journalScriptText(QString::fromUtf8(c.script), {QStringLiteral("secret1")}),
                  QString::fromUtf8(c.kept));
}

} // namespace

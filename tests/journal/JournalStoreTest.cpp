// The journal file: its place and mode, values read back exactly, the age
// limit, the listing's filters, and a journal that cannot be written.

#include "db/DbError.h"
#include "db/ResultSet.h"
#include "journal/JournalFixture.h"
#include "support/TestEnv.h"

#include "settings/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>

#ifdef _WIN32
#include <windows.h>
// after <windows.h>, whose types they use
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace nv;

namespace {

#ifdef _WIN32
/// Whether the user alone can reach the file (its access list).
bool privateToUser(const QString &path)
{
    // An empty answer from checkPrivateFile() counts as private; a non-empty one counts as open to
    // others.
    return checkPrivateFile(path).isEmpty();
}

/// Gives everyone full access to the file, as a file copied in from elsewhere may have.
void openToEveryone(const QString &path)
{
    // The conversion below allocates this descriptor, and dacl will point into it, so it must live
    // until the access list has been set on the file.
    PSECURITY_DESCRIPTOR sd = nullptr;
    // "D:P" is a protected access list, and its one entry allows (A) full file access (FA) to
    // Everyone (WD). ASSERT_* leaves the function with a plain return, which is why this helper
    // returns void.
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    // SetNamedSecurityInfoW takes a non-const name, hence a string of our own and data() instead
    // of a temporary.
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    // The PROTECTED flag keeps the folder's inherited entries out, so the file ends up with
    // exactly the one entry for Everyone. Owner, group and audit list are passed as null and stay
    // as they are.
    const DWORD err = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    // Freed before the checks, since a failing ASSERT returns at once and would leak it.
    LocalFree(sd);
    ASSERT_EQ(err, DWORD(ERROR_SUCCESS));
    // Proves that the file really is open now; otherwise a later check that open() made it private
    // again could pass without open() doing anything.
    ASSERT_FALSE(privateToUser(path));
}
#else
mode_t modeOf(const QString &path)
{
    // Starts zeroed, so a path that cannot be examined gives mode 0, which equals none of the
    // modes the tests expect (0600, 0644, 0700).
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // Drops the file type and the set-id bits: 0100600 becomes 0600.
    return st.st_mode & 0777;
}

bool privateToUser(const QString &path)
{
    // The match is exact: a file with fewer rights, such as 0400, fails just as 0644 does.
    return modeOf(path) == mode_t(0600);
}

void openToEveryone(const QString &path)
{
    // 0644 lets group and others read, which is enough for privateToUser() to answer false.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
}
#endif

// Makes a Row entry on a fixed server and account set; tests that need another database overwrite
// it afterwards. The id is left alone, since start() returns the one to use.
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

// Before and after are taken as QVariants so that a test chooses the stored type itself:
// QVariant() stands for NULL, a QString for text, a QByteArray for bytes.
JournalCell change(const QString &column, int type, QVariant before, QVariant after)
{
    return {JournalCell::Role::Change, 0, column, type, std::move(before), std::move(after)};
}

// Three Journal objects use one path in turn: the first writes, the second reads back and finishes
// the entry, the third opens the file after its rights were loosened.
TEST(JournalStore, FileBesideTheKeyIsPrivateAndValuesReadBackExactly)
{
    QTemporaryDir dir;
    // The key path is global state, so it is put back as soon as the journal's path has been
    // derived from it. Neither cfg nor cfg/norvane exists yet; opening the journal has to create
    // them.
    setKeyFilePath(dir.filePath(QStringLiteral("cfg/norvane/key")));
    const QString path = journalFilePath();
    setKeyFilePath(QString());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("cfg/norvane/journal.sqlite")));

    // Values that a careless store would alter. 9007199254740993 is 2^53 + 1 and would come back
    // as ...992 from a double; "007" would become 7 in a numeric column; the decimal has 30
    // digits. The bytes hold a zero, hence the explicit length 5, and 0xff, which is not valid
    // UTF-8. NULL and empty text must stay distinct.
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
    // The label doubles as the column name, so the trace in the loop below names the value that
    // failed.
    for (const auto &v : values)
        cells.push_back(change(QString::fromUtf8(v.what), v.type, v.value, QStringLiteral("after")));
    // A key cell too, with the largest 64-bit number on both sides, so that more than one role is
    // read back.
    cells.push_back({JournalCell::Role::Key, 0, QStringLiteral("id"), adBigInt, QStringLiteral("9223372036854775807"),
                     QStringLiteral("9223372036854775807")});
    // Declared outside the block because the second journal looks the entry up by it.
    qint64 id = 0;
    {
        // The block ends this journal before anything is checked, so what is read below comes from
        // the file and not from this object's memory.
        Journal journal;
        ASSERT_TRUE(journal.open(path)) << journal.why().toStdString();
        id = journal.start(rowEntry(QStringLiteral("Item"), cells));
        EXPECT_GT(id, 0);
    }
    EXPECT_TRUE(privateToUser(path));
#ifndef _WIN32
    EXPECT_EQ(modeOf(QFileInfo(path).absolutePath()), mode_t(0700)) << "a folder of its own is private too";
#endif

    Journal again; // what a later run reads
    ASSERT_TRUE(again.open(path));
    const std::optional<JournalEntry> e = again.entry(id);
    ASSERT_TRUE(e);
    // start() alone leaves an entry Pending; it takes finish() to settle the outcome.
    EXPECT_EQ(e->status, JournalStatus::Pending);
    EXPECT_EQ(e->table, QStringLiteral("Item"));
    // Must be an ASSERT: the loop indexes e->cells by the size of cells and would run past the end
    // of a shorter list.
    ASSERT_EQ(e->cells.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(e->cells[i].column.toStdString());
        EXPECT_EQ(e->cells[i].role, cells[i].role);
        EXPECT_EQ(e->cells[i].type, cells[i].type);
        // Nullness and type are compared apart from the value, so that NULL cannot pass for empty
        // text, nor text for bytes.
        EXPECT_EQ(e->cells[i].before.isNull(), cells[i].before.isNull());
        EXPECT_EQ(e->cells[i].before.typeId(), cells[i].before.typeId());
        EXPECT_EQ(e->cells[i].before, cells[i].before);
    }
    again.finish(id, JournalStatus::Done, {}, 1);
    EXPECT_EQ(again.entry(id)->status, JournalStatus::Done);
    EXPECT_EQ(again.entry(id)->rows, 1);

    // An existing file is made private again when it is opened.
    openToEveryone(path);
    // The journal named again is still open here, so this also needs a second Journal to be able
    // to open a file that is in use.
    Journal third;
    ASSERT_TRUE(third.open(path));
    EXPECT_TRUE(privateToUser(path));
}

// Each case puts something other than the user's own regular file at the journal's path. open()
// must refuse it with a fitting reason, leave the link's target alone, and start() must then
// throw.
TEST(JournalStore, ALinkOrAnythingButARegularFileOfTheUserIsRefusedAndLeftAsItIs)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.sqlite"));
    const QString target = dir.filePath(QStringLiteral("elsewhere.db"));
    const QByteArray targetBytes("not the journal");
    struct Case {
        const char *label;
        std::function<bool()> make; ///< false: this system cannot make it (the case says so and is left out)
        const char *why;            ///< a part of the message
    };
    // Returns a maker of links. The inner lambda copies dangling, because that parameter is gone
    // by the time the case runs; path, target and targetBytes outlive the cases and are held by
    // reference.
    const auto link = [&](bool dangling) {
        return [&, dangling] {
            // An existing target is given mode 0644 and not 0600, so a journal that followed the
            // link and made the file private would show up in the mode check below.
            if (!dangling) {
                QFile f(target);
                if (!f.open(QIODevice::WriteOnly) || f.write(targetBytes) != targetBytes.size())
                    return false;
                f.close();
#ifndef _WIN32
                ::chmod(QFile::encodeName(target).constData(), 0644);
#endif
            }
#ifdef _WIN32
            // Wine answers CreateSymbolicLinkW without making a link: there is none then.
            const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
            // GetFileAttributesW looks at the link itself and not at its target, so a link to
            // nowhere still counts as made.
            return CreateSymbolicLinkW(name.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(),
                                       SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
                   GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
            // symlink() does not ask whether the target exists, so the same call serves both link
            // cases.
            return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
#endif
        };
    };
    // The expected parts of the message say "link", "not a regular file" and "another user", so a
    // refusal for the wrong reason fails too.
    const Case cases[] = {
        {"a link to another file", link(false), "链接"},
        {"a link to nowhere", link(true), "链接"},
        {"a folder", [&] { return QDir().mkdir(path); }, "不是普通文件"},
#ifndef _WIN32
        {"another user's file", // only root can give a file away
         [&] {
             // The test for root comes first, so without root no file is made at all. Root may
             // open a file of any owner, so here the refusal has to come from a look at the owner
             // and not from a denied open.
             QFile f(path);
             return ::geteuid() == 0 && f.open(QIODevice::WriteOnly) &&
                    ::chown(QFile::encodeName(path).constData(), 4242, 4242) == 0;
         },
         "另一个用户"},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // The previous case may have left a link, a file or a folder: remove() deals with the
        // first two, removeRecursively() with the folder. Removing a link leaves its target, which
        // therefore goes separately.
        QFile::remove(path);
        QDir(path).removeRecursively();
        QFile::remove(target);
        if (!c.make()) {
            std::printf("[  SKIPPED ] %s: this system cannot make it here\n", c.label);
            continue;
        }
        Journal journal;
        EXPECT_FALSE(journal.open(path));
        EXPECT_FALSE(journal.isOpen());
        EXPECT_TRUE(journal.why().contains(QString::fromUtf8(c.why))) << journal.why().toStdString();
        // Nothing was made, changed or followed.
        QFile t(target);
        // Only the first case has a target, and its bytes and mode must be unchanged. In the
        // others the open fails, and the else branch makes sure that is because no file is there.
        if (t.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(t.readAll(), targetBytes);
#ifndef _WIN32
            EXPECT_EQ(modeOf(target), mode_t(0644));
#endif
        } else {
            EXPECT_FALSE(QFileInfo::exists(target)) << "a link to nowhere makes no file";
        }
        // start() must throw with the same reason that why() gave, so whoever attempts a change
        // learns what is wrong with the file. FAIL() returns from the test, so the remaining cases
        // are then not run.
        try {
            journal.start(rowEntry(QStringLiteral("Item"), {}));
            FAIL() << "recorded in a file that is not the user's own";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.why))) << e.description().toStdString();
        }
    }
    QFile::remove(path);
}

// Two parts: prune() with a given "now", then the age limit read from the settings file.
TEST(JournalStore, OldEntriesGoAtStartUpAfterTheAgeInServerIni)
{
    test::TestJournal t;
    const qint64 first = t.journal.start(rowEntry(QStringLiteral("Item"), {}));
    t.journal.start(rowEntry(QStringLiteral("Area"), {change("cName", adVarWChar, "a", "b")}));
    // Taken after both entries were started. Passing a later "now" to prune() ages them without
    // waiting.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(t.journal.prune(0, now.addDays(1000)), 0) << "0 keeps every entry";
    // With a limit of 365 days, entries 364 days old stay; at 366 days both go, and prune()
    // returns how many it removed.
    EXPECT_EQ(t.journal.prune(365, now.addDays(364)), 0);
    EXPECT_EQ(t.journal.entries().size(), 2u);
    EXPECT_EQ(t.journal.prune(365, now.addDays(366)), 2);
    EXPECT_TRUE(t.journal.entries().empty());
    // An id that has been pruned gives an empty optional, not an error.
    EXPECT_FALSE(t.journal.entry(first));

    QTemporaryDir app;
    // Global state, like the key path: it decides which file settingsPath() names, and is reset at
    // the end of the test.
    setAppFolder(app.path());
    // A missing value, "abc" and -5 all give the default of 365, while 0 is kept as 0, which
    // prune() takes as no limit. Section and key match in any case, and "7 //a week" shows that a
    // trailing comment is cut off.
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
        // Lets the owner write to a file left by the pass before. The result is not checked, so a
        // file that does not exist yet is no error; the open below creates it.
        QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.ini);
        // Closed first so that the text has reached the file when journalMaxAgeDays() reads it.
        f.close();
        EXPECT_EQ(journalMaxAgeDays(), c.days) << c.ini;
    }
    setAppFolder(QString());
}

// Four entries are recorded, then listed through different filters. A filter's three parts are the
// account sets, the table and the search text; an empty part lets everything through.
TEST(JournalStore, ListingFiltersByAccountSetTableAndText)
{
    test::TestJournal t;
    // Records a row entry in the given database, always on server "srv", and returns its id.
    auto entry = [&](const QString &db, const QString &table, std::vector<JournalCell> cells) {
        JournalEntry e = rowEntry(table, std::move(cells));
        e.database = db;
        return t.journal.start(std::move(e));
    };
    // The contents are chosen so that each search below hits a known place: a has Chinese text
    // before, b a column iQty and NULL after, c "Alpha" after and the table Area.
    const qint64 a = entry("UFDATA_001_2024", "Item", {change("cName", adVarWChar, QString::fromUtf8("螺丝"), "M6")});
    const qint64 b = entry("UFDATA_002_2024", "Item", {change("iQty", adInteger, "10", QVariant())});
    const qint64 c = entry("UFDATA_001_2024", "Area", {change("cMemo", adVarWChar, "x", "Alpha")});
    // A script entry has no table and no cells, so a search can find it only through its text.
    JournalEntry script;
    script.kind = JournalKind::Script;
    script.server = "srv";
    script.database = "UFDATA_001_2024";
    script.script = "update Item set iQty = 0";
    const qint64 d = t.journal.start(script);

    // Keeps the order in which entries() lists them, so the comparisons below check order as well
    // as content.
    auto ids = [&](const JournalFilter &f) {
        std::vector<qint64> out;
        for (const JournalEntry &e : t.journal.entries(f))
            out.push_back(e.id);
        return out;
    };
    EXPECT_EQ(ids({}), (std::vector<qint64>{d, c, b, a})) << "newest first";
    const JournalLabel first{"srv", "UFDATA_001_2024"}, second{"srv", "UFDATA_002_2024"};
    // Drops b, the one entry in the other account set.
    EXPECT_EQ(ids({{first}, {}, {}}), (std::vector<qint64>{d, c, a}));
    EXPECT_EQ(ids({{first, second}, {}, {}}), (std::vector<qint64>{d, c, b, a}));
    // Server and database must both match: the right database name on another server finds
    // nothing.
    EXPECT_EQ(ids({{{"other", "UFDATA_001_2024"}}, {}, {}}), std::vector<qint64>{});
    // The table filter ignores case, and looks at the entry's own table: d changes Item in its
    // script, yet is not listed.
    EXPECT_EQ(ids({{first}, "item", {}}), std::vector<qint64>{a});
    // Part of a value is enough: one character finds the two-character text.
    EXPECT_EQ(ids({{}, {}, QString::fromUtf8("螺")}), std::vector<qint64>{a}) << "a value";
    // Finds b through its column iQty and d through the "iQty" in its script.
    EXPECT_EQ(ids({{}, {}, "IQTY"}), (std::vector<qint64>{d, b})) << "a column, and the script";
    EXPECT_EQ(ids({{}, {}, "alpha"}), std::vector<qint64>{c}) << "a value after, any case";
    EXPECT_EQ(ids({{}, {}, "area"}), std::vector<qint64>{c}) << "a table";
    // No entry contains a percent sign. If the text went into an SQL LIKE as it is, "%" would
    // match all four.
    EXPECT_EQ(ids({{}, {}, "%"}), std::vector<qint64>{}) << "no wildcards";

    const JournalEntry shown = *t.journal.entry(b);
    EXPECT_EQ(journalChangeText(shown), QStringLiteral("iQty: 10 → NULL"));
    // b was started but never finished, so its status text says that the outcome is unknown.
    EXPECT_EQ(journalStatusText(shown), QString::fromUtf8("结果不明"));
}

// Without a usable file, recording throws, while listing and pruning give answers that callers can
// handle without an exception.
TEST(JournalStore, AJournalThatCannotBeOpenedRefusesEveryChange)
{
    QTemporaryDir dir;
    // A regular file stands where the journal's folder would have to be, so the path cannot be
    // created, whatever rights the user running the test has.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Journal journal;
    EXPECT_FALSE(journal.open(dir.filePath(QStringLiteral("file/journal.sqlite"))));
    EXPECT_FALSE(journal.isOpen());
    EXPECT_FALSE(journal.why().isEmpty());
    try {
        journal.start(rowEntry(QStringLiteral("Item"), {}));
        FAIL() << "recorded without a file";
    } catch (const DbError &e) {
        // The message must name the change journal and say that nothing was saved, so the user
        // knows the change itself did not go through either.
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("修改记录"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("没有保存"))) << e.description().toStdString();
    }
    EXPECT_TRUE(journal.entries().empty());
    // -1 tells a failure apart from 0, which means that nothing was old enough.
    EXPECT_EQ(journal.prune(1), -1);
}

TEST(JournalStore, PasswordsNeverGoIntoTheScriptText)
{
    // "secret1" sits in an ordinary update and is blanked because it is in the list passed below;
    // the others are recognised by the statement around them. In N'x''y' the doubled quote belongs
    // to the literal, so the whole of it becomes N'******'. The word 'password' as plain data
    // stays.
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

// Every statement, function and system procedure of SQL Server that takes a
// secret, one by one: the secret is blanked, everything else kept as typed.
TEST(JournalStore, EverySecretSqlServerTakesIsBlanked)
{
    // Secrets are written p1, p2 and so on, which the loop below relies on; a new row should do
    // the same. Arguments are found by position or by name: sp_addlogin blanks its second value
    // and keeps 'db', but blanks @passwd even when it comes third. The quote in [o'k] must not
    // start a literal, and in a connection string only the password's value goes, as in
    // PWD=******.
    const struct {
        const char *script, *kept;
    } cases[] = {
        {"ALTER LOGIN u WITH PASSWORD = 'p1' OLD_PASSWORD = 'p2'",
         "ALTER LOGIN u WITH PASSWORD = '******' OLD_PASSWORD = '******'"},
        {"CREATE LOGIN [o'k] WITH PASSWORD = 'a''p3', CHECK_POLICY = OFF",
         "CREATE LOGIN [o'k] WITH PASSWORD = '******', CHECK_POLICY = OFF"},
        {"CREATE LOGIN u WITH PASSWORD = 0x0200A1B2 HASHED", "CREATE LOGIN u WITH PASSWORD = 0x****** HASHED"},
        {"exec sp_addlogin 'u', 'p4', 'db'", "exec sp_addlogin 'u', '******', 'db'"},
        {"sp_addlogin 'u','p5'", "sp_addlogin 'u','******'"},
        {"EXEC master.dbo.sp_addlogin N'u', N'p6'", "EXEC master.dbo.sp_addlogin N'u', N'******'"},
        {"exec [sp_addlogin] @loginame = 'u', @passwd = 'p7'",
         "exec [sp_addlogin] @loginame = 'u', @passwd = '******'"},
        {"exec sp_password 'p8', 'p9', 'sa'", "exec sp_password '******', '******', '******'"},
        {"EXEC sp_addapprole 'role', 'p10'", "EXEC sp_addapprole 'role', '******'"},
        {"exec sp_setapprole 'role', 'p11'", "exec sp_setapprole 'role', '******'"},
        {"exec sp_setapprole 'role', {Encrypt N'p52'}, 'odbc'",
         "exec sp_setapprole 'role', {Encrypt N'******'}, 'odbc'"},
        {"exec sp_addlogin @loginame = 'kept', @defdb = 'kept2', @passwd = 'p53'",
         "exec sp_addlogin @loginame = 'kept', @defdb = 'kept2', @passwd = '******'"},
        {"exec sp_setapprole @rolename = 'role', @password = N'p12'",
         "exec sp_setapprole @rolename = 'role', @password = N'******'"},
        {"exec sp_approlepassword 'role', 'p13'", "exec sp_approlepassword 'role', '******'"},
        {"exec sp_addlinkedsrvlogin 'srv', 'false', NULL, 'remote', 'p14'",
         "exec sp_addlinkedsrvlogin 'srv', 'false', NULL, 'remote', '******'"},
        {"exec sp_addlinkedsrvlogin @rmtsrvname = 'srv', @useself = 'false', @rmtuser = 'r', @rmtpassword = 'p15'",
         "exec sp_addlinkedsrvlogin @rmtsrvname = 'srv', @useself = 'false', @rmtuser = 'r', @rmtpassword = '******'"},
        {"exec sp_change_users_login 'Auto_Fix', 'u', NULL, 'p16'",
         "exec sp_change_users_login 'Auto_Fix', 'u', NULL, '******'"},
        {"exec sp_control_dbmasterkey_password @db_name = N'db', @password = N'p17', @action = N'add'",
         "exec sp_control_dbmasterkey_password @db_name = N'db', @password = N'******', @action = N'add'"},
        {"exec sp_control_dbmasterkey_password N'db', N'p18', N'add'",
         "exec sp_control_dbmasterkey_password N'db', N'******', N'add'"},
        {"exec sp_adddistributor @distributor = 'd', @password = 'p19'",
         "exec sp_adddistributor @distributor = 'd', @password = '******'"},
        {"CREATE CREDENTIAL c WITH IDENTITY = 'id', SECRET = 'p20'",
         "CREATE CREDENTIAL c WITH IDENTITY = 'id', SECRET = '******'"},
        {"ALTER CREDENTIAL c WITH IDENTITY = 'id', SECRET = N'p21'",
         "ALTER CREDENTIAL c WITH IDENTITY = 'id', SECRET = N'******'"},
        {"CREATE DATABASE SCOPED CREDENTIAL c WITH IDENTITY = 'id', SECRET = 'p22'",
         "CREATE DATABASE SCOPED CREDENTIAL c WITH IDENTITY = 'id', SECRET = '******'"},
        {"CREATE APPLICATION ROLE r WITH PASSWORD = 'p23', DEFAULT_SCHEMA = dbo",
         "CREATE APPLICATION ROLE r WITH PASSWORD = '******', DEFAULT_SCHEMA = dbo"},
        {"ALTER APPLICATION ROLE r WITH NAME = r2, PASSWORD = 'p24'",
         "ALTER APPLICATION ROLE r WITH NAME = r2, PASSWORD = '******'"},
        {"CREATE USER u WITH PASSWORD = 'p25'", "CREATE USER u WITH PASSWORD = '******'"},
        {"ALTER USER u WITH PASSWORD = 'p26' OLD_PASSWORD = 'p27'",
         "ALTER USER u WITH PASSWORD = '******' OLD_PASSWORD = '******'"},
        {"CREATE MASTER KEY ENCRYPTION BY PASSWORD = 'p28'", "CREATE MASTER KEY ENCRYPTION BY PASSWORD = '******'"},
        {"OPEN MASTER KEY DECRYPTION BY PASSWORD = 'p29'", "OPEN MASTER KEY DECRYPTION BY PASSWORD = '******'"},
        {"ALTER MASTER KEY REGENERATE WITH ENCRYPTION BY PASSWORD = 'p30'",
         "ALTER MASTER KEY REGENERATE WITH ENCRYPTION BY PASSWORD = '******'"},
        {"CREATE CERTIFICATE c ENCRYPTION BY PASSWORD = 'p31' WITH SUBJECT = 'kept'",
         "CREATE CERTIFICATE c ENCRYPTION BY PASSWORD = '******' WITH SUBJECT = 'kept'"},
        {"BACKUP CERTIFICATE c TO FILE = 'c.cer' WITH PRIVATE KEY (FILE = 'c.pvk', ENCRYPTION BY PASSWORD = 'p32', "
         "DECRYPTION BY PASSWORD = 'p33')",
         "BACKUP CERTIFICATE c TO FILE = 'c.cer' WITH PRIVATE KEY (FILE = 'c.pvk', ENCRYPTION BY PASSWORD = '******', "
         "DECRYPTION BY PASSWORD = '******')"},
        {"CREATE SYMMETRIC KEY k WITH ALGORITHM = AES_256 ENCRYPTION BY PASSWORD = 'p34'",
         "CREATE SYMMETRIC KEY k WITH ALGORITHM = AES_256 ENCRYPTION BY PASSWORD = '******'"},
        {"OPEN SYMMETRIC KEY k DECRYPTION BY PASSWORD = 'p35'",
         "OPEN SYMMETRIC KEY k DECRYPTION BY PASSWORD = '******'"},
        {"CREATE ASYMMETRIC KEY k WITH ALGORITHM = RSA_2048 ENCRYPTION BY PASSWORD = 'p36'",
         "CREATE ASYMMETRIC KEY k WITH ALGORITHM = RSA_2048 ENCRYPTION BY PASSWORD = '******'"},
        {"ADD SIGNATURE TO p BY CERTIFICATE c WITH PASSWORD = 'p37'",
         "ADD SIGNATURE TO p BY CERTIFICATE c WITH PASSWORD = '******'"},
        {"BACKUP DATABASE d TO DISK = 'd.bak' WITH PASSWORD = 'p38', MEDIAPASSWORD = 'p39'",
         "BACKUP DATABASE d TO DISK = 'd.bak' WITH PASSWORD = '******', MEDIAPASSWORD = '******'"},
        {"RESTORE DATABASE d FROM DISK = 'd.bak' WITH MEDIAPASSWORD = 'p40'",
         "RESTORE DATABASE d FROM DISK = 'd.bak' WITH MEDIAPASSWORD = '******'"},
        {"select ENCRYPTBYPASSPHRASE('p41', 'kept')", "select ENCRYPTBYPASSPHRASE('******', 'kept')"},
        {"select convert(varchar(9), DecryptByPassPhrase(N'p42', @cipher))",
         "select convert(varchar(9), DecryptByPassPhrase(N'******', @cipher))"},
        {"select DECRYPTBYKEYAUTOCERT(cert_id('c'), N'p43', cipher) from t",
         "select DECRYPTBYKEYAUTOCERT(cert_id('c'), N'******', cipher) from t"},
        {"select DECRYPTBYCERT(cert_id('c'), cipher, N'p44')", "select DECRYPTBYCERT(cert_id('c'), cipher, N'******')"},
        {"select SIGNBYCERT(cert_id('c'), 'kept', 'p45')", "select SIGNBYCERT(cert_id('c'), 'kept', '******')"},
        {"select PWDCOMPARE('p46', password_hash) from sys.sql_logins",
         "select PWDCOMPARE('******', password_hash) from sys.sql_logins"},
        {"declare @pwd nvarchar(50) = N'p47'; set @NewPassword = 'p48'",
         "declare @pwd nvarchar(50) = N'******'; set @NewPassword = '******'"},
        {"select * from OPENROWSET('SQLNCLI', 'Server=s;UID=sa;PWD=p49;', 'select 1')",
         "select * from OPENROWSET('SQLNCLI', 'Server=s;UID=sa;PWD=******;', 'select 1')"},
        {"select * from OPENROWSET('Microsoft.Jet.OLEDB.4.0', 'c:\\a.mdb'; 'admin'; 'p50', t)",
         "select * from OPENROWSET('Microsoft.Jet.OLEDB.4.0', 'c:\\a.mdb'; 'admin'; '******', t)"},
        {"exec sp_addlinkedserver @server = 's', @provstr = 'Server=x;Uid=u;Password=p51'",
         "exec sp_addlinkedserver @server = 's', @provstr = 'Server=x;Uid=u;Password=******'"},
        // Nothing else is touched.
        {"update t set pwd_hint = 'kept', secret_note = 'kept' where password_set = 1",
         "update t set pwd_hint = 'kept', secret_note = 'kept' where password_set = 1"},
        {"exec sp_helplogins 'kept'; select 'a password'", "exec sp_helplogins 'kept'; select 'a password'"},
    };
    for (const auto &c : cases) {
        // The list of known secrets is empty, so the blanking has to come from the syntax alone.
        const QString kept = journalScriptText(QString::fromUtf8(c.script), {});
        EXPECT_EQ(kept, QString::fromUtf8(c.kept)) << c.script;
        // A second check, independent of the expected text: a secret copied into the kept column
        // by mistake would pass the comparison above but not this. The row with a 0x hash has no
        // such word and rests on the comparison alone.
        static const QRegularExpression secret(QStringLiteral("\\bp\\d+\\b"));
        EXPECT_FALSE(secret.match(kept).hasMatch()) << c.script;
    }
}

} // namespace

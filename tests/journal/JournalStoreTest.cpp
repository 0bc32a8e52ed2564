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
    return checkPrivateFile(path).isEmpty();
}

/// Gives everyone full access to the file, as a file copied in from elsewhere may have.
void openToEveryone(const QString &path)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_TRUE(
        ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &sd, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD err = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(sd);
    ASSERT_EQ(err, DWORD(ERROR_SUCCESS));
    ASSERT_FALSE(privateToUser(path));
}
#else
mode_t modeOf(const QString &path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    return st.st_mode & 0777;
}

bool privateToUser(const QString &path)
{
    return modeOf(path) == mode_t(0600);
}

void openToEveryone(const QString &path)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
}
#endif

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

JournalCell change(const QString &column, int type, QVariant before, QVariant after)
{
    return {JournalCell::Role::Change, 0, column, type, std::move(before), std::move(after)};
}

TEST(JournalStore, FileBesideTheKeyIsPrivateAndValuesReadBackExactly)
{
    QTemporaryDir dir;
    setKeyFilePath(dir.filePath(QStringLiteral("cfg/norvane/key")));
    const QString path = journalFilePath();
    setKeyFilePath(QString());
    EXPECT_EQ(path, dir.filePath(QStringLiteral("cfg/norvane/journal.sqlite")));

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
    for (const auto &v : values)
        cells.push_back(change(QString::fromUtf8(v.what), v.type, v.value, QStringLiteral("after")));
    cells.push_back({JournalCell::Role::Key, 0, QStringLiteral("id"), adBigInt, QStringLiteral("9223372036854775807"),
                     QStringLiteral("9223372036854775807")});
    qint64 id = 0;
    {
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
    EXPECT_EQ(e->status, JournalStatus::Pending);
    EXPECT_EQ(e->table, QStringLiteral("Item"));
    ASSERT_EQ(e->cells.size(), cells.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        SCOPED_TRACE(e->cells[i].column.toStdString());
        EXPECT_EQ(e->cells[i].role, cells[i].role);
        EXPECT_EQ(e->cells[i].type, cells[i].type);
        EXPECT_EQ(e->cells[i].before.isNull(), cells[i].before.isNull());
        EXPECT_EQ(e->cells[i].before.typeId(), cells[i].before.typeId());
        EXPECT_EQ(e->cells[i].before, cells[i].before);
    }
    again.finish(id, JournalStatus::Done, {}, 1);
    EXPECT_EQ(again.entry(id)->status, JournalStatus::Done);
    EXPECT_EQ(again.entry(id)->rows, 1);

    // An existing file is made private again when it is opened.
    openToEveryone(path);
    Journal third;
    ASSERT_TRUE(third.open(path));
    EXPECT_TRUE(privateToUser(path));
}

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
    const auto link = [&](bool dangling) {
        return [&, dangling] {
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
            return CreateSymbolicLinkW(name.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(),
                                       SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
                   GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
            return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
#endif
        };
    };
    const Case cases[] = {
        {"a link to another file", link(false), "链接"},
        {"a link to nowhere", link(true), "链接"},
        {"a folder", [&] { return QDir().mkdir(path); }, "不是普通文件"},
#ifndef _WIN32
        {"another user's file", // only root can give a file away
         [&] {
             QFile f(path);
             return ::geteuid() == 0 && f.open(QIODevice::WriteOnly) &&
                    ::chown(QFile::encodeName(path).constData(), 4242, 4242) == 0;
         },
         "另一个用户"},
#endif
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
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
        if (t.open(QIODevice::ReadOnly)) {
            EXPECT_EQ(t.readAll(), targetBytes);
#ifndef _WIN32
            EXPECT_EQ(modeOf(target), mode_t(0644));
#endif
        } else {
            EXPECT_FALSE(QFileInfo::exists(target)) << "a link to nowhere makes no file";
        }
        try {
            journal.start(rowEntry(QStringLiteral("Item"), {}));
            FAIL() << "recorded in a file that is not the user's own";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8(c.why))) << e.description().toStdString();
        }
    }
    QFile::remove(path);
}

TEST(JournalStore, OldEntriesGoAtStartUpAfterTheAgeInServerIni)
{
    test::TestJournal t;
    const qint64 first = t.journal.start(rowEntry(QStringLiteral("Item"), {}));
    t.journal.start(rowEntry(QStringLiteral("Area"), {change("cName", adVarWChar, "a", "b")}));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    EXPECT_EQ(t.journal.prune(0, now.addDays(1000)), 0) << "0 keeps every entry";
    EXPECT_EQ(t.journal.prune(365, now.addDays(364)), 0);
    EXPECT_EQ(t.journal.entries().size(), 2u);
    EXPECT_EQ(t.journal.prune(365, now.addDays(366)), 2);
    EXPECT_TRUE(t.journal.entries().empty());
    EXPECT_FALSE(t.journal.entry(first));

    QTemporaryDir app;
    setAppFolder(app.path());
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
        f.close();
        EXPECT_EQ(journalMaxAgeDays(), c.days) << c.ini;
    }
    setAppFolder(QString());
}

TEST(JournalStore, ListingFiltersByAccountSetTableAndText)
{
    test::TestJournal t;
    auto entry = [&](const QString &db, const QString &table, std::vector<JournalCell> cells) {
        JournalEntry e = rowEntry(table, std::move(cells));
        e.database = db;
        return t.journal.start(std::move(e));
    };
    const qint64 a = entry("UFDATA_001_2024", "Item", {change("cName", adVarWChar, QString::fromUtf8("螺丝"), "M6")});
    const qint64 b = entry("UFDATA_002_2024", "Item", {change("iQty", adInteger, "10", QVariant())});
    const qint64 c = entry("UFDATA_001_2024", "Area", {change("cMemo", adVarWChar, "x", "Alpha")});
    JournalEntry script;
    script.kind = JournalKind::Script;
    script.server = "srv";
    script.database = "UFDATA_001_2024";
    script.script = "update Item set iQty = 0";
    const qint64 d = t.journal.start(script);

    auto ids = [&](const JournalFilter &f) {
        std::vector<qint64> out;
        for (const JournalEntry &e : t.journal.entries(f))
            out.push_back(e.id);
        return out;
    };
    EXPECT_EQ(ids({}), (std::vector<qint64>{d, c, b, a})) << "newest first";
    const JournalLabel first{"srv", "UFDATA_001_2024"}, second{"srv", "UFDATA_002_2024"};
    EXPECT_EQ(ids({{first}, {}, {}}), (std::vector<qint64>{d, c, a}));
    EXPECT_EQ(ids({{first, second}, {}, {}}), (std::vector<qint64>{d, c, b, a}));
    EXPECT_EQ(ids({{{"other", "UFDATA_001_2024"}}, {}, {}}), std::vector<qint64>{});
    EXPECT_EQ(ids({{first}, "item", {}}), std::vector<qint64>{a});
    EXPECT_EQ(ids({{}, {}, QString::fromUtf8("螺")}), std::vector<qint64>{a}) << "a value";
    EXPECT_EQ(ids({{}, {}, "IQTY"}), (std::vector<qint64>{d, b})) << "a column, and the script";
    EXPECT_EQ(ids({{}, {}, "alpha"}), std::vector<qint64>{c}) << "a value after, any case";
    EXPECT_EQ(ids({{}, {}, "area"}), std::vector<qint64>{c}) << "a table";
    EXPECT_EQ(ids({{}, {}, "%"}), std::vector<qint64>{}) << "no wildcards";

    const JournalEntry shown = *t.journal.entry(b);
    EXPECT_EQ(journalChangeText(shown), QStringLiteral("iQty: 10 → NULL"));
    EXPECT_EQ(journalStatusText(shown), QString::fromUtf8("结果不明"));
}

TEST(JournalStore, AJournalThatCannotBeOpenedRefusesEveryChange)
{
    QTemporaryDir dir;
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
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("修改记录"))) << e.description().toStdString();
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("没有保存"))) << e.description().toStdString();
    }
    EXPECT_TRUE(journal.entries().empty());
    EXPECT_EQ(journal.prune(1), -1);
}

TEST(JournalStore, PasswordsNeverGoIntoTheScriptText)
{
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

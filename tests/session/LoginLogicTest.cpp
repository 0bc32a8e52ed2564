/*
 * Checks the text functions behind the login: taking an account id out of a list entry, building
 * the year query and the connection strings, testing a server login and sorting its failure
 * causes. The connection strings are checked twice, first as exact text and then by passing them
 * through the mapper or parser that consumes them, so quoting on one side has to agree with
 * unquoting on the other. LoginStrings supplies folders that stand for servers, with one SQLite
 * file per database. The test-login function is shared by the whole process, so a test that
 * replaces it must put it back.
 */
#include "session/LoginLogic.h"
#include "db/ConnectionString.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;
using namespace nv::login;

namespace {

// The first character is skipped whatever it is, and the id runs up to the first closing bracket
// after it: "[a]b]c" gives "a" and "x]" gives an empty id. An empty id is a result; an entry
// without a closing bracket, such as "[001", gives none at all.
TEST(LoginLogic, AccountIdIsTakenBetweenTheFirstCharacterAndTheFirstBracket)
{
    struct Case {
        const char *entry;
        std::optional<const char *> id;
    };
    for (const Case &c : {Case{"[001]某公司", "001"}, Case{"[smt_demo_01]商贸示范一店", "smt_demo_01"},
                          Case{"[]无号", ""}, Case{"[0'4]引号", "0'4"}, Case{"[a]b]c", "a"}, Case{"x]", ""},
                          Case{"[001", std::nullopt}, Case{"", std::nullopt}}) {
        const auto id = accountIdFromEntry(QString::fromUtf8(c.entry));
        // Must be an ASSERT: once both sides agree on having a value, c.id can be dereferenced
        // below.
        ASSERT_EQ(id.has_value(), c.id.has_value()) << c.entry;
        if (id) {
            EXPECT_EQ(*id, QString::fromUtf8(*c.id)) << c.entry;
        }
    }
    // With no name the entry is just the bracketed id, a form accountIdFromEntry can still read
    // back to "001".
    EXPECT_EQ(accountEntry(QStringLiteral("001"), QString()), QStringLiteral("[001]"));
}

TEST(LoginLogic, YearQueryDoublesTheQuotesOfTheId)
{
    EXPECT_EQ(
        yearQuery(QStringLiteral("001")),
        QStringLiteral("Select DISTINCT iYear From UA_Period Where cAcc_ID='001' and iYear<>'9999' Order by iYear"));
    // The id holds five quotes and each comes out doubled, so the whole text stays inside the one
    // literal that the outer pair delimits, and its "or" never becomes part of the condition.
    EXPECT_EQ(yearQuery(QStringLiteral("0'1' or '1'='1")),
              QStringLiteral("Select DISTINCT iYear From UA_Period Where cAcc_ID='0''1'' or ''1''=''1' and "
                             "iYear<>'9999' Order by iYear"));
}

TEST(LoginLogic, ConnectionStringsKeepTheirShapes)
{
    // Plain values go in without quoting. The shapes differ: the catalog string has no semicolon
    // at its end, while the account string below has one.
    EXPECT_EQ(catalogConnectionString(QStringLiteral("srv"), QStringLiteral("sa"), QStringLiteral("pw"),
                                      QStringLiteral("UFSystem")),
              QStringLiteral("Driver={SQL Server};Server=srv;Uid=sa;Pwd=pw;Database=UFSystem"));
    EXPECT_EQ(accountConnectionString(QStringLiteral("srv"), QStringLiteral("ufdata_001_2024"), QStringLiteral("sa"),
                                      QStringLiteral("pw")),
              QStringLiteral("Provider=SQLOLEDB;Server=srv;Database=ufdata_001_2024;Uid=sa;Pwd=pw;"));
    // Folder and file name are joined with a slash, and the path is quoted even when nothing in it
    // needs that.
    EXPECT_EQ(dictionaryConnectionString(QStringLiteral("/app"), QStringLiteral("Dict.mdb")),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='/app/Dict.mdb';Persist Security "
                             "Info=False;Jet OLEDB:DataBase Password=''"));
}

// A folder plays the server here: database UFSystem on server "srv" has to map to
// srv/UFSystem.sqlite. The second folder has a quote, a semicolon and a space in its name,
// characters that matter inside a connection string.
class LoginStrings : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("srv")));
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("it's; odd")));
        // master.sqlite is there so that a "Database=master" slipped in through a password would
        // name a file that exists.
        for (const char *f :
             {"srv/UFSystem.sqlite", "srv/master.sqlite", "srv/ufdata_001_2024.sqlite", "it's; odd/Dict.sqlite"})
            touchSqlite(dir.filePath(QLatin1String(f)));
    }
    // Writes the signature with its closing zero byte (15 + 1 = 16 bytes) and 84 zero bytes, 100
    // in all, which is the length of an SQLite file header. There are no pages behind it, so the
    // files serve for finding and recognising, not for queries.
    static void touchSqlite(const QString &path)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray header("SQLite format 3");
        header.append('\0');
        header.append(QByteArray(84, '\0'));
        f.write(header);
    }
    QTemporaryDir dir;
};

TEST_F(LoginStrings, TypedValuesCannotAddOrChangeAttributes)
{
    const QString srv = dir.filePath(QStringLiteral("srv"));
    // Each value would do harm if pasted in raw: the first starts a new attribute at its
    // semicolon, the second closes a brace quote early, the third looks already quoted, and the
    // last loses its blanks if it is trimmed.
    const QStringList hostile = {QStringLiteral("x;Database=master"), QStringLiteral("a}b;Database={master}"),
                                 QStringLiteral("{pw};Server=elsewhere"), QStringLiteral(" spaced ")};
    for (const QString &pw : hostile) {
        const ConnectionTarget cat = mapConnectionString(
            catalogConnectionString(srv, QStringLiteral("sa"), pw, QStringLiteral("UFSystem")), SqlServerDriver{});
        EXPECT_EQ(cat.sqliteFile, QDir(srv).filePath(QStringLiteral("UFSystem.sqlite"))) << pw.toStdString();
        // The hostile text goes in as user and as password, so both places have to be quoted.
        const ConnectionTarget data = mapConnectionString(
            accountConnectionString(srv, QStringLiteral("ufdata_001_2024"), pw, pw), SqlServerDriver{});
        EXPECT_EQ(data.sqliteFile, QDir(srv).filePath(QStringLiteral("ufdata_001_2024.sqlite"))) << pw.toStdString();
        // Parsing the string again shows that the password survives unchanged, not merely that the
        // database stayed the same.
        const auto attrs = parseConnectionString(
            accountConnectionString(QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("u"), pw));
        EXPECT_EQ(attribute(attrs, QStringLiteral("Pwd")), pw);
        EXPECT_EQ(attribute(attrs, QStringLiteral("Database")), QStringLiteral("d"));
        EXPECT_EQ(attribute(attrs, QStringLiteral("Server")), QStringLiteral("h"));
    }
}

TEST_F(LoginStrings, DictionaryPathWithQuoteAndSemicolonOpensThatFile)
{
    const QString folder = dir.filePath(QStringLiteral("it's; odd"));
    // Inside the quoted path the apostrophe must not end the value, nor the semicolon the
    // attribute; either would cut the path short.
    const ConnectionTarget t =
        mapConnectionString(dictionaryConnectionString(folder, QStringLiteral("Dict.sqlite")), SqlServerDriver{});
    EXPECT_EQ(t.sqliteFile, QDir(folder).filePath(QStringLiteral("Dict.sqlite")));
}

TEST_F(LoginStrings, TestLoginOfALocalFolderNeedsTheFolder)
{
    // An empty result means the login succeeded; otherwise the text is the reason it failed. An
    // empty server name counts as a failure too.
    EXPECT_EQ(testServerLogin(dir.filePath(QStringLiteral("srv")), QStringLiteral("sa"), QString()), QString());
    EXPECT_NE(testServerLogin(dir.filePath(QStringLiteral("missing")), QStringLiteral("sa"), QString()), QString());
    EXPECT_NE(testServerLogin(QString(), QStringLiteral("sa"), QString()), QString());
    // A closed local port answers at once: the login fails and keeps nothing.
    EXPECT_NE(testServerLogin(QStringLiteral("127.0.0.1,9"), QStringLiteral("sa"), QStringLiteral("x")), QString());
    // The counter shows that the replacement answered, since a server called "anything" has no
    // folder here. The lambda holds a reference to this local, so it must be unset before the test
    // returns; the check in between is an EXPECT, which does not leave the function early.
    int calls = 0;
    setTestLoginFunction([&calls](const QString &, const QString &, const QString &) {
        ++calls;
        return QString();
    });
    EXPECT_EQ(testServerLogin(QStringLiteral("anything"), QString(), QString()), QString());
    setTestLoginFunction({});
    EXPECT_EQ(calls, 1);
}

TEST(LoginCauses, AServerNeverReachedIsToldApartFromARefusedLogin)
{
    // A cause can carry several messages in a row, and one refusal outweighs the rest: the first
    // case also says "Unable to connect", yet its "Login failed" proves that a server answered. An
    // empty or unknown cause counts as reached.
    const struct {
        const char *cause;
        bool unreachable;
    } cases[] = {
        // FreeTDS
        {"[FreeTDS][SQL Server]Login failed for user \"sa\" [FreeTDS][SQL Server]Unable to connect to data source",
         false},
        {"[FreeTDS][SQL Server]Unable to connect to data source [FreeTDS][SQL Server]Unknown host machine name.", true},
        {"[FreeTDS][SQL Server]Unable to connect: Adaptive Server is unavailable or does not exist", true},
        // Microsoft's drivers
        {"[Microsoft][ODBC SQL Server Driver][DBNETLIB]SQL Server does not exist or access denied.", true},
        {"[Microsoft][ODBC Driver 18 for SQL Server]Login timeout expired", true},
        {"[Microsoft][ODBC Driver 18 for SQL Server]TCP Provider: Error code 0x2749", true},
        {"[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Login failed for user 'sa'.", false},
        {"[Microsoft][ODBC Driver 17 for SQL Server]ODBC Driver 17 for SQL Server does not support connections to "
         "SQL Server 2000 or earlier versions. [Microsoft][ODBC Driver 17 for SQL Server]Client unable to establish "
         "connection",
         true},
        {"[Microsoft][ODBC Driver 18 for SQL Server]Encryption not supported on SQL Server. [Microsoft][ODBC Driver "
         "18 for SQL Server]Client unable to establish connection",
         true},
        // Both drivers tried: the old one's refusal decides.
        {"[Microsoft][ODBC Driver 18 for SQL Server]Client unable to establish connection（ODBC 驱动：ODBC Driver 18 "
         "for SQL Server）；[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user 'sa'.（ODBC 驱动：SQL "
         "Server）",
         false},
        {"[Microsoft][ODBC Driver 18 for SQL Server][SQL Server]Cannot open database \"x\" requested by the login.",
         false},
        // The program's own
        {"本机没有文件夹“/srv/x”（以文件夹为服务器时，它必须已经存在）。", true},
        {"", false},
        {"something else", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serverUnreachable(QString::fromUtf8(c.cause)), c.unreachable) << c.cause;
    // Only the beginning is fixed, with the server name as typed, port included; the advice after
    // it may change freely.
    EXPECT_TRUE(
        unreachableServerText(QStringLiteral("SRV,1433")).startsWith(QStringLiteral("无法连接到服务器“SRV,1433”")));
}

} // namespace

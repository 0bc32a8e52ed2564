/*
 * Checks the path of a connection string from its text to the target the program opens. The lower
 * steps come first: splitting into attributes, escaping single values and reading server names.
 * Then whole strings are mapped to an ODBC string or a SQLite file, with the driver description
 * passed in, so the expected text does not depend on what is installed. Tables of given and
 * expected values carry most tests, and the last one alone looks at the machine's real driver.
 * Messages and redacted strings are also checked for passwords.
 */
#include "db/ConnectionString.h"
#include "DbTestSupport.h"
#include "db/DbError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

namespace {

// The two FreeTDS descriptions differ in version, 1.3 against 1.4, which decides whether a closing
// brace in a value is accepted. The third is not FreeTDS and is named by its registered name, not
// by a library path.
const SqlServerDriver kOldTds{QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so"), true, 1, 3};
const SqlServerDriver kNewTds{QStringLiteral("/opt/freetds/lib/libtdsodbc.so"), true, 1, 4};
const SqlServerDriver kRegistered{QStringLiteral("SQL Server"), false, 0, 0};

// Joins the values as they are, without escaping, so a test can pass in text that holds separators
// of its own.
QString catalog(const QString &server, const QString &user, const QString &pwd, const QString &db = "UFSystem")
{
    return "Driver={SQL Server};Server=" + server + ";Uid=" + user + ";Pwd=" + pwd + ";Database=" + db;
}

QString account(const QString &server, const QString &db, const QString &user, const QString &pwd)
{
    return "Provider=SQLOLEDB;Server=" + server + ";Database=" + db + ";Uid=" + user + ";Pwd=" + pwd + ";";
}

TEST(ConnectionString, ParsesOdbcAndOleDbValues)
{
    // Inside braces a semicolon is plain text and a doubled closing brace stands for one, so
    // {x;y}};z} reads as x;y};z. Quoted values follow the same idea with a doubled quote. The
    // order of the attributes is part of the comparison.
    const struct {
        const char *text;
        ConnectionAttributes expected;
    } cases[] = {
        {"a=1;b=2", {{"a", "1"}, {"b", "2"}}},
        {" Driver = {SQL Server} ; Server=h ;", {{"Driver", "SQL Server"}, {"Server", "h"}}},
        {"Pwd={x;y}};z};Uid=u", {{"Pwd", "x;y};z"}, {"Uid", "u"}}},
        {"Data Source='C:\\a;b.mdb';P=''", {{"Data Source", "C:\\a;b.mdb"}, {"P", ""}}},
        {"Data Source=\"it\"\"s\";X=1", {{"Data Source", "it\"s"}, {"X", "1"}}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseConnectionString(QString::fromUtf8(c.text)), c.expected) << c.text;
    // Attribute names are looked up without regard to case.
    EXPECT_EQ(attribute(parseConnectionString("SERVER=x;uid=y"), "Uid"), "y");
}

TEST(ConnectionString, EscapesOdbcValues)
{
    // Braces are put around a value that holds a separator, a brace, or a space at either end.
    // Only the closing brace is doubled, so x} becomes {x}}}: two for the character and one to end
    // the value.
    const struct {
        const char *value, *escaped;
    } cases[] = {
        {"plain", "plain"},   {"", ""},
        {"a;b", "{a;b}"},     {"a=b", "{a=b}"},
        {"{x", "{{x}"},       {"x}", "{x}}}"},
        {" lead", "{ lead}"}, {"trail ", "{trail }"},
        {"用友", "用友"},     {"x;Database=master", "{x;Database=master}"},
    };
    for (const auto &c : cases) {
        const QString v = QString::fromUtf8(c.value);
        EXPECT_EQ(odbcEscape(v), QString::fromUtf8(c.escaped)) << c.value;
        // Escaped values read back unchanged.
        EXPECT_EQ(attribute(parseConnectionString("K=" + odbcEscape(v) + ";Z=1"), "K"), v) << c.value;
    }
}

TEST(ConnectionString, ReadsServerNamesAsSqlServerUsersTypeThem)
{
    // Port 0 means that none was given. When the part after the comma is not a number the whole
    // text stays the host, as in "host,notaport".
    const struct {
        const char *text, *host, *instance;
        int port;
    } cases[] = {
        {"db01", "db01", "", 0},
        {"db01,1433", "db01", "", 1433},
        {" db01 , 1500 ", "db01", "", 1500},
        {"db01\\SQL2008", "db01", "SQL2008", 0},
        {"db01\\SQL2008,1500", "db01", "SQL2008", 1500},
        {"(local)", "localhost", "", 0},
        {"(LOCAL)\\UFSQL", "localhost", "UFSQL", 0},
        {".", "localhost", "", 0},
        {".\\SQLEXPRESS", "localhost", "SQLEXPRESS", 0},
        {"tcp:10.0.0.5,1433", "10.0.0.5", "", 1433},
        {"host,notaport", "host,notaport", "", 0},
    };
    for (const auto &c : cases) {
        const ServerAddress a = parseServerName(QString::fromUtf8(c.text));
        EXPECT_EQ(a.host, QString::fromUtf8(c.host)) << c.text;
        EXPECT_EQ(a.instance, QString::fromUtf8(c.instance)) << c.text;
        EXPECT_EQ(a.port, c.port) << c.text;
    }
}

TEST(ConnectionString, MapsSqlServerStringsToFreeTds)
{
    const QString tds = "DRIVER={/usr/lib/x86_64-linux-gnu/odbc/libtdsodbc.so};";
    // These attributes follow every string mapped for a FreeTDS driver, after the ones taken from
    // the given string.
    const QString tail = "ClientCharset=UTF-8;TDS_Version=7.4;PacketSize=32767;";
    // In the case with user "sa;Pwd=1" and password "p", the joined text reads Uid=sa;Pwd=1;Pwd=p.
    // The user ends at the first semicolon, and the rest up to the closing part becomes the
    // password 1;Pwd=p, which goes out in braces as one value.
    const struct {
        QString given, odbc;
    } cases[] = {
        {catalog("db01", "sa", "pw"), tds + "Server=db01;UID=sa;PWD=pw;Database=UFSystem;" + tail},
        {catalog("db01,1433", "sa", "pw"), tds + "Server=db01;Port=1433;UID=sa;PWD=pw;Database=UFSystem;" + tail},
        {catalog("db01\\UF", "sa", "pw"), tds + "Server=db01\\UF;UID=sa;PWD=pw;Database=UFSystem;" + tail},
        {catalog("(local)", "sa", "", "master"), tds + "Server=localhost;UID=sa;PWD=;Database=master;" + tail},
        {catalog(".", "sa", "pw"), tds + "Server=localhost;UID=sa;PWD=pw;Database=UFSystem;" + tail},
        {account("db01", "ufdata_001_2024", "sa", "pw"),
         tds + "Server=db01;UID=sa;PWD=pw;Database=ufdata_001_2024;" + tail},
        {account("db01,1500", "uf_ndj_001", "用户", odbcEscape(" 密 码 ")),
         tds + "Server=db01;Port=1500;UID=用户;PWD={ 密 码 };Database=uf_ndj_001;" + tail},
        // A typed value that looks like more attributes stays one value.
        {catalog("db01", "sa", "x;Database=master"),
         tds + "Server=db01;UID=sa;PWD={x;Database=master};Database=UFSystem;" + tail},
        {catalog("db01", "sa", "x;Trusted_Connection=yes"),
         tds + "Server=db01;UID=sa;PWD={x;Trusted_Connection=yes};Database=UFSystem;" + tail},
        {account("db01", "ufdata_001_2024", "sa", "x;Database=master"),
         tds + "Server=db01;UID=sa;PWD={x;Database=master};Database=ufdata_001_2024;" + tail},
        {account("db01;Port=1", "d", "sa;Pwd=1", "p"),
         tds + "Server={db01;Port=1};UID=sa;PWD={1;Pwd=p};Database=d;" + tail},
        // The same values escaped by the caller read the same.
        {catalog(odbcEscape("db01"), odbcEscape("sa"), odbcEscape("x;Database=master")),
         tds + "Server=db01;UID=sa;PWD={x;Database=master};Database=UFSystem;" + tail},
        {account(odbcEscape("a;b=c"), "d", "u", odbcEscape("{p")),
         tds + "Server={a;b=c};UID=u;PWD={{p};Database=d;" + tail},
    };
    for (const auto &c : cases) {
        const ConnectionTarget t = mapConnectionString(c.given, kOldTds);
        EXPECT_EQ(t.backend, Backend::Odbc) << c.given.toStdString();
        EXPECT_EQ(t.odbcString, c.odbc) << c.given.toStdString();
        // Whatever the values, the driver sees each attribute once.
        const ConnectionAttributes a = parseConnectionString(t.odbcString);
        // Names are lowered first because UID and Uid would be the same attribute. If a value had
        // broken out into a second Database or PWD, removing duplicates would make the list
        // shorter than the parsed attributes.
        QStringList names;
        for (const auto &p : a)
            names << p.first.toLower();
        names.removeDuplicates();
        EXPECT_EQ(names.size(), a.size()) << t.odbcString.toStdString();
    }
}

TEST(ConnectionString, ClosingBraceRefusedForOldFreeTdsOnly)
{
    const QString given = catalog("db01", "sa", "pa}ss");
    try {
        mapConnectionString(given, kOldTds);
        FAIL() << "passed a '}' to FreeTDS 1.3";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("}"));
        EXPECT_TRUE(e.description().contains("FreeTDS"));
        // The message names the character and the driver but must not repeat the password.
        EXPECT_FALSE(e.description().contains("pa}ss"));
    }
    EXPECT_EQ(mapConnectionString(given, kNewTds).odbcString,
              "DRIVER={/opt/freetds/lib/libtdsodbc.so};Server=db01;UID=sa;PWD={pa}}ss};Database=UFSystem;"
              "ClientCharset=UTF-8;TDS_Version=7.4;PacketSize=32767;");
    // The doubled brace is passed on here too, and the attributes meant for FreeTDS are absent.
    EXPECT_EQ(mapConnectionString(given, kRegistered).odbcString,
              "DRIVER={SQL Server};Server=db01;UID=sa;PWD={pa}}ss};Database=UFSystem;");
}

TEST(ConnectionString, FolderServerMapsToSqliteFile)
{
    QTemporaryDir dir;
    // When the server is a folder, the database name plus ".sqlite" is the file looked for in it,
    // so this file has to exist before the string is mapped.
    nv::test::makeSqliteFile(dir.filePath("UFSystem.sqlite"), {"create table UA_Account (cAcc_Id text)"});
    const ConnectionTarget t = mapConnectionString(catalog(dir.path(), "sa", "pw"), kOldTds);
    EXPECT_EQ(t.backend, Backend::Sqlite);
    EXPECT_EQ(t.sqliteFile, dir.filePath("UFSystem.sqlite"));
    EXPECT_FALSE(t.accessFile);
    try {
        // The same folder holds no file for this database, so the mapping throws instead of
        // returning a target.
        mapConnectionString(account(dir.path(), "ufdata_001_2024", "sa", "secretpw"), kOldTds);
        FAIL();
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains("database does not exist"));
        EXPECT_FALSE(e.description().contains("secretpw"));
    }
}

TEST(ConnectionString, OtherStringsPassUnchanged)
{
    // The two cursor attributes are added only for PostgreSQL and only when the string sets
    // neither of them: UseDeclareFetch=0 or Fetch=100 alone is enough to leave it as given. A
    // missing final semicolon is added in each case.
    const struct {
        const char *given, *odbc;
    } cases[] = {
        // psqlODBC reads a selection through a cursor, unless the string says otherwise.
        {"Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=t;Uid=u;Pwd=;",
         "Driver={PostgreSQL Unicode};Server=127.0.0.1;Port=5432;Database=t;Uid=u;Pwd=;UseDeclareFetch=1;Fetch=2000;"},
        {"Driver={PostgreSQL Unicode};Server=h;UseDeclareFetch=0",
         "Driver={PostgreSQL Unicode};Server=h;UseDeclareFetch=0;"},
        {"Driver=psqlodbcw.so;Server=h;Fetch=100;", "Driver=psqlodbcw.so;Server=h;Fetch=100;"},
        {"DSN=local;UID=x", "DSN=local;UID=x;"},
    };
    for (const auto &c : cases) {
        const ConnectionTarget t = mapConnectionString(QString::fromUtf8(c.given), kOldTds);
        EXPECT_EQ(t.backend, Backend::Odbc);
        EXPECT_EQ(t.odbcString, QString::fromUtf8(c.odbc));
    }
    // An unknown provider, text without attributes and a Jet file that does not exist are all
    // refused with DbError.
    EXPECT_THROW(mapConnectionString("Provider=MSDAORA;Data Source=x", kOldTds), DbError);
    EXPECT_THROW(mapConnectionString("nonsense", kOldTds), DbError);
    EXPECT_THROW(mapConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='/no/such.mdb';", kOldTds), DbError);
    // The timeout is handed over as a number in the target.
    EXPECT_EQ(mapConnectionString("Provider=SQLOLEDB;Connect Timeout=5;Server=h;Database=master;Uid=u;Pwd=p;", kOldTds)
                  .loginTimeoutSeconds,
              5);
}

TEST(ConnectionString, RedactsEveryPassword)
{
    // The whole value is replaced, including a braced one with a semicolon and a doubled brace
    // inside. A brace that is never closed runs to the end of the string, so the Uid after it is
    // hidden as well, since it cannot be told from the password.
    const struct {
        const char *given, *shown;
    } cases[] = {
        {"Driver={SQL Server};Server=h;Uid=sa;Pwd=top;Database=D",
         "Driver={SQL Server};Server=h;Uid=sa;Pwd=***;Database=D"},
        {"Provider=SQLOLEDB;Server=h;Database=D;Uid=sa;Pwd={a;b}}c};",
         "Provider=SQLOLEDB;Server=h;Database=D;Uid=sa;Pwd=***;"},
        {"DRIVER={x};PASSWORD=p1;PWD=p2", "DRIVER={x};PASSWORD=***;PWD=***"},
        {"a=1;Jet OLEDB:Database Password='pw'", "a=1;Jet OLEDB:Database Password=***"},
        {"Server=h;Pwd={unterminated;Uid=x", "Server=h;Pwd=***"},
        {"Server=h", "Server=h"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(redactConnectionString(QString::fromUtf8(c.given)), QString::fromUtf8(c.shown)) << c.given;
}

TEST(ConnectionString, FindsAnInstalledSqlServerDriver)
{
    // The machine that runs the tests has FreeTDS's tdsodbc installed.
    const SqlServerDriver &d = findSqlServerDriver();
    ASSERT_FALSE(d.driver.isEmpty());
    // The version is checked only for FreeTDS, as another driver may report 0, like the registered
    // one above.
    if (d.freeTds) {
        EXPECT_GE(d.freeTdsMajor, 1);
    }
}

} // namespace

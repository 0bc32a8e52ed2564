// Values that reach the login's SQL and connection strings from the user or
// from the account list are data, never syntax: the year query of an
// account-set id finds that id's years only, and typed server, user,
// password and database names never add or change an attribute.
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "session/LoginLogic.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

using namespace nv;
using namespace nv::login;

namespace {

// Ids that would end the string literal, add a condition or statement, or start a comment if
// pasted in as they are. The order matters: the year test gives a row to every entry except the
// last.
const QStringList HostileIds = {
    QStringLiteral("0'1"),
    QStringLiteral("001' or '1'='1"),
    QStringLiteral("001'; delete from UA_Period; --"),
    QStringLiteral("001' --"),
    QStringLiteral("001'/*"),
    QStringLiteral("[001]"),
    QStringLiteral("001\""),
    QStringLiteral("'"),
    QStringLiteral("''"),
    QStringLiteral("x') union select 1999 --"),
};

// Runs the generated SQL on a real SQLite file, so a broken quote shows up as an error, as foreign
// years or as lost rows.
TEST(LoginInjection, YearQueryOfAHostileAccountIdFindsThatIdsYearsOnly)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A unique name keeps this connection apart from others in the process.
    const QString name = QUuid::createUuid().toString();
    {
        // The connection and its queries live in this inner block because Qt requires them to be
        // gone before removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dir.filePath(QStringLiteral("UFSystem.sqlite")));
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table UA_Period (cAcc_ID text, iYear int)")));
        // The id 001 is the one most hostile ids try to reach. Its 9999 row must be left out by
        // the query itself.
        ASSERT_TRUE(q.exec(QStringLiteral("insert into UA_Period values ('001', 2023), ('001', 2024), ('001', 9999)")));
        // Every hostile id but the last is an account set of its own with one year.
        int year = 2000;
        for (qsizetype i = 0; i + 1 < HostileIds.size(); ++i) {
            // Bound values store the id exactly, without depending on the quoting that is under
            // test.
            QSqlQuery ins(db);
            ASSERT_TRUE(ins.prepare(QStringLiteral("insert into UA_Period values (?, ?)")));
            ins.addBindValue(HostileIds[i]);
            // The year identifies the id: "0'1" at index 0 gets 2000 and "''" at index 8 gets
            // 2008.
            ins.addBindValue(year + int(i));
            ASSERT_TRUE(ins.exec());
        }
        // Uses EXPECT because gtest's ASSERT works only in functions that return void.
        auto count = [&] {
            QSqlQuery c(db);
            EXPECT_TRUE(c.exec(QStringLiteral("select count(*) from UA_Period")) && c.next());
            return c.value(0).toInt();
        };
        // Three rows for 001 and nine for the hostile ids make 12.
        const int rows = count();
        for (qsizetype i = 0; i < HostileIds.size(); ++i) {
            const QString &id = HostileIds[i];
            QSqlQuery y(db);
            ASSERT_TRUE(y.exec(yearQuery(id))) << id.toStdString() << ": " << y.lastError().text().toStdString();
            QList<int> years;
            while (y.next())
                years << y.value(0).toInt();
            // The id at index 1 must give 2001 alone; if its quote ended the literal, the added
            // condition would hold for every row. The last id has no row, so a 1999 in the result
            // could only come from its union.
            const QList<int> expected = i + 1 < HostileIds.size() ? QList<int>{year + int(i)} : QList<int>{};
            EXPECT_EQ(years, expected) << id.toStdString();
            // Counting after each query catches a statement that changed the table while still
            // returning the right years.
            EXPECT_EQ(count(), rows) << id.toStdString();
        }
        // The plain id still lists its own years, without 9999.
        QSqlQuery plain(db);
        ASSERT_TRUE(plain.exec(yearQuery(QStringLiteral("001"))));
        QList<int> years;
        while (plain.next())
            years << plain.value(0).toInt();
        EXPECT_EQ(years, (QList<int>{2023, 2024}));
        db.close();
    }
    // Comes after the block, once no object uses the connection any more.
    QSqlDatabase::removeDatabase(name);
}

TEST(LoginInjection, AccountIdIsReadFromItsEntryWhateverItHolds)
{
    for (const QString &id : HostileIds) {
        if (id.contains(u']'))
            continue; // an id cannot hold the bracket that ends it
        // The name holds a ']' too, so reading must stop at the first one: "[0'1]名称]x" gives 0'1.
        EXPECT_EQ(accountIdFromEntry(accountEntry(id, QStringLiteral("名称]x"))), id) << id.toStdString();
    }
}

// Values as a user might type them. The rows are filled by position, so the field order is part of
// the table.
struct Typed {
    const char *server, *user, *password, *database;
};

// Covers separators, braces, quotes, blanks and empty values. Unquoted, "x;Database=master" would
// name a second database. "{p}" already looks quoted and "a}}b" holds what is the escape for one
// brace, yet both must come back character for character.
const Typed HostileValues[] = {
    {"h", "sa", "x;Database=master", "UFSystem"},
    {"h", "sa;Pwd=1", "p", "d"},
    {"h;Port=1", "u", "p", "d"},
    {"h", "u", "}{;Server=evil;", "d"},
    {"h", "u={x}", "a}}b", "d;Trusted_Connection=yes"},
    {"h", "u", "'quoted'", "\"db\""},
    {"h", "u", "{p}", "d"},
    {"h", "u", " =; ", "d"},
    {"h\\SQL", "u", "p;DRIVER={evil}", "d"},
    {"h,1433", "u}", "p{", "d="},
    {"h", "", "", "d"},
};

/// The attributes the driver string of a SQL Server login must hold.
ConnectionAttributes driverAttributes(const Typed &t)
{
    // Builds the expected list from the raw values without going through mapConnectionString. The
    // order of the entries counts, because the lists are compared as a whole.
    const ServerAddress a = parseServerName(QString::fromUtf8(t.server));
    QString host = a.host;
    // An instance is named only when there is no port: "h\SQL" stays one server name, while
    // "h,1433" becomes host h and a Port entry of 1433.
    if (!a.instance.isEmpty() && a.port == 0)
        host += u'\\' + a.instance;
    ConnectionAttributes out = {{QStringLiteral("DRIVER"), QStringLiteral("FreeTDS")},
                                {QStringLiteral("Server"), host}};
    if (a.port > 0)
        out.append({QStringLiteral("Port"), QString::number(a.port)});
    out.append({QStringLiteral("UID"), QString::fromUtf8(t.user)});
    out.append({QStringLiteral("PWD"), QString::fromUtf8(t.password)});
    out.append({QStringLiteral("Database"), QString::fromUtf8(t.database)});
    out.append({QStringLiteral("ClientCharset"), QStringLiteral("UTF-8")});
    out.append({QStringLiteral("TDS_Version"), QStringLiteral("7.4")});
    out.append({QStringLiteral("PacketSize"), QStringLiteral("32767")});
    return out;
}

TEST(LoginInjection, TypedValuesNeverAddAttributesToTheDriverString)
{
    // A fixed description, so the test needs no installed driver. Version 1.4 matters because
    // earlier FreeTDS versions cannot take a closing brace in a password, and several rows hold
    // one.
    const SqlServerDriver tds{QStringLiteral("FreeTDS"), true, 1, 4};
    for (const Typed &t : HostileValues) {
        const QString server = QString::fromUtf8(t.server), user = QString::fromUtf8(t.user),
                      password = QString::fromUtf8(t.password), database = QString::fromUtf8(t.database);
        // The two builders take their arguments in different orders: the database comes last in
        // one and second in the other.
        for (const QString &s : {catalogConnectionString(server, user, password, database),
                                 accountConnectionString(server, database, user, password)}) {
            // The login's string itself reads back as its four values.
            const ConnectionAttributes own = parseConnectionString(s);
            // The four values and one further attribute. A value that broke out of its quoting
            // would change this number.
            EXPECT_EQ(own.size(), 5) << s.toStdString();
            EXPECT_EQ(attribute(own, QStringLiteral("Server")), server) << s.toStdString();
            EXPECT_EQ(attribute(own, QStringLiteral("Uid")), user) << s.toStdString();
            EXPECT_EQ(attribute(own, QStringLiteral("Pwd")), password) << s.toStdString();
            EXPECT_EQ(attribute(own, QStringLiteral("Database")), database) << s.toStdString();
            // And the driver gets exactly its own attributes with those values.
            const ConnectionTarget target = mapConnectionString(s, tds);
            // The ODBC string is compared only once the target is known to be an ODBC one.
            ASSERT_EQ(target.backend, Backend::Odbc) << s.toStdString();
            // Comparing the parsed lists checks number, order and values together, so an extra or
            // altered attribute cannot pass.
            EXPECT_EQ(parseConnectionString(target.odbcString), driverAttributes(t)) << target.odbcString.toStdString();
        }
    }
}

TEST(LoginInjection, TypedValuesCannotPointAFolderServerAtAnotherDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both files exist, so a login steered to master would find a real target and show up as a
    // wrong path, not as a missing file.
    for (const char *f : {"UFSystem.sqlite", "master.sqlite"}) {
        QFile file(dir.filePath(QLatin1String(f)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The length is given because the header ends in a zero byte that a plain C string would
        // lose. 16 and 84 bytes make the 100 bytes of a SQLite file header.
        file.write(QByteArray("SQLite format 3\0", 16) + QByteArray(84, '\0'));
    }
    const QString expected = QDir(dir.path()).filePath(QStringLiteral("UFSystem.sqlite"));
    // Only user and password are taken from the table here; the server stays the folder and the
    // database stays UFSystem.
    for (const Typed &t : HostileValues) {
        const QString user = QString::fromUtf8(t.user), password = QString::fromUtf8(t.password);
        for (const QString &s : {catalogConnectionString(dir.path(), user, password, QStringLiteral("UFSystem")),
                                 accountConnectionString(dir.path(), QStringLiteral("UFSystem"), user, password)}) {
            // An empty driver description is enough, since a folder server maps to SQLite.
            const ConnectionTarget target = mapConnectionString(s, SqlServerDriver{});
            EXPECT_EQ(target.backend, Backend::Sqlite) << s.toStdString();
            EXPECT_EQ(target.sqliteFile, expected) << s.toStdString();
        }
    }
    // A database name that climbs out of the server folder is refused.
    for (const QString &db : {QStringLiteral("../UFSystem"), QStringLiteral("sub/UFSystem"), QStringLiteral("..\\x")})
        EXPECT_THROW(
            mapConnectionString(catalogConnectionString(dir.path(), QStringLiteral("sa"), {}, db), SqlServerDriver{}),
            DbError)
            << db.toStdString();
}

} // namespace

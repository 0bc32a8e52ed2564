/*
 * Builds the query and connection texts of the login, converts account-set entries to and from the
 * form "[id]name", and runs the test login. The text functions depend on their arguments alone and
 * can be called in any order. The one piece of shared state is the replaceable test login, which
 * setTestLoginFunction sets and testServerLogin consults at each call.
 */
#include "session/LoginLogic.h"

#include "db/ConnectionString.h"
#include "db/TestLogin.h"

namespace nv::login {

namespace {

// A local static is created at first use, so it is ready even if called while other globals are
// still being set up.
TestLoginFunction &testLoginOverride()
{
    static TestLoginFunction f;
    return f;
}

QString doubledQuotes(QString s) { return s.replace(u'\'', QStringLiteral("''")); }

} // namespace

std::optional<QString> accountIdFromEntry(const QString &entry)
{
    // For "[001]Demo" the bracket is at 4, and mid(1, 3) gives 001. The first character is dropped
    // whatever it is, so "001]" gives 01.
    const qsizetype close = entry.indexOf(u']');
    if (entry.isEmpty() || close < 0)
        return std::nullopt;
    // Without this case mid would get the length -1, which means the whole rest: "]Demo" would
    // yield Demo as the id.
    if (close == 0)  // "]..." : nothing between the first character and the bracket
        return QString();
    return entry.mid(1, close - 1);
}

QString accountEntry(const QString &id, const QString &name) { return u'[' + id + u']' + name; }

QString yearQuery(const QString &accountId)
{
    // The id stands inside a quoted SQL literal, so a quote in it is doubled: A'1 becomes A''1 and
    // does not end the literal.
    return QStringLiteral("Select DISTINCT iYear From UA_Period Where cAcc_ID='") + doubledQuotes(accountId)
           + QStringLiteral("' and iYear<>'9999' Order by iYear");
}

QString catalogConnectionString(const QString &server, const QString &user, const QString &password,
                                const QString &catalogDb)
{
    return QStringLiteral("Driver={SQL Server};Server=") + odbcEscape(server) + QStringLiteral(";Uid=")
           + odbcEscape(user) + QStringLiteral(";Pwd=") + odbcEscape(password) + QStringLiteral(";Database=")
           + odbcEscape(catalogDb);
}

QString dictionaryConnectionString(const QString &appFolder, const QString &mdbFile)
{
    // The quoted Data Source is read up to the closing "';" written here, so
    // a quote inside the path needs no escape and cannot end the value early.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='") + appFolder + u'/' + mdbFile
           + QStringLiteral("';Persist Security Info=False;Jet OLEDB:DataBase Password=''");
}

QString accountConnectionString(const QString &server, const QString &database, const QString &user,
                                const QString &password)
{
    return QStringLiteral("Provider=SQLOLEDB;Server=") + odbcEscape(server) + QStringLiteral(";Database=")
           + odbcEscape(database) + QStringLiteral(";Uid=") + odbcEscape(user) + QStringLiteral(";Pwd=")
           + odbcEscape(password) + u';';
}

QString testServerLogin(const QString &server, const QString &user, const QString &password)
{
    // An empty std::function counts as false, which is how setting an empty one brings back the
    // real test.
    if (const TestLoginFunction &f = testLoginOverride())
        return f(server, user, password);
    return testDatabaseLogin(server, user, password, TestLoginTimeoutSeconds);
}

void setTestLoginFunction(TestLoginFunction f) { testLoginOverride() = std::move(f); }

} // namespace nv::login

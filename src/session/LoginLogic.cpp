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

QString doubledQuotes(QString s)
{
    return s.replace(u'\'', QStringLiteral("''"));
}

} // namespace

std::optional<QString> accountIdFromEntry(const QString &entry)
{
    const qsizetype close = entry.indexOf(u']');
    if (entry.isEmpty() || close < 0)
        return std::nullopt;
    if (close == 0) // "]..." : nothing between the first character and the bracket
        return QString();
    return entry.mid(1, close - 1);
}

QString accountEntry(const QString &id, const QString &name)
{
    return u'[' + id + u']' + name;
}

QString yearQuery(const QString &accountId)
{
    return QStringLiteral("Select DISTINCT iYear From UA_Period Where cAcc_ID='") + doubledQuotes(accountId) +
           QStringLiteral("' and iYear<>'9999' Order by iYear");
}

QString catalogConnectionString(const QString &server, const QString &user, const QString &password,
                                const QString &catalogDb)
{
    return QStringLiteral("Driver={SQL Server};Server=") + odbcEscape(server) + QStringLiteral(";Uid=") +
           odbcEscape(user) + QStringLiteral(";Pwd=") + odbcEscape(password) + QStringLiteral(";Database=") +
           odbcEscape(catalogDb);
}

QString dictionaryConnectionString(const QString &appFolder, const QString &mdbFile)
{
    // The quoted Data Source is read up to the closing "';" written here, so
    // a quote inside the path needs no escape and cannot end the value early.
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source='") + appFolder + u'/' + mdbFile +
           QStringLiteral("';Persist Security Info=False;Jet OLEDB:DataBase Password=''");
}

QString accountConnectionString(const QString &server, const QString &database, const QString &user,
                                const QString &password)
{
    return QStringLiteral("Provider=SQLOLEDB;Server=") + odbcEscape(server) + QStringLiteral(";Database=") +
           odbcEscape(database) + QStringLiteral(";Uid=") + odbcEscape(user) + QStringLiteral(";Pwd=") +
           odbcEscape(password) + u';';
}

QString testServerLogin(const QString &server, const QString &user, const QString &password)
{
    // An empty std::function counts as false, which is how setting an empty one brings back the
    // real test.
    if (const TestLoginFunction &f = testLoginOverride())
        return f(server, user, password);
    return testDatabaseLogin(server, user, password, TestLoginTimeoutSeconds);
}

bool serverUnreachable(const QString &cause)
{
    // The words the SQL Server drivers (FreeTDS, Microsoft's) and the
    // system's resolver use; a refused login is told apart first, since
    // FreeTDS adds "Unable to connect to data source" to it as well.
    static const char *const refused[] = {"login failed", "password", "cannot open database",
                                          "not associated with a trusted"};
    static const char *const unreachable[] = {
        "unknown host", "unable to connect", "unavailable or does not exist", "does not exist or access denied",
        "connection refused", "timeout expired", "timed out", "could not resolve", "name or service not known",
        "no route to host", "network-related", "network is unreachable", "tcp provider", "dbnetlib",
        "server was not found", "communication link failure", "server is not found or not accessible",
        // Microsoft's newer drivers at a server they do not take
        // (SQL Server 2000, old TLS only)
        "client unable to establish connection", "does not support connections to sql server", "ssl provider"};
    for (const char *w : refused)
        if (cause.contains(QLatin1String(w), Qt::CaseInsensitive))
            return false;
    if (cause.contains(QStringLiteral("本机没有文件夹")))
        return true;
    for (const char *w : unreachable)
        if (cause.contains(QLatin1String(w), Qt::CaseInsensitive))
            return true;
    return false;
}

QString unreachableServerText(const QString &server)
{
    return QStringLiteral("无法连接到服务器“%1”，请检查服务器名称是否正确、服务器是否已经启动、网络是否通畅。")
        .arg(server);
}

void setTestLoginFunction(TestLoginFunction f)
{
    testLoginOverride() = std::move(f);
}

} // namespace nv::login

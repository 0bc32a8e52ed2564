#include "db/TestLogin.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/DbJob.h"
#include "db/LoginAttempt.h"
#include "db/OdbcDrivers.h"

#include <QStringList>

namespace nv {

QString testDatabaseLogin(const QString &server, const QString &user, const QString &password, int timeoutSeconds)
{
    if (!embeddedServerFolder(server).isEmpty())
        return {};
    // No SQL Server name holds a slash: the name of a local folder that is not there.
    if (server.contains(u'/'))
        return QStringLiteral("本机没有文件夹“%1”（以文件夹为服务器时，它必须已经存在）。").arg(server);
    // On master, which every login may enter: SQL Server refuses a login
    // whose own default database is gone unless it names another one.
    // Built here rather than by appending, so the values are escaped.
    const QString login = QStringLiteral("Provider=SQLOLEDB;Server=") + odbcEscape(server) +
                          QStringLiteral(";Database=master;Uid=") + odbcEscape(user) + QStringLiteral(";Pwd=") +
                          odbcEscape(password) + u';';
    // The machine's newest driver first; on Windows, when it did not reach
    // the server, once more with the old one that still reaches SQL Server
    // 2000 (nextSqlServerDriver). The one that logged in serves the
    // program's connections from now on.
    SqlServerDriver driver = machineSqlServerDriver();
    QStringList causes;
    // On a thread of its own, as every database call: the windows stay alive
    // while the driver waits for the server (up to the login time limit).
    DbWorker worker;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ConnectionTarget target;
        try {
            target = mapConnectionString(login, driver);
        } catch (const DbError &e) {
            causes << e.description();
            break;
        }
        OdbcLoginResult result;
        auto job = std::make_shared<DbJob>([&] { result = attemptOdbcLogin(target.odbcString, timeoutSeconds); },
                                           JobKind::Read, QStringLiteral("正在连接服务器……"), worker.cancelPoint());
        worker.post(job);
        waitForJob(*job);
        if (result.ok) {
            useSqlServerDriver(driver);
            return {};
        }
        // Which of the machine's drivers refused, for whoever looks into it.
        causes << result.text.trimmed() + QStringLiteral("（ODBC 驱动：%1）").arg(driver.driver);
        driver = ThisOdbcSystem == OdbcSystem::Windows
                     ? nextSqlServerDriver(installedOdbcDrivers(), driver, result.sqlState, result.nativeError,
                                           ThisOdbcSystem)
                     : SqlServerDriver{};
        if (driver.driver.isEmpty())
            break;
    }
    return redactPassword(causes.join(QStringLiteral("；")), password);
}

} // namespace nv

#include "db/TestLogin.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/DbJob.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <atomic>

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
    ConnectionTarget target;
    try {
        target = mapConnectionString(QStringLiteral("Provider=SQLOLEDB;Server=") + odbcEscape(server)
                                     + QStringLiteral(";Database=master;Uid=") + odbcEscape(user)
                                     + QStringLiteral(";Pwd=") + odbcEscape(password) + u';');
    } catch (const DbError &e) {
        return redactPassword(e.description(), password);
    }
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("nv-test-login-%1").arg(++counter);
    QString error;
    // On a thread of its own, as every database call: the windows stay alive
    // while the driver waits for the server (up to the login time limit).
    DbWorker worker;
    auto job = std::make_shared<DbJob>(
        [&] {
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
                db.setDatabaseName(target.odbcString);
                db.setConnectOptions(QStringLiteral("SQL_ATTR_ODBC_VERSION=SQL_OV_ODBC3;SQL_ATTR_LOGIN_TIMEOUT=%1")
                                         .arg(timeoutSeconds > 0 ? timeoutSeconds : 5));
                if (!db.open())
                    error = dbErrorFrom(db.lastError()).description();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        },
        JobKind::Read, QStringLiteral("正在连接服务器……"), worker.cancelPoint());
    worker.post(job);
    waitForJob(*job);
    // Which of the machine's drivers refused, for whoever looks into it.
    if (!error.isEmpty())
        error = error.trimmed() + QStringLiteral("（ODBC 驱动：%1）").arg(findSqlServerDriver().driver);
    return redactPassword(error, password);
}

} // namespace nv

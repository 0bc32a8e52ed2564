#include "db/LoginAttempt.h"

#include "db/DbError.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <atomic>

namespace nv {

OdbcLoginResult attemptOdbcLogin(const QString &odbcString, int timeoutSeconds)
{
    static std::atomic<int> counter{0};
    const QString name = QStringLiteral("nv-test-login-%1").arg(++counter);
    OdbcLoginResult result;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(odbcString);
        db.setConnectOptions(QStringLiteral("SQL_ATTR_ODBC_VERSION=SQL_OV_ODBC3;SQL_ATTR_LOGIN_TIMEOUT=%1")
                                 .arg(timeoutSeconds > 0 ? timeoutSeconds : 5));
        result.ok = db.open();
        if (!result.ok) {
            result.text = dbErrorFrom(db.lastError()).description();
            result.nativeError = db.lastError().nativeErrorCode().toInt();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return result;
}

} // namespace nv

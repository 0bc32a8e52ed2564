#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace nv::login {

/// The account-set id of an entry "[id]name": the characters after the
/// first one up to, not including, the first "]". Nothing when the entry is
/// empty or has no "]".
std::optional<QString> accountIdFromEntry(const QString &entry);

/// The entry shown in the account-set list for one row of the account list.
QString accountEntry(const QString &id, const QString &name);

/// The year query of an account set, the id's single quotes doubled.
QString yearQuery(const QString &accountId);

/// The three connection strings of the login. Values that go into ODBC
/// attributes are escaped, so a password with ';' cannot add an attribute.
QString catalogConnectionString(const QString &server, const QString &user, const QString &password,
                                const QString &catalogDb);
QString dictionaryConnectionString(const QString &appFolder, const QString &mdbFile);
QString accountConnectionString(const QString &server, const QString &database, const QString &user,
                                const QString &password);

/// How long the test login waits for a server.
constexpr int TestLoginTimeoutSeconds = 5;

/// Tests a server login with name and password and keeps no connection
/// (testDatabaseLogin): a local-folder server succeeds when the folder
/// exists; any other server is tried with a short login timeout. Returns
/// empty text on success, else the cause the driver gave (never the password).
QString testServerLogin(const QString &server, const QString &user, const QString &password);

/// Whether the cause of a failed test login says that the server was never
/// reached (a host that does not resolve, nothing listening, no answer, a
/// local server folder that is not there) rather than that the server
/// refused the login. A cause naming a refused login never counts.
bool serverUnreachable(const QString &cause);

/// The message of a server that cannot be reached, naming the server as typed.
QString unreachableServerText(const QString &server);

/// Replaces the test login (tests); an empty function restores the default.
using TestLoginFunction = std::function<QString(const QString &server, const QString &user, const QString &password)>;
void setTestLoginFunction(TestLoginFunction f);

} // namespace nv::login

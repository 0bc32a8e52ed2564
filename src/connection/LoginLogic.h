#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace nv::login {

/// The account-set id of an entry "[id]name": the characters after the
/// first one up to, not including, the first "]". Nothing when the entry is
/// empty or has no "]".
std::optional<QString> AccountIdFromEntry(const QString &entry);

/// The entry shown in the account-set list for one row of the account list.
QString AccountEntry(const QString &id, const QString &name);

/// The year query of an account set, the id's single quotes doubled.
QString YearQuery(const QString &accountId);

/// The three connection strings of the login. Values that go into ODBC
/// attributes are escaped, so a password with ';' cannot add an attribute.
QString CatalogConnectionString(const QString &server, const QString &user, const QString &password,
                                const QString &catalogDb);
QString DictionaryConnectionString(const QString &appFolder, const QString &mdbFile);
QString AccountConnectionString(const QString &server, const QString &database, const QString &user,
                                const QString &password);

/// The string of the test login: a login to the server's "master" with a
/// short login timeout.
QString TestLoginConnectionString(const QString &server, const QString &user, const QString &password);
constexpr int TestLoginTimeoutSeconds = 5;

/// True when the server name names a local folder (the embedded server).
bool IsLocalFolderServer(const QString &server);

/// Tests a server login with name and password and keeps no connection:
/// for a local-folder server it succeeds when the folder exists, otherwise
/// it opens and closes a connection to the server's master database.
bool TestServerLogin(const QString &server, const QString &user, const QString &password);

/// Replaces the test login (tests); an empty function restores the default.
using TestLoginFunction = std::function<bool(const QString &server, const QString &user, const QString &password)>;
void setTestLoginFunction(TestLoginFunction f);

} // namespace nv::login

#pragma once

#include "db/Connection.h"
#include "db/OdbcDrivers.h"

#include <QList>
#include <QPair>
#include <QString>

namespace nv {

/// Attributes of a connection string, in order, names as written.
using ConnectionAttributes = QList<QPair<QString, QString>>;

/// Splits "a=b;c={d;e};..." into attributes (ODBC rules: braces, doubled '}';
/// OLE DB rules: single or double quotes). Names keep their spelling.
ConnectionAttributes parseConnectionString(const QString &s);
/// Value of an attribute by name, compared without regard to case.
QString attribute(const ConnectionAttributes &a, const QString &name);

/// Escapes a value for an ODBC connection string: a value with ';', '{',
/// '}', '=', surrounding blanks, or a leading single or double quote (which
/// would be read as an OLE DB quoted value) is wrapped in braces with '}' doubled.
QString odbcEscape(const QString &value);

/// A server name as SQL Server users type it: host, host,port,
/// host\instance, (local) and "." (this machine).
struct ServerAddress {
    QString host;
    QString instance;
    int port = 0; // 0: not given
};
ServerAddress parseServerName(const QString &server);

/// The folder of the embedded server a server name names: an existing local
/// folder (backslashes read as slashes), never "." or "..", which name this
/// machine. Empty when the name is not such a folder.
QString embeddedServerFolder(const QString &server);

/// What one of the program's connection strings opens.
struct ConnectionTarget {
    Backend backend = Backend::None;
    QString sqliteFile;      // Sqlite: the database file
    bool accessFile = false; // Sqlite: sqliteFile is an Access database to import read-only
    QString odbcString;      // Odbc: the complete string for the driver manager (holds the password)
    int loginTimeoutSeconds = 15;
};

/// Maps "Driver={SQL Server};...", "Provider=SQLOLEDB;..." and
/// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='F';..." (and any other
/// ODBC string, passed on as it stands) to a backend.
/// \throws DbError for a string that names nothing usable
ConnectionTarget mapConnectionString(const QString &connectionString);
/// The same with a given SQL Server driver (tests).
ConnectionTarget mapConnectionString(const QString &connectionString, const SqlServerDriver &driver);

/// Text of a connection string safe to show: every password value replaced.
QString redactConnectionString(const QString &connectionString);
/// A driver's message safe to show: password values of any connection string
/// in it replaced, and the given password itself wherever it appears (when it
/// has 4 characters or more; a shorter one would hide ordinary words).
QString redactPassword(const QString &message, const QString &password);

} // namespace nv

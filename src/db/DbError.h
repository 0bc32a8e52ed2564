#pragma once

#include <QString>
#include <stdexcept>

class QSqlError;

namespace nv {

/// The one error type of the database-access layer: carries the driver's
/// description text (and the ODBC SQLSTATE where the driver gives one).
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &description, const QString &sqlState = {})
        : std::runtime_error(description.toStdString()), m_description(description), m_sqlState(sqlState)
    {
    }

    const QString &description() const { return m_description; }
    const QString &sqlState() const { return m_sqlState; }
    /// The line of its batch the server says the failing statement stands
    /// on (SQL Server's diagnostic record); 0 when the driver gives none.
    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }

private:
    QString m_description;
    QString m_sqlState;
    int m_line = 0;
};

/// The error of a failed Qt SQL call: the driver's own text (the database's
/// diagnostic where there is one) and, for ODBC, the SQLSTATE.
DbError dbErrorFrom(const QSqlError &error);

} // namespace nv

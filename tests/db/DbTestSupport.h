#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace nv::test {

/// Creates the SQLite file path and runs the statements on it.
inline void makeSqliteFile(const QString &path, const QStringList &statements)
{
    static int n = 0;
    const QString name = QStringLiteral("db-test-setup-%1").arg(++n);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        for (const QString &s : statements) {
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(s)) << s.toStdString() << ": " << q.lastError().text().toStdString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

/// The account-set string of the login for the embedded server folder.
inline QString embeddedString(const QString &folder, const QString &database)
{
    return QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=%2;Uid=sa;Pwd=secret;").arg(folder, database);
}

} // namespace nv::test

/*
 * Builds a real SQLite file under an awkward name, then maps Jet provider strings that name it and
 * expects the SQLite back end with exactly that path.
 */
#include "db/ConnectionString.h"
#include "db/DbError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace nv;

// The dictionary string names its file in quotes, with or without the
// attributes that usually follow it.
TEST(ConnectionStringJet, DataSourceIsTheQuotedPathWithOrWithoutFurtherAttributes)
{
    QTemporaryDir dir;
    // The apostrophe and the semicolon both lie inside the single-quoted value, and neither may
    // end it.
    const QString file = dir.filePath("it's; odd.sqlite");
    {
        // The inner scope destroys the handle before removeDatabase, which needs the connection to
        // be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "jetmap");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec("create table t (a)");
    }
    QSqlDatabase::removeDatabase("jetmap");
    const QString forms[] = {
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + file + "'",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + file + "';",
        "Provider=Microsoft.Jet.OLEDB.4.0;Data Source='" + file +
            "';Persist Security Info=False;Jet OLEDB:DataBase Password=''",
    };
    for (const QString &s : forms) {
        const ConnectionTarget t = mapConnectionString(s);
        EXPECT_EQ(t.backend, Backend::Sqlite) << s.toStdString();
        EXPECT_EQ(t.sqliteFile, file) << s.toStdString();
    }
}

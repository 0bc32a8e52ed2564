#pragma once

// An edit grid over a table of its own on SQLite (a file) or on the
// PostgreSQL test server (through psqlODBC), for the tests of what a write
// through the grid does to the table.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "support/EditGridSupport.h"
#include "support/TestEnv.h"
#include "support/TestSeam.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace nv::test {

enum class Server { Sqlite, Postgres };

inline std::string serverName(const ::testing::TestParamInfo<Server> &info)
{
    return info.param == Server::Sqlite ? "Sqlite" : "Postgres";
}

class EditGridOnServer : public ::testing::TestWithParam<Server> {
protected:
    bool pg() const { return GetParam() == Server::Postgres; }

    void SetUp() override
    {
        if (pg()) {
            if (postgresOdbcString().isEmpty())
                GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
            conn.open(postgresOdbcString());
            // Tests run in parallel on one database: each gets its own tables.
            const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
            // (short: PostgreSQL cuts names at 63 bytes)
            const QString name =
                QString::fromLatin1(info->test_suite_name()) + u'.' + QString::fromLatin1(info->name());
            suffix = QStringLiteral("_%1_%2").arg(qHash(name), 0, 16).arg(QCoreApplication::applicationPid());
        } else {
            ASSERT_TRUE(dir.isValid());
            makeSqliteFile(dir.filePath("w.sqlite"), {});
            conn.open(embeddedString(dir.path(), "w"));
        }
        grid.resize(700, 400);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    void TearDown() override
    {
        grid.setDataSource(nullptr);
        rs.reset();
        if (!pg() || conn.state() != 1)
            return;
        for (const QString &t : made) {
            try {
                conn.execute("drop table if exists " + t);
            } catch (const DbError &) {
            }
        }
    }

    /// The name of a table of this test (on the shared server: with the test's own suffix).
    QString table(const QString &base) const { return base + suffix; }

    /// Creates the table from the column list for this server and fills it.
    QString makeTable(const QString &base, const QString &sqliteColumns, const QString &pgColumns,
                      const QStringList &rows)
    {
        const QString t = table(base);
        conn.execute("create table " + t + " (" + (pg() ? pgColumns : sqliteColumns) + ")");
        made << t;
        for (const QString &r : rows)
            conn.execute("insert into " + t + " values " + r);
        return t;
    }

    /// Binds the grid to the query's rows, as the table view does.
    void bind(const QString &sql)
    {
        grid.setDataSource(nullptr);
        rs = std::make_shared<ResultSet>();
        rs->open(sql, &conn, ResultMode::Editable);
        ASSERT_TRUE(rs->isUpdatable()) << rs->notUpdatableReason().toStdString();
        grid.setDataSource(rs);
    }

    /// Every row of the table in the order given, each cell as the server
    /// holds it (type and exact bytes on SQLite, a quoted literal on the
    /// server), read past the program's own reader.
    QStringList dump(const QString &t, const QStringList &columns, const QString &orderBy)
    {
        QStringList cells;
        for (const QString &c : columns)
            cells << (pg() ? QStringLiteral("quote_nullable(%1::text)").arg(c)
                           : QStringLiteral("typeof(%1) || ':' || hex(%1)").arg(c));
        const QString sql = "select " + cells.join(" || '|' || ") + " from " + t + " order by " + orderBy;
        QStringList rows;
        conn.call([&] {
            QSqlQuery q(conn.database());
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            while (q.next())
                rows << q.value(0).toString();
        });
        return rows;
    }

    /// A cell's text in the table, "<null>" for Null.
    std::string stored(const QString &sql)
    {
        std::string out = "<no row>";
        conn.call([&] {
            QSqlQuery q(conn.database());
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
            if (q.next())
                out = q.value(0).isNull() ? "<null>" : q.value(0).toString().toStdString();
        });
        return out;
    }

    QModelIndex at(int row, int col) { return grid.gridModel().index(row, col); }

    /// Types into the cell, or makes it Null (Ctrl+0) for a null text.
    void enter(int row, int col, const char *typed)
    {
        if (!typed) {
            grid.setCurrentIndex(at(row, col));
            grid.setFocus();
            QTest::keyClick(&grid, Qt::Key_0, Qt::ControlModifier);
            return;
        }
        ASSERT_TRUE(typeIntoCell(grid, row, col, QString::fromUtf8(typed)));
    }

    /// Leaves the row with the edits, as the user does: the grid writes it.
    void leaveRow(int row)
    {
        const int other = row + 1 < grid.gridModel().rowCount() ? row + 1 : 0;
        grid.setCurrentIndex(at(other == row ? row : other, 0));
        if (other == row)
            grid.submitPending();
    }

    QTemporaryDir dir;
    Connection conn;
    QString suffix;
    QStringList made;
    std::shared_ptr<ResultSet> rs;
    TestSeam seam;
    EditGrid grid;
};

} // namespace nv::test

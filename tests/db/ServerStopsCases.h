#pragma once

// The server itself stops in the middle of a large load and before a write,
// and stays away for a while, the same on every back end: the rows read
// until then are kept and said to be partial, a read and a write fail while
// it is away (the edit is kept), and once it runs again the next load and
// the user's next try of the write work on the same connection.
//
// Each back end instantiates the case once in its own test program
// (INSTANTIATE_TYPED_TEST_SUITE_P(Backend, ServerStops, Fixture)), with a
// fixture whose SetUp starts a server of the test's own and provides:
//   Connection conn;        open on it, rows fetched in blocks, with table
//                           big: id 1 to bigRows (primary key) and a text txt
//   static constexpr int bigRows;
//   bool stopServer();      stops it at once, as a crash or a pulled cable would
//   bool startServer();

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "support/AtRows.h"

#include <QString>
#include <gtest/gtest.h>
#include <iostream>
#include <memory>

namespace nv::test {

template <class Backend> class ServerStops : public Backend {
};

TYPED_TEST_SUITE_P(ServerStops);

TYPED_TEST_P(ServerStops, DuringALoadAndBeforeAWriteAndComesBack)
{
    constexpr int rows = TestFixture::bigRows;
    Connection &conn = this->conn;
    auto edited = std::make_shared<ResultSet>();
    edited->open("select * from big where id <= 3 order by id", &conn, ResultMode::Editable);
    ASSERT_TRUE(edited->isUpdatable()) << edited->notUpdatableReason().toStdString();

    bool stopped = false;
    AtRows progress(3000, [&] { stopped = this->stopServer(); });
    ResultSet rs;
    rs.setProgress(&progress);
    // The rows read before the server went are kept, said to be only part of the table.
    ASSERT_NO_THROW(rs.open("select * from big where 1=1 order by id", &conn, ResultMode::Editable));
    std::cout << "  server stopped mid-load after " << rs.recordCount() << " rows: " << rs.partialReason().toStdString()
              << "\n";
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(rs.isPartial());
    EXPECT_FALSE(rs.partialReason().isEmpty());
    EXPECT_GE(rs.recordCount(), 3000);
    EXPECT_LT(rs.recordCount(), rows);
    EXPECT_EQ(rs.textAt(2999, 0), "3000");
    EXPECT_TRUE(conn.isDropped());
    rs.setProgress(nullptr);

    // Away: the reopen before the next read fails with its message; so does the write.
    try {
        rs.open("select count(*) from big", &conn);
        ADD_FAILURE() << "read while the server is away";
    } catch (const DbError &e) {
        std::cout << "  read while away: " << e.description().toStdString() << "\n";
        EXPECT_FALSE(e.description().isEmpty());
    }
    edited->setValue(1, QStringLiteral("改过"));
    EXPECT_THROW(edited->update(), DbError);
    EXPECT_TRUE(edited->hasPendingChanges());
    EXPECT_EQ(edited->value(1).toString(), QStringLiteral("改过"));

    // Back: the next load opens the connection again, no new login.
    ASSERT_TRUE(this->startServer());
    rs.open("select count(*) from big", &conn);
    EXPECT_EQ(rs.textAt(0, 0), QString::number(rows));
    ResultSet row;
    row.open("select txt from big where id = 1", &conn);
    EXPECT_NE(row.textAt(0, 0), QStringLiteral("改过")); // nothing half written
    edited->update();                                    // the user's next try
    EXPECT_FALSE(edited->hasPendingChanges());
    row.open("select txt from big where id = 1", &conn);
    EXPECT_EQ(row.textAt(0, 0), QStringLiteral("改过"));
    row.open("select count(*) from big where txt = (select txt from big where id = 1)", &conn);
    EXPECT_EQ(row.textAt(0, 0), "1"); // on the row chosen only
}

REGISTER_TYPED_TEST_SUITE_P(ServerStops, DuringALoadAndBeforeAWriteAndComesBack);

} // namespace nv::test

#pragma once

#include "support/TdsEnv.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace nv {
class Connection;
}

namespace nv::test {

/// A database of the suite's own on the TDS server: made (from master)
/// before the suite's first test and dropped after its last one, so that the
/// tests of a suite share it and suites run side by side.
class TdsDatabase {
public:
    /// Makes the database (failures are told by setUpError(), for each test to report).
    static void create();
    static void drop();
    /// The database exists and conn() is open on it.
    static bool ready();
    /// What went wrong making it, when it is not ready.
    static QString setUpError();

    /// The suite's database.
    static QString database();
    /// A connection on the suite's database, opened with the account-set
    /// string as the login opens one (kept open for the suite).
    static Connection &conn();
    /// A connection on master, for databases and logins.
    static Connection &admin();
    /// Runs statements on the suite's database; each must succeed.
    static void exec(const QStringList &statements);
    /// First column of the first row ("<null>" for Null, "<none>" without rows),
    /// read through a connection of its own on the suite's database.
    static QString scalar(const QString &sql);
    /// True when the server is Babelfish (see TdsEnv.h).
    static bool onPeer();
    /// A name for a database made by a test, unique to this process.
    static QString uniqueName(const QString &stem);
    /// Makes a database, from master.
    /// \throws DbError
    static void createDatabase(const QString &name);
    /// Drops a database if it exists, from master.
    static void dropDatabase(const QString &name);
};

/// A test on the TDS server with the suite's database (TdsDatabase), on
/// top of a fixture Base. Each test is skipped, by name, when no server is
/// named (failed in CI).
template <typename Base = ::testing::Test> class TdsSuiteOf : public Base, protected TdsDatabase {
protected:
    static void SetUpTestSuite() { TdsDatabase::create(); }
    static void TearDownTestSuite() { TdsDatabase::drop(); }
    void SetUp() override
    {
        NV_REQUIRE_TDS();
        ASSERT_TRUE(ready()) << setUpError().toStdString();
        Base::SetUp();
    }
};
using TdsSuite = TdsSuiteOf<>;

} // namespace nv::test

// A table of many blocks read from PostgreSQL through psqlODBC (the cases
// shared with the TDS server, BlockReadCases.h): its unbounded varchar
// column is given a size of 255, so the long text is cut off in its buffer
// and read again whole.
#include "BlockReadCases.h"
#include "DbTestSupport.h"
#include "db/DbError.h"
#include "support/TestEnv.h"

#include <QCoreApplication>

using namespace nv;

// At global scope: the shared cases' test names carry the name of their fixture.
class PgBlockRead : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (test::postgresOdbcString().isEmpty())
            GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
        conn.open(test::postgresOdbcString());
        static int n = 0;
        name = QStringLiteral("nv_blocks_%1_%2").arg(++n).arg(QCoreApplication::applicationPid());
    }
    void TearDown() override
    {
        if (conn.state() == 1) {
            try {
                conn.execute("drop table if exists " + name);
            } catch (const DbError &) {
            }
        }
    }

    Connection &connection() { return conn; }
    QString table() const { return name; }
    void run(const QStringList &statements)
    {
        for (const QString &s : statements)
            ASSERT_NO_THROW(conn.execute(s)) << s.left(200).toStdString();
    }
    static QString text(int n) { return QStringLiteral("varchar(%1)").arg(n); }
    static QString gbkText(int n) { return text(n); }
    static QString longText() { return QStringLiteral("varchar"); }
    // bytea comes as long binary data: read cell by cell, not in blocks.
    static QString bytes(int) { return {}; }
    static QString literal(const QString &s) { return u'\'' + QString(s).replace(u'\'', QLatin1String("''")) + u'\''; }

    Connection conn;
    QString name;
};

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Postgres, BlockRead, PgBlockRead);
} // namespace nv::test

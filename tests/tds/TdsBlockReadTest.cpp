// A table of many blocks read from the TDS server through FreeTDS (the
// cases shared with PostgreSQL, db/BlockReadCases.h): nvarchar text beyond
// the BMP, varchar in the Chinese collation (GBK), varbinary.
#include "TdsFixture.h"
#include "db/BlockReadCases.h"
#include "db/Connection.h"

using namespace nv;
using namespace nv::test;

// At global scope: the shared cases' test names carry the name of their fixture.
class TdsBlockRead : public TdsSuite {
protected:
    void SetUp() override
    {
        TdsSuite::SetUp();
        static int n = 0;
        name = QStringLiteral("blocks_%1").arg(++n);
    }

    static Connection &connection() { return conn(); }
    QString table() const { return name; }
    static void run(const QStringList &statements) { exec(statements); }
    static QString text(int n) { return QStringLiteral("nvarchar(%1)").arg(n); }
    static QString gbkText(int n) { return QStringLiteral("varchar(%1) collate Chinese_PRC_CI_AS").arg(n); }
    // The driver gives the declared size: the long text fills most of its buffer.
    static QString longText() { return QStringLiteral("nvarchar(4000)"); }
    static QString bytes(int n) { return QStringLiteral("varbinary(%1)").arg(n); }
    static QString literal(const QString &s)
    {
        return QLatin1String("N'") + QString(s).replace(u'\'', QLatin1String("''")) + u'\'';
    }

    QString name;
};

namespace nv::test {
INSTANTIATE_TYPED_TEST_SUITE_P(Tds, BlockRead, TdsBlockRead);
} // namespace nv::test

// Inputs the connection-string fuzz harness found.
#include "db/ConnectionString.h"

#include <gtest/gtest.h>

using namespace nv;

namespace {

// A value that begins with a quote reads back unchanged once escaped: the
// reader takes a leading quote for an OLE DB quoted value.
TEST(FuzzConnectionStringRegression, ValueBeginningWithAQuoteReadsBackUnchanged)
{
    const SqlServerDriver tds{QStringLiteral("FreeTDS"), true, 1, 4};
    for (const QString &v :
         {QStringLiteral("'secret'"), QStringLiteral("'o'neil"), QStringLiteral("\"pw\"x"), QStringLiteral("'")}) {
        EXPECT_EQ(attribute(parseConnectionString("K=" + odbcEscape(v) + ";Z=1"), "K"), v) << v.toStdString();
        const QString s =
            "Driver={SQL Server};Server=h;Uid=" + odbcEscape(v) + ";Pwd=" + odbcEscape(v) + ";Database=UFSystem";
        const ConnectionAttributes a = parseConnectionString(mapConnectionString(s, tds).odbcString);
        EXPECT_EQ(attribute(a, "PWD"), v) << v.toStdString();
        EXPECT_EQ(attribute(a, "UID"), v) << v.toStdString();
        EXPECT_EQ(attribute(a, "Database"), "UFSystem");
    }
}

} // namespace

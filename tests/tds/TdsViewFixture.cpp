/*
 * Puts the table view's fixture on the TDS server: setup connects the session there, and makeTable
 * pairs a server table with its dictionary captions.
 */
#include "TdsViewFixture.h"

#include "db/Connection.h"
#include "session/Session.h"

namespace nv::test {

void TdsViewTest::SetUp()
{
    TdsSuiteOf<TableViewTest>::SetUp();
    // A skip or fatal failure in the base setup returns only from that call, so it must be checked
    // before connecting.
    if (IsSkipped() || HasFatalFailure())
        return;
    session->accountSet = std::make_unique<Connection>();
    session->accountSet->open(tdsServer().accountString(database()));
}

void TdsViewTest::makeTable(const QString &table, const QString &columnsSql, const QStringList &rows,
                            const QStringList &captions)
{
    // Tests of a suite share its database: a table of an earlier test goes first.
    const QString name = quoteIdentifier(SqlDialect::TSql, table);
    // object_id parses its text as an identifier, so it too needs the quoted name.
    QStringList statements{QStringLiteral("if object_id(N'%1') is not null drop table %1").arg(name),
                           QStringLiteral("create table %1 (%2)").arg(name, columnsSql)};
    for (const QString &r : rows)
        statements << QStringLiteral("insert into %1 values %2").arg(name, r);
    exec(statements);
    int seq = 1;
    for (const QString &c : captions) {
        // "OrderID 订单号 int" splits into name, caption and type; a blank within a caption would
        // shift its remainder into the type.
        const QStringList p = c.split(u' ');
        addField(table, p.value(0), p.value(1), p.value(2), seq++);
    }
}

} // namespace nv::test

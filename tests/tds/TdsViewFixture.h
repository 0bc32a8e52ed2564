#pragma once

#include "TdsFixture.h"
#include "tableview/TableViewFixture.h"

namespace nv::test {

/// The table view's fixture (TableViewTest: dictionary, product T3, the
/// messages caught) with the account-set connection session->accountSet on the
/// suite's database on the TDS server.
class TdsViewTest : public TdsSuiteOf<TableViewTest> {
protected:
    void SetUp() override;
    // Statements on the SQLite files (database, sql) and on the server (statements).
    using TableViewTest::exec;
    using TableViewTest::scalar;
    using TdsDatabase::exec;
    using TdsDatabase::scalar;
    /// Creates a table on the server and gives its columns dictionary
    /// captions: each entry "name caption type".
    void makeTable(const QString &table, const QString &columnsSql, const QStringList &rows,
                   const QStringList &captions);
};

} // namespace nv::test

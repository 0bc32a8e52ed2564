#pragma once

#include "session/Session.h"
#include "support/TestSeam.h"

#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace nv {
class EditGrid;
class FilterDialog;
class TableView;
} // namespace nv

namespace nv::test {

/// The row of the edit grid whose first cell is the text (-1 when none).
int editRow(EditGrid &grid, const QString &first);

/// An account-set server folder (acc.sqlite, UFSystem.sqlite) and a
/// dictionary file in a temporary folder, the three connections open on
/// them and the product "T3" (default table Accinformation, field table
/// 数据库字段文档). Messages and dialogs go through the test seam.
///
/// Account set: Accinformation (cSysID, cID key, cName, cValue; 3 rows,
/// 4 dictionary entries), Item (id key, cName, iQty, cMemo; 3 rows,
/// 2 dictionary entries), Area (cCode key, cName; 2 rows, 4 dictionary
/// entries), Plain (a, b; 1 row, no entries), Empty (id, cText; no rows).
/// Catalog: UA_User (cUser_Id, cUser_Name; 1 row, 2 entries).
class TableViewTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Runs SQL on a database of the folder ("acc", "UFSystem") or on the dictionary ("dict").
    void exec(const QString &db, const QString &sql, const QVariantList &values = {});
    /// First column of the first row of a query, as text ("<null>" for Null, "<none>" without rows).
    QString scalar(const QString &db, const QString &sql);
    void addField(const QString &table, const QString &field, const QString &caption, const QString &type, int seq,
                  const QString &fieldTable = QStringLiteral("数据库字段文档"));

    /// Picker handler: chooses the named table, or cancels when the name is empty.
    void pickerAnswers(const QString &table);
    /// Filter handler: leaves the condition text (null: as it was) and remembers the dialog.
    void filterAnswers(TableView *view, const std::optional<QString> &condition);
    /// Script handler: runs the script (empty: 退出 without running). The
    /// question the window asks before an UPDATE or DELETE without WHERE is
    /// answered as seam.answers say (是 when they say nothing) and moved from
    /// seam.messages to unguardedQuestions, so that the messages are those of the run.
    void scriptAnswers(const QString &script);
    std::vector<ui::Message> unguardedQuestions;
    /// The filter dialog last shown; null once it is gone (a new one may take its address).
    QPointer<FilterDialog> lastFilter;
    /// The text the script window was opened with.
    QString prefilled;

    /// A table view made on the session (its load runs at once).
    std::unique_ptr<TableView> makeView();
    /// Runs a script through the view's script window as the user does (the
    /// window's text replaced, 执行 pressed); the window's own message, when
    /// it refuses the script, comes first in seam.
    void runScript(TableView &view, const QString &script);

    /// A login on the folder: product T3, the three connections open.
    std::unique_ptr<Session> openSession() const;
    /// The login the views of a test work on.
    std::unique_ptr<Session> session;

    QTemporaryDir dir;
    TestSeam seam;

private:
    QString pathOf(const QString &db) const;
};

/// TableViewTest with the account-set connection on the PostgreSQL test server (psqlODBC) and
/// a table of the test's own there, named prefix + "_" + test name + "_" +
/// process id: (id int primary key, cname varchar(40), iqty int), filled
/// with the given "values" rows, captioned 编号, 名称, 数量 in the dictionary.
/// Skipped when no server runs; the table is dropped after the test.
class PostgresTableTest : public TableViewTest {
protected:
    PostgresTableTest(QString prefix, QString rows) : m_prefix(std::move(prefix)), m_rows(std::move(rows)) {}
    void SetUp() override;
    void TearDown() override;

    QString table;

private:
    QString m_prefix, m_rows;
};

} // namespace nv::test

// The edit grid's row write journaled and undone, on SQLite and on
// PostgreSQL through ODBC: exact before and after values, conflicts, failed
// writes, and a journal that cannot be written.

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/EditGridModel.h"
#include "journal/JournalFixture.h"
#include "journal/JournalUndo.h"
#include "support/TdsEnv.h"
#include "support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#ifndef _WIN32
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace nv;

namespace {

const QString BigKey = QStringLiteral("9007199254740993"); // 2^53 + 1: not a double
// The quotes, semicolon and comment mark would end or cut an SQL literal if the value were pasted
// into a statement unescaped; the non-ASCII characters test the encoding on the way.
const QString Tricky = QString::fromUtf8("O'Brien 的“螺丝” '';--");

/// A table T (id bigint key, name, qty with a check, memo) on the backend the
/// parameter names, with three rows; the journal of the test installed.
class JournalEdit : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The counter lives for the whole process. Together with the process id it gives each test
        // on a shared server its own table, so parallel runs do not collide.
        static int counter = 0;
        if (QByteArray(GetParam()) == "postgres") {
            // A skip here leaves conn unopened, and TearDown still runs; its check of conn.state()
            // covers that case.
            if (test::postgresOdbcString().isEmpty())
                GTEST_SKIP() << "NORVANE_PG_PORT is not set: no PostgreSQL test server";
            conn.open(test::postgresOdbcString());
            table = QStringLiteral("journal_edit_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        } else if (QByteArray(GetParam()) == "tds") {
            NV_REQUIRE_TDS();
            conn.open(test::tdsServer().accountString(QStringLiteral("master")));
            table = QStringLiteral("journal_edit_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
        } else {
            // An empty file is a valid empty SQLite database. The connection string below names
            // the folder as its server and acc as its database, which leads to this file.
            QFile file(dir.filePath(QStringLiteral("acc.sqlite")));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.close();
            conn.open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=acc;Uid=sa;Pwd=secret;").arg(dir.path()));
            table = QStringLiteral("T");
        }
        // The check on qty lets a test have the database itself refuse a write, with -1. The
        // bigint key holds BigKey, which a detour through double would change to 9007199254740992.
        conn.execute("create table " + table +
                     " (id bigint primary key, name varchar(60), qty int check (qty >= 0), memo varchar(60))");
        conn.execute("insert into " + table + " values (1, 'a1', 10, 'a'), (2, 'b2', 20, 'b'), (" + BigKey +
                     ", 'c3', 30, 'x')");
    }
    void TearDown() override
    {
        // The SQLite file goes away with the temporary folder, so only tables on a server are
        // dropped, and only over an open connection.
        if (QByteArray(GetParam()) != "sqlite" && conn.state() == 1) {
            try {
                // object_id is T-SQL; PostgreSQL does not know it and throws, which leads to the
                // second form. A failure of that one is ignored so that cleaning up does not fail
                // the test.
                test::executeScript(conn, "if object_id('" + table + "') is not null drop table " + table);
            } catch (const DbError &) {
                try {
                    conn.execute("drop table if exists " + table);
                } catch (const DbError &) {
                }
            }
        }
    }

    // The order by id is relied on by tests that address row 0 directly as the row with id 1.
    std::shared_ptr<ResultSet> load()
    {
        auto rs = std::make_shared<ResultSet>();
        rs->open("select * from " + table + " order by id", &conn, ResultMode::Editable);
        return rs;
    }
    /// Loads the rows and writes one cell through the edit grid's model.
    /// \throws DbError as the commit does
    void edit(const QString &id, const char *column, const QVariant &value)
    {
        // The rows are loaded anew for every edit, so the model compares and records the values
        // now in the database, including those of earlier edits.
        model.setResultSet(load());
        const std::shared_ptr<ResultSet> rs = model.resultSet();
        int row = -1;
        for (int r = 0; r < rs->recordCount(); ++r)
            if (rs->textAt(r, 0) == id)
                row = r;
        // A failed assertion returns from edit() only, not from the test that called it.
        ASSERT_GE(row, 0);
        ASSERT_TRUE(model.setData(model.index(row, rs->fieldIndex(QLatin1String(column))), value));
        model.commitRow();
    }
    QString value(const QString &id, const char *column)
    {
        ResultSet rs;
        rs.open(QStringLiteral("select %1 from %2 where id = %3").arg(QLatin1String(column), table, id), &conn);
        if (rs.recordCount() == 0)
            return QStringLiteral("<none>");
        return rs.isNullAt(0, 0) ? QStringLiteral("<null>") : rs.textAt(0, 0);
    }
    // Column names are compared without case. Returns nullptr when the role has no such column;
    // the entry must outlive the returned pointer.
    static const JournalCell *cell(const JournalEntry &e, JournalCell::Role role, const char *column)
    {
        for (const JournalCell *c : e.cellsOf(role))
            if (c->column.compare(QLatin1String(column), Qt::CaseInsensitive) == 0)
                return c;
        return nullptr;
    }

    // Members are destroyed in reverse order, so the model goes before the connection it writes
    // through, and the connection closes before the folder with its database file is removed. Keep
    // dir first.
    QTemporaryDir dir;
    test::TestJournal t;
    Connection conn;
    QString table;
    EditGridModel model;
};

TEST_P(JournalEdit, EachWriteIsJournaledWithExactBeforeAndAfter)
{
    edit("1", "name", Tricky);
    // QVariant() stands for Null, while QString("") further down is a non-null empty text; the
    // journal has to keep the two apart.
    edit("2", "qty", QVariant()); // Null
    edit(BigKey, "memo", QString::fromUtf8("大数"));
    edit("1", "memo", QString("")); // empty text, not Null
    EXPECT_EQ(value("1", "name"), Tricky);
    EXPECT_EQ(value("2", "qty"), QStringLiteral("<null>"));

    const std::vector<JournalEntry> entries = t.journal.entries();
    ASSERT_EQ(entries.size(), 4u);
    const JournalLabel label = journalLabel(conn);
    for (const JournalEntry &e : entries) {
        EXPECT_EQ(e.kind, JournalKind::Row);
        EXPECT_EQ(e.status, JournalStatus::Done) << e.message.toStdString();
        EXPECT_EQ(e.table.compare(table, Qt::CaseInsensitive), 0) << e.table.toStdString();
        EXPECT_EQ(e.server, label.server);
        EXPECT_EQ(e.database, label.database);
        EXPECT_FALSE(e.server.contains(QStringLiteral("secret")));
        // Only the key locates a row of a table that has one.
        EXPECT_EQ(e.cellsOf(JournalCell::Role::Key).size(), 1u);
        EXPECT_EQ(e.cellsOf(JournalCell::Role::Change).size(), 1u);
    }
    struct Expected {
        QString key;
        const char *column;
        QVariant before, after;
    };
    // Listed newest first as entries() returns them, so the last edit made, the memo of row 1,
    // comes first. The number is expected as text, "20".
    const Expected expected[] = {
        {"1", "memo", QStringLiteral("a"), QString("")},
        {BigKey, "memo", QStringLiteral("x"), QString::fromUtf8("大数")},
        {"2", "qty", QStringLiteral("20"), QVariant()},
        {"1", "name", QStringLiteral("a1"), Tricky},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const JournalCell *key = cell(entries[i], JournalCell::Role::Key, "id");
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->type, adBigInt);
        // The key is compared as text digit by digit; BigKey recorded as a double would come back
        // as 9007199254740992 and locate no row.
        EXPECT_EQ(key->before, QVariant(expected[i].key));
        const JournalCell *c = cell(entries[i], JournalCell::Role::Change, expected[i].column);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->before, expected[i].before);
        EXPECT_EQ(c->after.isNull(), expected[i].after.isNull());
        EXPECT_EQ(c->after, expected[i].after);
    }
    EXPECT_EQ(journalChangeText(entries[2]), QStringLiteral("qty: 20 → NULL"));
    EXPECT_EQ(journalChangeText(entries[0]), QStringLiteral("memo: a → \"\""));
    // Lower-casing evens out the column name only, since the key value is all digits.
    EXPECT_EQ(journalKeyText(entries[1]).toLower(), QStringLiteral("id=") + BigKey);
}

TEST_P(JournalEdit, TheLoginsPasswordNeverGoesIntoTheFile)
{
    if (QByteArray(GetParam()) != "sqlite")
        GTEST_SKIP() << "the password of the SQLite login is the one known here";
    // The word secret is the login's password in SetUp's connection string, so the same word
    // inside a script has to be masked too.
    edit("1", "name", QStringLiteral("n"));
    // The record is begun before the statement runs and completed with done() after it. The
    // masking applies to the recorded text; the statement executed is unchanged.
    JournaledWrite script = journalScript(&conn, "update " + table + " set memo = 'secret' where id = 2");
    conn.execute("update " + table + " set memo = 'secret' where id = 2");
    script.done(1);
    ASSERT_EQ(t.journal.entries().size(), 2u);
    EXPECT_EQ(t.journal.entries()[0].script, "update " + table + " set memo = '******' where id = 2");
    QFile file(t.journal.path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are searched, so the password would be found in any field or table of the
    // file.
    EXPECT_FALSE(file.readAll().contains("secret"));
}

TEST_P(JournalEdit, UndoPutsTheValuesBackAndLeavesRowsChangedSince)
{
    edit("1", "name", Tricky);
    edit("2", "qty", QVariant());
    edit(BigKey, "memo", QString::fromUtf8("大数"));
    edit("1", "memo", QString(""));
    // Run straight on the connection, this write leaves no journal entry. Row 2 now holds 5 where
    // the journaled edit left Null, so undoing that edit would overwrite a foreign value.
    conn.execute("update " + table + " set qty = 5 where id = 2"); // someone else, after the edit

    std::vector<qint64> ids;
    // The ids come out newest first: memo of row 1, memo of BigKey, qty of row 2, name of row 1.
    // The outcomes below follow the same order.
    for (const JournalEntry &e : t.journal.entries())
        ids.push_back(e.id);
    const std::vector<UndoOutcome> outcomes = undoEntries(t.journal, {&conn}, ids);
    ASSERT_EQ(outcomes.size(), 4u);
    // Newest first; the Null set is refused: its row holds another value now.
    EXPECT_EQ(outcomes[0].result, UndoOutcome::Result::Undone) << outcomes[0].message.toStdString();
    EXPECT_EQ(outcomes[1].result, UndoOutcome::Result::Undone) << outcomes[1].message.toStdString();
    EXPECT_EQ(outcomes[2].result, UndoOutcome::Result::ChangedSince) << outcomes[2].message.toStdString();
    EXPECT_EQ(outcomes[3].result, UndoOutcome::Result::Undone) << outcomes[3].message.toStdString();
    EXPECT_EQ(value("1", "name"), QStringLiteral("a1"));
    EXPECT_EQ(value("1", "memo"), QStringLiteral("a"));
    EXPECT_EQ(value(BigKey, "memo"), QStringLiteral("x"));
    EXPECT_EQ(value("2", "qty"), QStringLiteral("5")) << "the other user's value stays";
    EXPECT_EQ(value("2", "name"), QStringLiteral("b2"));

    // Each undo is journaled: it puts back its entry, before and after swapped;
    // the refused one is marked failed.
    const std::vector<JournalEntry> after = t.journal.entries();
    // Four edits plus four undos; the refused undo leaves an entry as well.
    ASSERT_EQ(after.size(), 8u);
    int done = 0, failed = 0;
    for (size_t i = 0; i < 4; ++i) {
        const JournalEntry &undo = after[i];
        // Entries 0 to 3 are the undos, being the newest. undoes holds the id of the entry put
        // back, and the original is read again because undoneBy is set only once its undo has
        // succeeded.
        const JournalEntry original = *t.journal.entry(undo.undoes);
        const JournalCell *was = original.cellsOf(JournalCell::Role::Change).front();
        const JournalCell *back = undo.cellsOf(JournalCell::Role::Change).front();
        EXPECT_EQ(back->column, was->column);
        EXPECT_EQ(back->before, was->after);
        EXPECT_EQ(back->after, was->before);
        if (undo.status == JournalStatus::Done) {
            ++done;
            EXPECT_EQ(original.undoneBy, undo.id);
        } else {
            ++failed;
            EXPECT_EQ(undo.status, JournalStatus::Failed);
            EXPECT_EQ(original.undoneBy, 0);
        }
    }
    EXPECT_EQ(done, 3);
    EXPECT_EQ(failed, 1);

    // Undone once is enough; an undo can itself be undone.
    const std::vector<UndoOutcome> again = undoEntries(t.journal, {&conn}, {ids[0]});
    EXPECT_EQ(again[0].result, UndoOutcome::Result::NotUndoable);
    // Looks for the undo of the name edit, ids[3]. Undoing that undo brings back the edited value,
    // Tricky, rather than the first one, a1.
    qint64 nameUndo = 0;
    for (const JournalEntry &e : after)
        if (e.undoes == ids[3])
            nameUndo = e.id;
    ASSERT_GT(nameUndo, 0);
    EXPECT_EQ(undoEntries(t.journal, {&conn}, {nameUndo})[0].result, UndoOutcome::Result::Undone);
    EXPECT_EQ(value("1", "name"), Tricky);
}

TEST_P(JournalEdit, AFailedWriteLeavesNoDoneEntry)
{
    model.setResultSet(load());
    // The model still holds a1 for this row while the database now has other, so the commit must
    // find a conflict instead of overwriting.
    conn.execute("update " + table + " set name = 'other' where id = 1"); // someone else, after the load
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("mine")));
    EXPECT_THROW(model.commitRow(), DbError);
    EXPECT_EQ(value("1", "name"), QStringLiteral("other"));
    // edit() loads a new result set into the model, so the refused "mine" is not written along
    // with this change.
    EXPECT_THROW(edit("2", "qty", QStringLiteral("-1")), DbError); // the check refuses it
    EXPECT_EQ(value("2", "qty"), QStringLiteral("20"));

    const std::vector<JournalEntry> entries = t.journal.entries();
    ASSERT_EQ(entries.size(), 2u);
    for (const JournalEntry &e : entries) {
        EXPECT_EQ(e.status, JournalStatus::Failed);
        EXPECT_FALSE(e.message.isEmpty());
    }
    // entries[1] is the older failure, the conflict. An error rebuilt from the stored message
    // alone must still be recognised as a conflict.
    EXPECT_TRUE(isWriteConflict(DbError(entries[1].message)));
    // Nothing to put back.
    EXPECT_EQ(undoEntries(t.journal, {&conn}, {entries[0].id})[0].result, UndoOutcome::Result::NotUndoable);
}

TEST_P(JournalEdit, AJournalThatCannotBeWrittenRefusesTheEditAndKeepsIt)
{
    // A plain file stands where the journal path needs a folder, so the journal cannot be created
    // under it, whatever rights the user has.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Journal broken;
    EXPECT_FALSE(broken.open(dir.filePath(QStringLiteral("blocker/journal.sqlite"))));
    Journal::install(&broken);
    model.setResultSet(load());
    ASSERT_TRUE(model.setData(model.index(0, 1), QStringLiteral("unrecorded")));
    try {
        model.commitRow();
        ADD_FAILURE() << "written without a record";
    } catch (const DbError &e) {
        // The text looked for belongs to the journal's own message, which tells this refusal from
        // a database error.
        EXPECT_TRUE(e.description().contains(QString::fromUtf8("修改记录"))) << e.description().toStdString();
    }
    // The test's journal is installed again before the local broken one goes out of scope;
    // otherwise later writes would use a destroyed object.
    Journal::install(&t.journal);
    EXPECT_EQ(value("1", "name"), QStringLiteral("a1"));
    EXPECT_EQ(model.pendingRow(), 0) << "the edit is kept";
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("unrecorded"));
    // Once the journal can be written the same edit goes through.
    model.commitRow();
    EXPECT_EQ(value("1", "name"), QStringLiteral("unrecorded"));
    // One entry only: the refused attempt left nothing behind in this journal.
    ASSERT_EQ(t.journal.entries().size(), 1u);
    EXPECT_EQ(t.journal.entries()[0].status, JournalStatus::Done);
}

INSTANTIATE_TEST_SUITE_P(Backends, JournalEdit, ::testing::Values("sqlite", "postgres", "tds"),
                         [](const auto &info) { return std::string(info.param); });

#ifndef _WIN32
/// Runs fn in a child process, as an unprivileged user when asked (so that
/// folder permissions apply to root too); returns its exit status.
int inChild(const std::function<int()> &fn, bool unprivileged)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The group is changed first, because after giving up root with setuid the process may no
        // longer change its group. The child leaves with _exit, which skips the exit handlers and
        // static destructors copied from the test process.
        if (unprivileged && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(90);
        ::_exit(fn());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A death by signal becomes 100 plus the signal number, for example 111 for signal 11, and so
    // stays clear of the codes 10 to 17, 90 and 91 used by the child.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

/// In the child: an edit through the grid's model with the journal at
/// journalPath (opened, then limited to files of fileSizeLimit bytes when
/// that is given, as a full disk would); 0 when it was refused with the
/// journal's message, the row unchanged and the edit kept.
int refusedEdit(const QString &dataFolder, const QString &journalPath, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    Journal journal;
    const bool opened = journal.open(journalPath);
    // The limit is set after opening, so that only later growth fails. With SIGXFSZ ignored, a
    // write beyond it returns an error instead of killing the process. It binds every file the
    // process writes and cannot simply be raised again, hence the child.
    if (fileSizeLimit != RLIM_INFINITY) {
        if (!opened)
            return 10;
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit lim{fileSizeLimit, fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
            return 91;
    }
    Journal::install(&journal);
    Connection conn;
    try {
        conn.open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=acc;Uid=sa;Pwd=x;").arg(dataFolder));
        auto rs = std::make_shared<ResultSet>();
        rs->open("select * from T order by id", &conn, ResultMode::Editable);
        if (!rs->isUpdatable())
            return 11;
        EditGridModel model;
        model.setResultSet(rs);
        if (!model.setData(model.index(0, 1), QStringLiteral("unrecorded")))
            return 12;
        try {
            model.commitRow();
            return 13; // written without a record
        } catch (const DbError &e) {
            // Each way of going wrong has its own exit code. This one matters with the size limit,
            // which could also stop the data file: only a refusal by the journal counts.
            if (!e.description().contains(QString::fromUtf8("修改记录")))
                return 14;
        }
        if (model.pendingRow() != 0)
            return 15;
        ResultSet check;
        check.open("select name from T where id = 1", &conn);
        if (check.textAt(0, 0) != u"a1")
            return 16;
    } catch (const DbError &) {
        return 17;
    }
    // The journal is a local object, so it is uninstalled before it is destroyed on return.
    Journal::install(nullptr);
    return 0;
}

#endif

TEST(JournalRefusal, ReadOnlyFolderAndFullDiskRefuseTheEdit)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs fork, setuid and a file-size limit (setrlimit), which Windows has not; a journal that "
                    "cannot be opened is refused on every system (AJournalThatCannotBeWrittenRefusesTheEditAndKeepsIt)";
#else
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(data) && QDir().mkpath(locked));
    {
        // The block closes this connection before the fork below, since an open SQLite connection
        // must not be carried into a child process.
        Connection conn;
        QFile file(data + QStringLiteral("/acc.sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        conn.open(QStringLiteral("Provider=SQLOLEDB;Server=%1;Database=acc;Uid=sa;Pwd=x;").arg(data));
        conn.execute("create table T (id bigint primary key, name varchar(60))");
        conn.execute("insert into T values (1, 'a1')");
    }
    // The data can be written by anyone; the journal's folder by nobody.
    for (const QString &p : {dir.path(), data, data + QStringLiteral("/acc.sqlite")})
        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0777), 0);
    // Nobody has write permission on this folder, but root is not held back by that, which is why
    // the child using it runs unprivileged.
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0555), 0);
    const QString lockedJournal = locked + QStringLiteral("/journal.sqlite");
    EXPECT_EQ(inChild([&] { return refusedEdit(data, lockedJournal); }, true), 0);
    EXPECT_FALSE(QFile::exists(lockedJournal));

    // A full disk: the journal opens, then cannot grow.
    const QString full = dir.filePath(QStringLiteral("full/journal.sqlite"));
    {
        // The file is created without any limit and closed again, so the child can open it and
        // fails only when it has to record the edit. The folder full is not made here; open() has
        // to create it.
        Journal prepared;
        ASSERT_TRUE(prepared.open(full));
    }
    // A file-size limit holds for root too, so no change of user is needed. It ends with the
    // child, and the parent can open the journal normally afterwards.
    EXPECT_EQ(inChild([&] { return refusedEdit(data, full, 1024); }, false), 0);
    Journal after;
    ASSERT_TRUE(after.open(full));
    EXPECT_TRUE(after.entries().empty()) << "nothing half-recorded";
#endif
}

} // namespace

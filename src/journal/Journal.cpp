/*
 * Records database writes in a SQLite file before they are sent and marks afterwards how they
 * ended. rowWriteStarts, scriptStarts and listWriteStarts each build an entry and hand it to
 * start, which stores it as pending and returns its id; writeDone or writeEnded later passes that
 * id to finish. If the entry cannot be stored, start throws, so the caller learns of it before
 * sending its change. Reading goes through query, which finds the entries first and then fills in
 * their cells. The methods whose names end in Here use the SQLite connection and run on the
 * worker's thread, reached through onThread.
 */
#include "journal/Journal.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/DbTypes.h"
#include "db/ResultSet.h"
#include "settings/PrivateFile.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <map>

// The journal file: one row per entry, one row per value of an entry.
// Values keep their kind in SQLite's own types: NULL for Null, INTEGER for
// a whole number of an integer column (64 bits, exact), BLOB for bytes,
// TEXT for everything else (decimals and dates as the program reads them),
// so that a value reads back exactly as it was recorded.

namespace nv {

namespace {

// These run at each open, so every statement must be harmless on a file that already has the
// tables. The before and after columns have no declared type on purpose: SQLite then keeps each
// value in the type it was bound with, which loadedValue relies on.
const char *const Schema[] = {
    "create table if not exists entry (id integer primary key autoincrement, at text not null, "
    "kind text not null, status text not null, server text not null, db text not null, tbl text not null, "
    "tbl_sql text not null, script text, rows integer, message text, undoes integer)",
    "create table if not exists cell (entry integer not null, seq integer not null, role text not null, "
    "row integer not null, col text not null, type integer not null, before, after, primary key (entry, seq))",
    "create index if not exists entry_at on entry (at)",
    "create index if not exists entry_undoes on entry (undoes)",
    "pragma user_version = 1",
};

// UTC in a fixed-width form, so that comparing the texts compares the times; pruneHere's "at < ?"
// depends on it.
QString timeText(const QDateTime &t)
{
    return t.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

// How the kinds, states and roles are spelled in the file.
constexpr std::pair<JournalKind, const char *> KindNames[] = {
    {JournalKind::Row, "row"}, {JournalKind::Script, "script"}, {JournalKind::List, "list"}};
// These spellings are stored in existing files, and queryHere's SQL names 'done' itself, so
// renaming one needs care in both places. A spelling not listed here reads back as the first,
// Pending.
constexpr std::pair<JournalStatus, const char *> StatusNames[] = {{JournalStatus::Pending, "pending"},
                                                                  {JournalStatus::Done, "done"},
                                                                  {JournalStatus::Failed, "failed"},
                                                                  {JournalStatus::Unknown, "unknown"}};
constexpr std::pair<JournalCell::Role, const char *> RoleNames[] = {{JournalCell::Role::Change, "change"},
                                                                    {JournalCell::Role::Key, "key"},
                                                                    {JournalCell::Role::Was, "was"},
                                                                    {JournalCell::Role::Is, "is"},
                                                                    {JournalCell::Role::Version, "version"}};

/// The spelling of a value (the first one's for one not listed).
template <typename E, size_t N> QString nameOf(const std::pair<E, const char *> (&names)[N], E value)
{
    for (const auto &[v, name] : names)
        if (v == value)
            return QString::fromLatin1(name);
    return QString::fromLatin1(names[0].second);
}

/// The value a spelling stands for (the first one for one not known).
template <typename E, size_t N> E valueOf(const std::pair<E, const char *> (&names)[N], const QString &spelled)
{
    for (const auto &[v, name] : names)
        if (spelled == QLatin1String(name))
            return v;
    return names[0].first;
}

bool isNullValue(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

bool isIntegerType(int type)
{
    return type == adSmallInt || type == adInteger || type == adTinyInt || type == adBigInt;
}

/// A value ready to be bound into the journal file.
QVariant storedValue(const QVariant &v, int type)
{
    if (isNullValue(v))
        return QVariant(QMetaType::fromType<QString>());
    if (v.typeId() == QMetaType::QByteArray)
        return v;
    const QString text = v.toString();
    if (isIntegerType(type)) {
        bool ok = false;
        const qlonglong n = text.toLongLong(&ok);
        // Stored as an integer only if the number gives back the very same text: "42" becomes 42,
        // while "007" would come back as "7" and so stays text.
        if (ok && QString::number(n) == text)
            return n;
    }
    return text;
}

QVariant loadedValue(const QSqlQuery &q, int i)
{
    if (q.isNull(i))
        return {};
    const QVariant v = q.value(i);
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        // Back to the text it was recorded from; storedValue made it an integer only where this
        // conversion restores that text exactly.
        return QString::number(v.toLongLong());
    case QMetaType::QByteArray:
        return v;
    default:
        return v.toString();
    }
}

/// A value of a record as the journal keeps it: Null, the bytes of a binary
/// column, else the text the program read (or wrote) there.
QVariant cellValue(const ResultSet &rs, qint64 row, int col)
{
    if (rs.isNullAt(row, col))
        return {};
    if (isBinaryType(rs.field(col).type))
        return rs.valueAt(row, col);
    return rs.textAt(row, col);
}

/// The value a change writes, in the same form: as bound for the column's type.
QVariant writtenValue(int type, const QVariant &v)
{
    // A time finer than milliseconds keeps every digit, as it is written.
    if (v.typeId() == QMetaType::QString)
        if (const QString finer = finerThanMilliseconds(type, v.toString()); !finer.isEmpty())
            return finer;
    const QVariant bound = bindableValue(type, v);
    if (isNullValue(bound))
        return {};
    if (bound.typeId() == QMetaType::QByteArray)
        return bound;
    return QString::fromUtf8(cellText(bound));
}

// The base column's name when the field has one, else the field's own name. rowWritten finds the
// cell again by this name, so both the recording and the later update have to get it here.
QString columnOf(const FieldInfo &f)
{
    return f.baseColumn.isEmpty() ? f.name : f.baseColumn;
}

// The first base table named by a field labels the whole result; a result whose fields name none
// gives an empty text.
QString tableOf(const ResultSet &rs)
{
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (!rs.field(i).baseTable.isEmpty())
            return rs.field(i).baseTable;
    return {};
}

// Without an active connection the server and database stay empty, which startHere stores as empty
// text, not Null.
void labelFrom(const ResultSet &rs, JournalEntry &e)
{
    if (const Connection *conn = rs.activeConnection()) {
        const JournalLabel l = journalLabel(*conn);
        e.server = l.server;
        e.database = l.database;
    }
    e.table = tableOf(rs);
    e.tableSql = rs.tableSql();
}

QString cannotRecord(const QString &path, const QString &why)
{
    // Both values go in with one arg call, so that a "%2" inside the path is not itself replaced.
    return QStringLiteral("修改记录（%1）无法写入：%2\n没有记下的修改不写入数据库，这次修改没有保存。")
        .arg(QDir::toNativeSeparators(path), why);
}

/// Creates the file private (and its folder, private, when it is new); an
/// existing file must be a regular file of the user's, not a link, and is
/// made private. Returns why it cannot be, empty when it can.
QString prepareFile(const QString &path)
{
    if (const QString why = makePrivateFolder(QFileInfo(path).absolutePath()); !why.isEmpty())
        return why;
    return preparePrivateFile(path);
}

// The non-empty values of the attributes whose name contains "pwd" or "password" in any case, so
// that a name such as "Jet OLEDB:Database Password" counts too. scriptStarts hands them to
// journalScriptText along with the script.
QStringList passwordsOf(const Connection &conn)
{
    QStringList out;
    for (const auto &[name, value] : parseConnectionString(conn.connectionString()))
        if ((name.contains(QLatin1String("pwd"), Qt::CaseInsensitive) ||
             name.contains(QLatin1String("password"), Qt::CaseInsensitive)) &&
            !value.isEmpty())
            out << value;
    return out;
}

} // namespace

// The pointers lead into this entry's own cells: they hold only while the entry lives and its
// cells are not added to or removed. The cells keep their recorded order.
std::vector<const JournalCell *> JournalEntry::cellsOf(JournalCell::Role role) const
{
    std::vector<const JournalCell *> out;
    for (const JournalCell &c : cells)
        if (c.role == role)
            out.push_back(&c);
    return out;
}

// The server and database under which entries are filed; JournalFilter's databases are compared
// with both for equality, so a change in how they are formed separates new entries from old ones.
JournalLabel journalLabel(const Connection &conn)
{
    const ConnectionAttributes a = parseConnectionString(conn.connectionString());
    const QString provider = attribute(a, QStringLiteral("Provider"));
    JournalLabel l;
    // A Jet database is a file, so its folder stands for the server and its file name for the
    // database: on Windows, C:\data\shop.mdb gives "C:\data" and "shop.mdb".
    if (provider.startsWith(QLatin1String("Microsoft.Jet.OLEDB"), Qt::CaseInsensitive)) {
        const QFileInfo file(attribute(a, QStringLiteral("Data Source")));
        l.server = QDir::toNativeSeparators(file.absolutePath());
        l.database = file.fileName();
        return l;
    }
    // The first of these attributes that is not empty wins, in this order.
    for (const char *name : {"Server", "Data Source", "Address", "Addr"}) {
        l.server = attribute(a, QLatin1String(name));
        if (!l.server.isEmpty())
            break;
    }
    const QString port = attribute(a, QStringLiteral("Port"));
    // A separate port is joined on with a comma: server "db1" and port "1433" give "db1,1433".
    if (!port.isEmpty())
        l.server += u',' + port;
    l.database = attribute(a, QStringLiteral("Database"));
    if (l.database.isEmpty())
        l.database = attribute(a, QStringLiteral("Initial Catalog"));
    return l;
}

QString journalFilePath()
{
    return QFileInfo(keyFilePath()).absoluteDir().filePath(QStringLiteral("journal.sqlite"));
}

// A missing, unreadable or negative setting gives 365 days. Zero is accepted as it is, and
// pruneHere then deletes nothing.
int journalMaxAgeDays()
{
    const QString v = readSetting(QStringLiteral("Journal"), QStringLiteral("MaxAgeDays"), QString());
    bool ok = false;
    const int days = v.toInt(&ok);
    return ok && days >= 0 ? days : 365;
}

Journal::Journal()
{
    // Qt registers connections by name for the whole process, so each Journal needs a name of its
    // own; the counter is atomic because journals may be made on different threads.
    static std::atomic<int> counter{0};
    m_connectionName = QStringLiteral("norvane-journal-%1").arg(++counter);
    // Gives requireWritable a reason to show if a write comes before open.
    m_why = QStringLiteral("修改记录没有打开");
    m_worker = std::make_unique<DbWorker>();
}

Journal::~Journal()
{
    // The order matters: first the journal stops being the installed one, then the connection is
    // closed on the worker's thread, and only then does the worker go, since closeHere needs it.
    if (installed() == this)
        install(nullptr);
    onThread([this] { closeHere(); });
    m_worker.reset();
}

void Journal::onThread(const std::function<void()> &f) const
{
    // Already on the worker's thread, f runs at once; a job posted from here and waited for could
    // not start until this call returned.
    if (m_worker->isWorkerThread()) {
        f();
        return;
    }
    auto job = std::make_shared<DbJob>(f, JobKind::Read, QStringLiteral("正在写修改记录……"), m_worker->cancelPoint());
    m_worker->post(job);
    // The callers' functions capture local variables by reference, so this call must not return
    // before the job has finished with them.
    waitForJob(*job);
    // What f threw on the worker is thrown again here, so a DbError from startHere reaches the
    // code that wanted to write.
    if (job->error())
        std::rethrow_exception(job->error());
}

void Journal::closeHere()
{
    if (QSqlDatabase::contains(m_connectionName)) {
        // The false keeps Qt from opening the connection just to close it. The handle is a
        // temporary that is gone before removeDatabase, which needs no handle to the connection
        // left in use.
        QSqlDatabase::database(m_connectionName, false).close();
        QSqlDatabase::removeDatabase(m_connectionName);
    }
}

void Journal::fail(const QString &why)
{
    m_open = false;
    // The reason is kept for requireWritable's message, so it is never left empty.
    m_why = why.isEmpty() ? QStringLiteral("未知错误") : why;
}

bool Journal::open(const QString &path)
{
    bool ok = false;
    onThread([&] { ok = openHere(path); });
    return ok;
}

bool Journal::openHere(const QString &path)
{
    // Set before anything can fail, because the message of a later refused write names this path.
    m_path = path;
    // Opening again reuses the same connection name, so the earlier connection has to be removed
    // first.
    closeHere();
    if (const QString why = prepareFile(path); !why.isEmpty()) {
        fail(why);
        return false;
    }
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(path);
        // A file locked by another connection is waited for up to 5000 milliseconds before a
        // statement fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            fail(db.lastError().text());
            return false;
        }
        QSqlQuery q(db);
        for (const char *sql : Schema) {
            if (!q.exec(QString::fromUtf8(sql))) {
                fail(q.lastError().text());
                return false;
            }
        }
        // Every entry is on disk before the change it records is sent.
        q.exec(QStringLiteral("pragma synchronous = full"));
    }
    m_open = true;
    m_why.clear();
    return true;
}

void Journal::requireWritable() const
{
    // Throwing here, before an entry is built, stops the caller from going on to a change that
    // would leave no record.
    if (!m_open)
        throw DbError(cannotRecord(m_path, m_why));
}

int Journal::prune(int days, const QDateTime &now)
{
    int gone = -1;
    onThread([&] { gone = pruneHere(days, now); });
    return gone;
}

// Returns the number of entries deleted, 0 when days is zero or less, and -1 when the journal is
// not open or the deletion failed. An entry exactly at the limit is kept.
int Journal::pruneHere(int days, const QDateTime &now)
{
    if (!m_open)
        return -1;
    if (days <= 0)
        return 0;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    const QString limit = timeText(now.addDays(-days));
    if (!db.transaction())
        return -1;
    QSqlQuery q(db);
    int gone = -1;
    // The cells go first, since they are found through the entries that the second statement
    // deletes. One transaction covers both, so no cells are left without their entry.
    if (q.prepare(QStringLiteral("delete from cell where entry in (select id from entry where at < ?)"))) {
        q.addBindValue(limit);
        if (q.exec() && q.prepare(QStringLiteral("delete from entry where at < ?"))) {
            // The new statement starts without bound values, so the limit is bound again.
            q.addBindValue(limit);
            // Read after the second delete, so it counts entries and not their cells.
            if (q.exec())
                gone = q.numRowsAffected();
        }
    }
    // Ends the statement before the transaction is committed or rolled back.
    q.finish();
    if (gone < 0 || !db.commit()) {
        db.rollback();
        return -1;
    }
    return gone;
}

Journal *Journal::installed()
{
    // Null when no write journal is set or when the one set is not a Journal.
    return dynamic_cast<Journal *>(writeJournal());
}

void Journal::install(Journal *journal)
{
    setWriteJournal(journal);
}

qint64 Journal::start(JournalEntry e)
{
    requireWritable();
    qint64 id = 0;
    onThread([&] { id = startHere(e); });
    return id;
}

qint64 Journal::startHere(JournalEntry &e)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    // The time and the pending state are set here whatever the caller filled in, so an entry looks
    // finished only once finishHere has marked it.
    e.time = QDateTime::currentDateTimeUtc();
    e.status = JournalStatus::Pending;
    // While m_undoing holds an entry's id, what is written is recorded as undoing that entry;
    // queryHere finds undoneBy through this.
    if (m_undoing)
        e.undoes = m_undoing;
    // Always throws, so the code after a call to it runs only on success. The error is passed as a
    // copy, so the rollback cannot overwrite the text that goes into the message.
    auto refuse = [&](const QSqlError &error) {
        db.rollback();
        throw DbError(cannotRecord(m_path, error.text()));
    };
    if (!db.transaction())
        refuse(db.lastError());
    qint64 id = 0;
    {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("insert into entry (at, kind, status, server, db, tbl, tbl_sql, script, rows, "
                                      "message, undoes) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")))
            refuse(q.lastError());
        // Names are never Null: an empty one is bound as empty text.
        auto text = [](const QString &s) { return QVariant(s.isNull() ? QStringLiteral("") : s); };
        // The values must follow the order of the columns in the insert. A script is bound only
        // for a script entry, the message is Null until finishHere, and an undoes of 0 becomes
        // Null.
        for (const QVariant &v :
             QVariantList{timeText(e.time), nameOf(KindNames, e.kind), nameOf(StatusNames, e.status), text(e.server),
                          text(e.database), text(e.table), text(e.tableSql),
                          e.kind == JournalKind::Script ? QVariant(e.script) : QVariant(QMetaType::fromType<QString>()),
                          e.rows, QVariant(QMetaType::fromType<QString>()),
                          e.undoes ? QVariant(e.undoes) : QVariant(QMetaType::fromType<qlonglong>())})
            q.addBindValue(v);
        if (!q.exec())
            refuse(q.lastError());
        // Read before q is prepared again for the cells, because the new statement discards this
        // result.
        id = q.lastInsertId().toLongLong();
        if (!q.prepare(QStringLiteral("insert into cell (entry, seq, role, row, col, type, before, after) "
                                      "values (?, ?, ?, ?, ?, ?, ?, ?)")))
            refuse(q.lastError());
        int seq = 0;
        // The statement is prepared once and run for each cell. seq counts from 0 within the
        // entry, which completes the primary key and lets queryHere return the cells in this
        // order.
        for (const JournalCell &c : e.cells) {
            q.bindValue(0, id);
            q.bindValue(1, seq++);
            q.bindValue(2, nameOf(RoleNames, c.role));
            q.bindValue(3, c.row);
            q.bindValue(4, c.column);
            q.bindValue(5, c.type);
            q.bindValue(6, storedValue(c.before, c.type));
            q.bindValue(7, storedValue(c.after, c.type));
            if (!q.exec())
                refuse(q.lastError());
        }
    }
    // Only after this commit does the caller get the id. With synchronous set to full, SQLite has
    // by then flushed the entry to disk.
    if (!db.commit())
        refuse(db.lastError());
    return id;
}

void Journal::finish(qint64 entry, JournalStatus status, const QString &message, qint64 rows)
{
    // Ids in the file start at 1, so 0 means that nothing was recorded and there is nothing to
    // mark.
    if (!m_open || entry <= 0)
        return;
    onThread([&] { finishHere(entry, status, message, rows); });
}

void Journal::finishHere(qint64 entry, JournalStatus status, const QString &message, qint64 rows)
{
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!q.prepare(QStringLiteral("update entry set status = ?, message = ?, rows = coalesce(?, rows) where id = ?")))
        return;
    q.addBindValue(nameOf(StatusNames, status));
    q.addBindValue(message.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(message));
    // A negative count is bound as Null, and coalesce then keeps the stored one: with 3 stored, -1
    // leaves 3 while 0 replaces it.
    q.addBindValue(rows >= 0 ? QVariant(rows) : QVariant(QMetaType::fromType<qlonglong>()));
    q.addBindValue(entry);
    q.exec(); // an entry that cannot be marked stays pending: its outcome shows as not known
}

// Must be called while rs still holds the old values, as they become the cells' before values.
// With a primary key id, changing name records id as Key, name as Change and a row version column
// as Version; other columns are left out.
qint64 Journal::rowWriteStarts(const ResultSet &rs, qint64 row, const std::map<int, QVariant> &changes)
{
    requireWritable();
    JournalEntry e;
    e.kind = JournalKind::Row;
    labelFrom(rs, e);
    bool hasKey = false;
    for (int i = 0; i < rs.fieldCount(); ++i)
        hasKey = hasKey || rs.field(i).primaryKey;
    // The columns that locate the row are those the row write looks for: the
    // primary key, or every column of a table that has none.
    for (int i = 0; i < rs.fieldCount(); ++i) {
        const FieldInfo &f = rs.field(i);
        const QVariant was = cellValue(rs, row, i);
        // The change is tested first, so a changed key column is recorded as Change and not as
        // Key; its old value is then in that cell's before.
        if (const auto it = changes.find(i); it != changes.end())
            e.cells.push_back(
                {JournalCell::Role::Change, 0, columnOf(f), f.type, was, writtenValue(f.type, it->second)});
        else if (f.rowVersion)
            e.cells.push_back({JournalCell::Role::Version, 0, columnOf(f), f.type, was, QVariant()});
        else if (!hasKey || f.primaryKey)
            e.cells.push_back({JournalCell::Role::Key, 0, columnOf(f), f.type, was, was});
    }
    return start(std::move(e));
}

void Journal::rowWritten(qint64 entry, const ResultSet &rs, qint64 row)
{
    if (!m_open || entry <= 0)
        return;
    // Called after the write, when rs must already hold the row's new version. Other columns are
    // skipped, since their after values were known when the entry was started.
    for (int i = 0; i < rs.fieldCount(); ++i)
        if (rs.field(i).rowVersion) {
            const QVariant after = cellValue(rs, row, i);
            onThread([&] { setAfterHere(entry, JournalCell::Role::Version, columnOf(rs.field(i)), after); });
        }
}

void Journal::setAfterHere(qint64 entry, JournalCell::Role role, const QString &column, const QVariant &after)
{
    QSqlQuery q(QSqlDatabase::database(m_connectionName, false));
    if (!q.prepare(QStringLiteral("update cell set after = ? where entry = ? and role = ? and col = ?")))
        return;
    // adBinary is not an integer type, so a version read as text is stored as text even if it
    // looks like a number; bytes stay bytes.
    q.addBindValue(storedValue(after, adBinary));
    q.addBindValue(entry);
    q.addBindValue(nameOf(RoleNames, role));
    q.addBindValue(column);
    q.exec(); // a version not recorded: an undo of the entry is refused as changed since
}

void Journal::writeDone(qint64 entry, qint64 rows, const QString &note)
{
    finish(entry, JournalStatus::Done, note, rows);
}

// A null failure means the write succeeded. A failure whose state is WriteOutcomeUnknownState is
// kept apart from the others, so that a change which may have been committed is not recorded as
// failed.
void Journal::writeEnded(qint64 entry, const DbError *failure, qint64 rows)
{
    // Cut off while its commit was under way: the change may stand.
    if (failure && failure->sqlState() == WriteOutcomeUnknownState)
        finish(entry, JournalStatus::Unknown, failure->description(), rows);
    else if (failure)
        finish(entry, JournalStatus::Failed, failure->description(), rows);
    else
        finish(entry, JournalStatus::Done, {}, rows);
}

qint64 Journal::scriptStarts(const Connection &conn, const QString &script)
{
    requireWritable();
    JournalEntry e;
    e.kind = JournalKind::Script;
    const JournalLabel l = journalLabel(conn);
    e.server = l.server;
    e.database = l.database;
    // The script is stored as journalScriptText returns it, not as it was given; the entry has no
    // cells.
    e.script = journalScriptText(script, passwordsOf(conn));
    return start(std::move(e));
}

// Records the whole list as it was and as it will be, not the differences. Rows are numbered from
// 0 on each side separately: 2 rows of 3 fields before and 3 rows of 2 columns after give 6 Was
// and 6 Is cells.
qint64 Journal::listWriteStarts(const ResultSet &before, const QStringList &columns,
                                const std::vector<QVariantList> &after)
{
    requireWritable();
    JournalEntry e;
    e.kind = JournalKind::List;
    labelFrom(before, e);
    for (qint64 r = 0; r < before.recordCount(); ++r)
        for (int i = 0; i < before.fieldCount(); ++i)
            e.cells.push_back({JournalCell::Role::Was, int(r), columnOf(before.field(i)), before.field(i).type,
                               cellValue(before, r, i), QVariant()});
    for (size_t r = 0; r < after.size(); ++r) {
        // A row with fewer values than there are columns gets cells only for the values it has.
        for (int c = 0; c < columns.size() && c < after[r].size(); ++c) {
            const int i = before.fieldIndex(columns[c]);
            // A column that the old list does not have is treated as text.
            const int type = i >= 0 ? before.field(i).type : adVarWChar;
            e.cells.push_back(
                {JournalCell::Role::Is, int(r), columns[c], type, QVariant(), writtenValue(type, after[r][c])});
        }
    }
    return start(std::move(e));
}

namespace {

// Reads by position, so the numbers here must stay in step with the select in queryHere. A Null
// row count becomes -1, not known, while a Null undoes or undoneBy becomes 0, no entry.
JournalEntry entryFrom(const QSqlQuery &q)
{
    JournalEntry e;
    e.id = q.value(0).toLongLong();
    e.time = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs);
    e.kind = valueOf(KindNames, q.value(2).toString());
    e.status = valueOf(StatusNames, q.value(3).toString());
    e.server = q.value(4).toString();
    e.database = q.value(5).toString();
    e.table = q.value(6).toString();
    e.tableSql = q.value(7).toString();
    e.script = q.value(8).toString();
    e.rows = q.isNull(9) ? -1 : q.value(9).toLongLong();
    e.message = q.value(10).toString();
    e.undoes = q.isNull(11) ? 0 : q.value(11).toLongLong();
    e.undoneBy = q.isNull(12) ? 0 : q.value(12).toLongLong();
    return e;
}

} // namespace

std::vector<JournalEntry> Journal::entries(const JournalFilter &filter) const
{
    return query(filter, 0);
}

std::optional<JournalEntry> Journal::entry(qint64 id) const
{
    std::vector<JournalEntry> found = query({}, id);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<JournalEntry> Journal::query(const JournalFilter &filter, qint64 id) const
{
    std::vector<JournalEntry> out;
    onThread([&] { out = queryHere(filter, id); });
    return out;
}

// Newest entries first, each with its cells. A journal without an open connection, or a query that
// fails, gives an empty list and no exception.
std::vector<JournalEntry> Journal::queryHere(const JournalFilter &filter, qint64 id) const
{
    std::vector<JournalEntry> out;
    if (!QSqlDatabase::contains(m_connectionName))
        return out;
    // Reading asks whether the connection is open, not m_open, which only governs writing.
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return out;
    // The subquery gives the latest entry that undid this one, counting only undos that were done,
    // so a failed undo leaves the entry not undone. "where 1 = 1" lets each filter below add its "
    // and ...".
    QString sql = QStringLiteral(
        "select e.id, e.at, e.kind, e.status, e.server, e.db, e.tbl, e.tbl_sql, e.script, e.rows, e.message, "
        "e.undoes, (select max(u.id) from entry u where u.undoes = e.id and u.status = 'done') "
        "from entry e where 1 = 1");
    // Filled in the same order as the question marks are added to sql; a new condition has to add
    // to both at the same point.
    QVariantList values;
    if (!filter.databases.empty()) {
        QStringList any;
        for (const JournalLabel &l : filter.databases) {
            any << QStringLiteral("(e.server = ? and e.db = ?)");
            values << l.server << l.database;
        }
        sql += QStringLiteral(" and (") + any.join(QStringLiteral(" or ")) + u')';
    }
    if (!filter.table.isEmpty()) {
        sql += QStringLiteral(" and lower(e.tbl) = lower(?)");
        values << filter.table;
    }
    if (!filter.text.isEmpty()) {
        // Every value is searched as text, so digits find numbers too.
        sql += QStringLiteral(
            " and (instr(lower(e.tbl), ?) > 0 or instr(lower(coalesce(e.script, '')), ?) > 0 or exists "
            "(select 1 from cell c where c.entry = e.id and (instr(lower(c.col), ?) > 0 "
            "or instr(lower(cast(c.before as text)), ?) > 0 or instr(lower(cast(c.after as text)), ?) > 0)))");
        // One value for each of the five question marks above: table, script, column, before and
        // after.
        for (int i = 0; i < 5; ++i)
            values << filter.text.toLower();
    }
    if (id > 0) {
        // Only entry gives an id; entries passes 0, which adds no condition.
        sql += QStringLiteral(" and e.id = ?");
        values << id;
    }
    sql += QStringLiteral(" order by e.id desc");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return out;
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return out;
    // Maps an entry's id to its place in out. Places are kept and not pointers, because out may
    // move its elements as it grows.
    std::map<qint64, size_t> byId;
    while (q.next()) {
        out.push_back(entryFrom(q));
        byId[out.back().id] = out.size() - 1;
    }
    if (out.empty())
        return out;
    QSqlQuery c(db);
    c.setForwardOnly(true);
    c.prepare(QStringLiteral("select entry, role, row, col, type, before, after from cell where entry between ? and ? "
                             "order by entry, seq"));
    // The ids descend, so the last entry found has the smallest one and the first the largest.
    c.addBindValue(out.back().id);
    c.addBindValue(out.front().id);
    if (c.exec()) {
        while (c.next()) {
            const auto it = byId.find(c.value(0).toLongLong());
            // The range can take in entries that the filter left out: with 9 and 4 found, the
            // cells of 4 to 9 are read and those of 5 to 8 dropped here.
            if (it == byId.end())
                continue;
            out[it->second].cells.push_back({valueOf(RoleNames, c.value(1).toString()), c.value(2).toInt(),
                                             c.value(3).toString(), c.value(4).toInt(), loadedValue(c, 5),
                                             loadedValue(c, 6)});
        }
    }
    return out;
}

// Gives an empty JournaledWrite when no journal is installed, when there is no connection, or when
// isSingleReadingSelect accepts the script. Otherwise scriptStarts records it first and throws if
// it cannot, so call this before running the script.
JournaledWrite journalScript(const Connection *conn, const QString &script)
{
    Journal *journal = Journal::installed();
    if (!journal || !conn || isSingleReadingSelect(script))
        return JournaledWrite(nullptr, 0);
    return JournaledWrite(journal, journal->scriptStarts(*conn, script));
}

// Call this before the list is written, while the before result still holds the old rows; like
// journalScript, it throws when the entry cannot be recorded.
JournaledWrite journalListWrite(const ResultSet &before, const QStringList &columns,
                                const std::vector<QVariantList> &after)
{
    Journal *journal = Journal::installed();
    if (!journal)
        return JournaledWrite(nullptr, 0);
    return JournaledWrite(journal, journal->listWriteStarts(before, columns, after));
}

} // namespace nv

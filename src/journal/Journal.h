#pragma once

#include "db/DbJob.h"

#include "db/WriteJournal.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <vector>

namespace nv {

class Connection;
class ResultSet;

/// What an entry records.
enum class JournalKind {
    Row,    ///< one row written: its key and each changed column before and after
    Script, ///< a script that is not one reading SELECT: its text and the rows it changed
    List,   ///< a table's rows replaced as a whole (the dictionary's categories): before and after
};

/// How far the change got: recorded before it was sent (pending), then done
/// or failed. An entry still pending never heard back (the program ended in
/// between, or the journal could not be written any more); one unknown was
/// cut off while its commit was under way: the server may have it or not.
enum class JournalStatus { Pending, Done, Failed, Unknown };

/// One value of an entry. A value is Null (a null QVariant), text
/// (QString, in the form the program reads it: numbers as their digits,
/// dates as "yyyy-MM-dd hh:mm:ss") or bytes (QByteArray, binary columns).
struct JournalCell {
    enum class Role {
        Key,     ///< located the row (before == after)
        Change,  ///< a changed column
        Was,     ///< List: a column of a row before (in `before`)
        Is,      ///< List: a column of a row after (in `after`)
        Version, ///< a row version (T-SQL timestamp): before the write, and after it once done
    };
    Role role = Role::Change;
    int row = 0; ///< List: the row the cell belongs to
    QString column;
    int type = 0; ///< the column's DataTypeCode
    QVariant before;
    QVariant after;
};

struct JournalEntry {
    qint64 id = 0;
    QDateTime time; ///< UTC
    JournalKind kind = JournalKind::Row;
    JournalStatus status = JournalStatus::Pending;
    QString server; ///< the connection's server (never its login or password)
    QString database;
    QString table;       ///< the table as the user knows it
    QString tableSql;    ///< the table as it stands in the row write's SQL
    QString script;      ///< Script: the text as run (passwords blanked)
    qint64 rows = -1;    ///< rows changed; -1 when not known
    QString message;     ///< why it failed (or was not known); for a script, how its batches went
    qint64 undoes = 0;   ///< the entry this one put back (0: none)
    qint64 undoneBy = 0; ///< a done entry that put this one back (0: none)
    std::vector<JournalCell> cells;

    std::vector<const JournalCell *> cellsOf(JournalCell::Role role) const;
};

/// The server and database a connection reaches, as the journal names them:
/// from its connection string's Server (and Port) and Database attributes;
/// for a database file, its folder and its name. Login and password are
/// never part of it.
struct JournalLabel {
    QString server, database;
    bool operator==(const JournalLabel &) const = default;
};

/// Which entries a listing shows; empty members do not restrict.
struct JournalFilter {
    std::vector<JournalLabel> databases; ///< entries of any of these
    QString table;                       ///< compared without regard to case
    QString text;                        ///< in the table, a column's name, a value or the script (any case)
};
JournalLabel journalLabel(const Connection &conn);

/// The script as the journal keeps it: the connection's passwords, and every
/// secret a T-SQL statement, function or system procedure takes (passwords,
/// credential secrets, passphrases, a connection string's password), blanked
/// as '******' (ScriptSecrets.cpp lists them).
QString journalScriptText(const QString &script, const QStringList &passwords);

/// The per-user journal file: journal.sqlite beside the password key
/// (keyFilePath(), so a test that moves the key moves the journal too).
QString journalFilePath();
/// The age limit in days from Server.INI (section [Journal], key
/// MaxAgeDays); 365 when missing or not a whole number; 0 keeps every entry.
int journalMaxAgeDays();

/// The edit journal: a SQLite file of the user's own (private: PrivateFile.h) in which
/// every change the program writes is recorded before it is sent, marked
/// pending and committed, then marked done or failed. A journal that cannot
/// be written refuses every change (the start functions throw), so that
/// nothing is written unrecorded.
class Journal : public WriteJournal {
public:
    Journal();
    ~Journal() override;
    Journal(const Journal &) = delete;
    Journal &operator=(const Journal &) = delete;

    /// Opens the journal file, creating it (and a private folder for it)
    /// with mode 0600. False, with why(), when it cannot: the journal then
    /// refuses every change.
    bool open(const QString &path);
    bool isOpen() const { return m_open; }
    QString path() const { return m_path; }
    /// Why the journal cannot be written (empty while it can).
    const QString &why() const { return m_why; }
    /// Deletes the entries older than `days` days before now (0: none).
    /// Returns how many went; -1 when the journal cannot be written.
    int prune(int days, const QDateTime &now = QDateTime::currentDateTimeUtc());

    /// The journal installed for the program (setWriteJournal), or null.
    static Journal *installed();
    /// Installs a journal for the program (not owned; null for none).
    static void install(Journal *journal);

    // Recording. Each start records a pending entry and returns its id.
    // \throws DbError when the entry cannot be recorded.
    qint64 rowWriteStarts(const ResultSet &rs, qint64 row, const std::map<int, QVariant> &changes) override;
    void writeEnded(qint64 entry, const DbError *failure, qint64 rows) override;
    void rowWritten(qint64 entry, const ResultSet &rs, qint64 row) override;
    void writeDone(qint64 entry, qint64 rows, const QString &note) override;
    qint64 scriptStarts(const Connection &conn, const QString &script);
    /// Before the rows of a table are replaced: `before` holds them as they
    /// are (every column), `columns` and `after` what replaces them.
    qint64 listWriteStarts(const ResultSet &before, const QStringList &columns, const std::vector<QVariantList> &after);
    /// Records a prepared entry (time, status pending, undoes set here).
    qint64 start(JournalEntry entry);
    /// Marks an entry done or failed (with the reason); rows when known.
    void finish(qint64 entry, JournalStatus status, const QString &message = {}, qint64 rows = -1);

    /// While one lives, the entries started record that they put back `entry`.
    class UndoScope {
    public:
        UndoScope(Journal &journal, qint64 entry) : m_journal(journal), m_previous(journal.m_undoing)
        {
            journal.m_undoing = entry;
        }
        ~UndoScope() { m_journal.m_undoing = m_previous; }
        UndoScope(const UndoScope &) = delete;
        UndoScope &operator=(const UndoScope &) = delete;

    private:
        Journal &m_journal;
        qint64 m_previous;
    };

    // Reading.
    /// The entries the filter lets through, newest first.
    std::vector<JournalEntry> entries(const JournalFilter &filter = {}) const;
    std::optional<JournalEntry> entry(qint64 id) const;

private:
    void fail(const QString &why);
    /// Runs f on the journal's own thread, where its file is used, and waits for it.
    void onThread(const std::function<void()> &f) const;
    void closeHere();
    bool openHere(const QString &path);
    int pruneHere(int days, const QDateTime &now);
    qint64 startHere(JournalEntry &e);
    void finishHere(qint64 entry, JournalStatus status, const QString &message, qint64 rows);
    void setAfterHere(qint64 entry, JournalCell::Role role, const QString &column, const QVariant &after);
    std::vector<JournalEntry> query(const JournalFilter &filter, qint64 id) const;
    std::vector<JournalEntry> queryHere(const JournalFilter &filter, qint64 id) const;
    /// \throws DbError with the user's message when the journal cannot be written
    void requireWritable() const;

    QString m_connectionName;
    QString m_path;
    QString m_why;
    bool m_open = false;
    qint64 m_undoing = 0;
    std::unique_ptr<DbWorker> m_worker;
};

/// A script about to run on conn, recorded in the installed journal unless
/// it is one reading SELECT (or there is no journal or connection).
/// \throws DbError when the journal cannot record it: the script must not run
JournaledWrite journalScript(const Connection *conn, const QString &script);
/// The rows of before's table about to be replaced by `after` (in `columns`),
/// recorded in the installed journal.
/// \throws DbError when the journal cannot record it
JournaledWrite journalListWrite(const ResultSet &before, const QStringList &columns,
                                const std::vector<QVariantList> &after);

/// The text of a value as the journal window shows it: NULL, "" for empty
/// text, bytes in hexadecimal (0x…), text as it stands.
QString journalValueText(const QVariant &value);
/// One line for what an entry changed: "column: before → after" for each
/// changed column ("；" between them), the script for a script, the
/// categories added, changed and removed for a list.
QString journalChangeText(const JournalEntry &entry);
/// The columns that located the row: "column=value, …".
QString journalKeyText(const JournalEntry &entry);
/// 已写入, 未写入, 结果不明 (pending or unknown, with why), with 已撤销 when a later entry put it back.
QString journalStatusText(const JournalEntry &entry);

} // namespace nv

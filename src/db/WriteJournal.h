#pragma once

#include <QVariant>
#include <QtGlobal>
#include <map>

namespace nv {

class DbError;
class ResultSet;

/// Where the program records every row it writes before it writes it (the
/// edit journal of src/journal installs itself here). The edit grid's row
/// write lives below the journal, so it reaches it through this interface.
class WriteJournal {
public:
    virtual ~WriteJournal() = default;
    /// Before the changes (field index -> new value, a null QVariant for
    /// Null) of record `row` of rs are written: records them as a pending
    /// entry, committed, and returns the entry's id.
    /// \throws DbError when the entry cannot be recorded: the change must then not be sent.
    virtual qint64 rowWriteStarts(const ResultSet &rs, qint64 row, const std::map<int, QVariant> &changes) = 0;
    /// After the change: marks the entry done (failure null; rows changed,
    /// -1 when not known) or failed. Never throws; an entry that cannot be
    /// marked stays pending.
    virtual void writeEnded(qint64 entry, const DbError *failure, qint64 rows) = 0;
    /// The same for a write that is done, with a note of how it went.
    virtual void writeDone(qint64 entry, qint64 rows, const QString &note)
    {
        (void)note;
        writeEnded(entry, nullptr, rows);
    }
    /// After the row write of `entry` landed: records what the server gave
    /// the row (its row version, read back into rs's record `row`).
    virtual void rowWritten(qint64 entry, const ResultSet &rs, qint64 row)
    {
        (void)entry;
        (void)rs;
        (void)row;
    }
};

/// The journal installed for the program; null when none is (most tests).
WriteJournal *writeJournal();
/// Installs a journal (not owned; null for none). Returns the previous one.
WriteJournal *setWriteJournal(WriteJournal *journal);

/// One journaled write at its call site: done() after the write, failed()
/// when it fails; a write that goes neither way (an exception passing by)
/// is marked failed without a reason.
class JournaledWrite {
public:
    /// A row write, recorded in the installed journal (when there is one).
    /// \throws DbError when the journal cannot record the write
    JournaledWrite(const ResultSet &rs, qint64 row, const std::map<int, QVariant> &changes);
    /// An entry that journal has started (a null journal records nothing).
    JournaledWrite(WriteJournal *journal, qint64 entry) : m_journal(journal), m_entry(entry) {}
    /// done() after a row write records what the server gave the row (WriteJournal::rowWritten).
    JournaledWrite(JournaledWrite &&other) noexcept;
    ~JournaledWrite();
    JournaledWrite(const JournaledWrite &) = delete;
    JournaledWrite &operator=(const JournaledWrite &) = delete;
    JournaledWrite &operator=(JournaledWrite &&) = delete;

    /// note: what the entry says beside "done" (e.g. how a script's batches went).
    void done(qint64 rows = -1, const QString &note = {});
    void failed(const DbError &error, qint64 rows = -1);

private:
    WriteJournal *m_journal = nullptr;
    qint64 m_entry = 0;
    const ResultSet *m_rs = nullptr; // a row write's result and record
    qint64 m_row = -1;
};

} // namespace nv

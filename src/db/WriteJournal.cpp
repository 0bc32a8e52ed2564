/*
 * Keeps the pointer to the installed journal and ties a write to an entry that is ended once:
 * done() and failed() clear m_journal after reporting, so the destructor reports only a write that
 * neither of them closed.
 */
#include "db/WriteJournal.h"

#include "db/DbError.h"

#include <utility>

namespace nv {

namespace {

WriteJournal *&installed()
{
    static WriteJournal *journal = nullptr;
    return journal;
}

} // namespace

WriteJournal *writeJournal()
{
    return installed();
}

WriteJournal *setWriteJournal(WriteJournal *journal)
{
    WriteJournal *previous = installed();
    installed() = journal;
    return previous;
}

JournaledWrite::JournaledWrite(const ResultSet &rs, qint64 row, const std::map<int, QVariant> &changes)
    : m_journal(writeJournal()), m_rs(&rs), m_row(row)
{
    if (m_journal)
        m_entry = m_journal->rowWriteStarts(rs, row, changes);
}

// Emptying the source's journal pointer leaves its destructor nothing to report, so the entry is
// ended by the new object alone.
JournaledWrite::JournaledWrite(JournaledWrite &&other) noexcept
    : m_journal(std::exchange(other.m_journal, nullptr)), m_entry(other.m_entry), m_rs(other.m_rs), m_row(other.m_row)
{
}

JournaledWrite::~JournaledWrite()
{
    if (m_journal) {
        const DbError unknown{QString()};
        m_journal->writeEnded(m_entry, &unknown, -1);
    }
}

void JournaledWrite::done(qint64 rows, const QString &note)
{
    // m_rs is null when the caller had already started the entry; there is no row to record then.
    if (m_journal && m_rs)
        m_journal->rowWritten(m_entry, *m_rs, m_row);
    if (m_journal)
        m_journal->writeDone(m_entry, rows, note);
    m_journal = nullptr;
}

void JournaledWrite::failed(const DbError &error, qint64 rows)
{
    if (m_journal)
        m_journal->writeEnded(m_entry, &error, rows);
    m_journal = nullptr;
}

} // namespace nv

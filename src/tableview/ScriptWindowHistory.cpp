/*
 * Merges the scripts run in this session with earlier ones from the journal and walks the merged
 * list by index. The walk's state is a position and a saved draft. scripts() rebuilds the list on
 * each call, so startWalk belongs after add or setEarlier, which can shift what an index points
 * at.
 */
#include "tableview/ScriptWindowHistory.h"

#include "db/Connection.h"
#include "journal/Journal.h"

namespace nv {

void ScriptHistory::add(const QString &script)
{
    if (script.trimmed().isEmpty())
        return;
    // The comparison is exact, so scripts that differ in case or spacing stay separate entries.
    m_session.removeAll(script);
    m_session.prepend(script);
}

void ScriptHistory::setEarlier(const QStringList &scripts)
{
    m_earlier = scripts;
}

QStringList ScriptHistory::scripts() const
{
    QStringList all = m_session;
    for (const QString &s : m_earlier)
        if (!all.contains(s))
            all << s;
    return all;
}

void ScriptHistory::startWalk(const QString &draft)
{
    m_draft = draft;
    m_position = -1;
}

bool ScriptHistory::older(const QString &shown, QString *text)
{
    const QStringList all = scripts();
    // Saved only on the step that leaves the draft; further back, shown is a history entry and
    // must not overwrite it.
    if (m_position == -1)
        m_draft = shown;
    int next = m_position + 1;
    // The draft may equal the newest script: no step that shows the same text.
    while (next < all.size() && all[next] == shown)
        ++next;
    if (next >= all.size())
        return false;
    m_position = next;
    *text = all[next];
    return true;
}

bool ScriptHistory::newer(QString *text)
{
    if (m_position < 0)
        return false;
    --m_position;
    *text = m_position < 0 ? m_draft : scripts().value(m_position);
    return true;
}

QString ScriptHistory::select(int index, const QString &shown)
{
    const QStringList all = scripts();
    if (index < 0 || index >= all.size())
        return shown;
    if (m_position == -1)
        m_draft = shown;
    m_position = index;
    return all[index];
}

QStringList journalScripts(const Connection *conn, int limit)
{
    QStringList out;
    Journal *journal = Journal::installed();
    if (!journal || !conn)
        return out;
    JournalFilter filter;
    filter.databases = {journalLabel(*conn)};
    // The limit counts distinct scripts kept, not journal entries read; their order is the one
    // entries() returns.
    for (const JournalEntry &e : journal->entries(filter)) {
        if (e.kind != JournalKind::Script || e.script.trimmed().isEmpty() || out.contains(e.script))
            continue;
        out << e.script;
        if (out.size() >= limit)
            break;
    }
    return out;
}

} // namespace nv

#pragma once

#include <QString>
#include <QStringList>

namespace nv {

class Connection;

/// The scripts the script window offers again, newest first: those run in
/// this session, then the journal's earlier ones on the same database. A
/// position walks through them (Ctrl+Up older, Ctrl+Down newer); before the
/// first step back the editor's own text is the draft, given back when the
/// walk comes forward again.
class ScriptHistory {
public:
    /// A script run now: first in the list (an equal one further back goes).
    void add(const QString &script);
    /// The journal's earlier scripts (newest first), after the session's.
    void setEarlier(const QStringList &scripts);
    /// Every script, newest first, each once.
    QStringList scripts() const;

    /// Starts a walk from the editor's text.
    void startWalk(const QString &draft);
    /// One step back (older) or forward (newer) from the text now shown;
    /// the text to show, or none when there is no step that way.
    bool older(const QString &shown, QString *text);
    bool newer(QString *text);
    /// The position of the text shown: -1 the draft, else an index of scripts().
    int position() const { return m_position; }
    /// Shows the script at index of scripts() (the drop-down's choice).
    QString select(int index, const QString &shown);

private:
    QStringList m_session;
    QStringList m_earlier;
    QString m_draft;
    int m_position = -1;
};

/// The scripts the installed journal recorded on the connection's database,
/// newest first (at most limit); none without a journal.
QStringList journalScripts(const Connection *conn, int limit = 200);

} // namespace nv

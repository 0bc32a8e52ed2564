#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <vector>

namespace nv {

class Connection;
class Journal;

/// What became of one entry chosen for undo.
struct UndoOutcome {
    enum class Result {
        Undone,       ///< the "before" values are back (itself journaled)
        ChangedSince, ///< the row no longer holds the "after" values: not touched
        NotUndoable,  ///< a script, a write that failed, one undone already, another database
        Failed,       ///< the database or the journal refused it
    };
    qint64 entry = 0;
    Result result = Result::Failed;
    QString table;   ///< the table the entry changed
    QString message; ///< why it was not undone
};

/// Writes a table's rows as a whole (the owner of the list, for a List
/// entry: the dictionary's category save), journaled as any save.
/// \throws DbError
using ListWriter = std::function<void(Connection &conn, const QString &table, const QStringList &columns,
                                      const std::vector<QVariantList> &rows)>;

/// Puts the chosen entries back, newest first, each through the same row
/// write (and conflict detection) as an edit: the row is located by its key
/// and the journal's "after" values and given its "before" values; a row
/// that holds other values now is left as it is (ChangedSince). A List entry
/// is put back by listWriter when the table holds exactly the journal's
/// "after" rows. Each undo is journaled as an entry that undoes the other.
/// An entry is undone on the connection (of those given) that reaches its
/// server and database.
std::vector<UndoOutcome> undoEntries(Journal &journal, const std::vector<Connection *> &connections,
                                     std::vector<qint64> entries, const ListWriter &listWriter = {});

} // namespace nv

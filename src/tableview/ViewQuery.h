#pragma once

#include "db/DbJob.h"

#include <QString>
#include <memory>

namespace nv {

class Connection;
class FlexGrid;
class LoadProgress;
class ResultSet;

/// Whose text a view query is: the program's own (table mode: exactly one
/// statement, anything more is refused) or the user's accepted script (run as typed).
enum class QueryText { Built, Script };

/// Opens the SQL on the connection (Session::connectionFor gives the one of a
/// dictionary database label) as a client-side, static,
/// optimistic result set. progress, when given, is told how the rows are
/// read and can stop the read (the result is then partial).
/// \throws DbError (also when there is no connection)
/// `hooks` say what the waiting thread does while the rows come, `waitText`
/// what a progress window says.
std::shared_ptr<ResultSet> openViewResult(const QString &sql, Connection *conn, LoadProgress *progress = nullptr,
                                          QueryText kind = QueryText::Built, const WaitHooks &hooks = {},
                                          const QString &waitText = {});

/// The table name as the view's statements write it on the connection:
/// unchanged when it reads as a name, else delimited for the connection's
/// SQL (a table named "Order Details" as [Order Details]).
QString viewTableName(const QString &tableName, const Connection *conn);

/// "select * from " + table + " where 1=1 " + text, or the text alone when
/// the table name is empty.
QString viewQueryText(const QString &tableName, const QString &text);

/// Opens the view query on the connection and binds it to the grid (one row per
/// record, one column per field, no header row of its own). Returns the
/// bound result.
/// \throws DbError
std::shared_ptr<ResultSet> bindViewQuery(const QString &tableName, Connection *conn, FlexGrid &grid,
                                         const QString &text, LoadProgress *progress = nullptr,
                                         QueryText kind = QueryText::Built);

/// After a failed load: opens a connection that was left closed again (errors
/// ignored), so that the next action can work. A connection the server
/// dropped reopens itself before its next statement (Connection::isDropped).
/// Returns true when it reopened.
bool recoverConnection(Connection *conn);

/// Binds an already opened result to the grid the same way.
void bindViewResult(std::shared_ptr<ResultSet> rs, FlexGrid &grid);

} // namespace nv

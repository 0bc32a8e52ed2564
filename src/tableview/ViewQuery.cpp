#include "tableview/ViewQuery.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"

namespace nv {

std::shared_ptr<ResultSet> openViewResult(const QString &sql, Connection *conn, LoadProgress *progress, QueryText kind,
                                          const WaitHooks &hooks, const QString &waitText)
{
    if (!conn)
        throw DbError(QStringLiteral("没有打开的数据库连接，请重新注册。"));
    if (sql.trimmed().isEmpty())
        throw DbError(QStringLiteral("没有要查询的数据表或语句。"));
    auto rs = std::make_shared<ResultSet>();
    rs->setProgress(progress);
    rs->setWaitHooks(hooks);
    rs->setWaitText(waitText);
    if (kind == QueryText::Script)
        rs->openScript(sql, conn, ResultMode::Editable);
    else
        rs->open(sql, conn, ResultMode::Editable);
    rs->setProgress(nullptr); // the progress object need not outlive the read
    rs->setWaitHooks({});
    return rs;
}

QString viewTableName(const QString &tableName, const Connection *conn)
{
    // A null or closed connection is not asked for its dialect; SQLite's naming rules stand in.
    return sqlTableName(conn && conn->state() == 1 ? conn->dialect() : SqlDialect::Sqlite, tableName);
}

QString viewQueryText(const QString &tableName, const QString &text)
{
    if (tableName.isEmpty())
        return text;
    // The "where 1=1" lets text be empty or start with "and": table T with "and a=1" gives "select
    // * from T where 1=1 and a=1".
    return QStringLiteral("select * from ") + tableName + QStringLiteral(" where 1=1 ") + text;
}

bool recoverConnection(Connection *conn)
{
    // A connection the server dropped is marked so by the failing statement
    // and opened again by the connection itself before its next statement;
    // only one that was left closed is opened again here.
    if (!conn || conn->state() == 1 || conn->isDropped() || conn->connectionString().isEmpty())
        return false;
    try {
        conn->reopen();
    } catch (const DbError &) {
        return false;
    }
    return true;
}

void bindViewResult(std::shared_ptr<ResultSet> rs, FlexGrid &grid)
{
    grid.setDataSource(std::move(rs));
}

std::shared_ptr<ResultSet> bindViewQuery(const QString &tableName, Connection *conn, FlexGrid &grid,
                                         const QString &text, LoadProgress *progress, QueryText kind)
{
    // An empty name must stay empty, because viewQueryText takes it as the sign to run text alone.
    const QString table = tableName.isEmpty() ? QString() : viewTableName(tableName, conn);
    std::shared_ptr<ResultSet> rs = openViewResult(viewQueryText(table, text), conn, progress, kind);
    bindViewResult(rs, grid);
    return rs;
}

} // namespace nv

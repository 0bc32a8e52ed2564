/*
 * Begins a transaction in the constructor and keeps in m_open whether it is still pending, so that
 * the destructor rolls back just when neither a commit nor a failed commit has ended it.
 */
#include "db/Transaction.h"

#include "db/DbError.h"
#include "db/DbJob.h"

#include <QSqlError>

namespace nv {

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction())
        throw dbErrorFrom(m_db.lastError());
    m_open = true;
}

Transaction::~Transaction()
{
    if (m_open)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_open)
        return;
    if (DbJob::currentCancelled())
        throw DbError(QStringLiteral("操作已取消，修改已撤销。")); // rolled back with the object
    commitNow();
}

void Transaction::commitNow()
{
    if (!m_open)
        return;
    if (!m_db.commit()) {
        // Read before the rollback, which may replace the connection's last error.
        const QSqlError e = m_db.lastError();
        m_db.rollback();
        m_open = false;
        throw dbErrorFrom(e);
    }
    m_open = false;
}

} // namespace nv

#pragma once

#include <QSqlDatabase>

namespace nv {

/// A transaction on a database that rolls back when it goes out of scope
/// without commit(). Used on the database's own thread (DbWorker).
class Transaction {
public:
    /// \throws DbError when the transaction cannot begin
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    /// Commits, unless the job on this thread was asked to stop: then
    /// nothing is committed (the object rolls back when it goes).
    /// \throws DbError when it was asked to stop, or when the commit fails
    /// (the transaction is then rolled back)
    void commit();
    /// Commits without looking for a stop (the caller has decided it).
    /// \throws DbError when the commit fails (the transaction is then rolled back)
    void commitNow();

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace nv

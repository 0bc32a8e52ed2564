#pragma once

#include "db/DbJob.h"
#include "tableview/GridSnapshot.h"
#include "ui/LoadProgressDialog.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>
#include <vector>

namespace nv {

class CellStore;
class Connection;
struct FieldInfo;
class ResultSet;
class TableView;

/// One load of the table view's grid, from its start to its end, with a
/// state of its own: what was on screen before (for a load the server never
/// answers), the rows shown so far while the read goes on, its progress
/// window and its stop. The view starts it (the constructor: commands off,
/// grid emptied), the waiter feeds it on each tick while the rows come
/// (tick), and it finishes with the whole result, the rows so far or the
/// failure (finish); the destructor gives the view its commands back. It
/// reaches the grid through the view each time and holds none.
class TableLoad {
public:
    /// How a load ended for the view.
    enum class Outcome {
        Shown,
        Failed,
        /// A script without rows: the table shown before it is to be read again (a load of its own).
        TableAgain,
    };

    explicit TableLoad(TableView &view);
    ~TableLoad();
    TableLoad(const TableLoad &) = delete;
    TableLoad &operator=(const TableLoad &) = delete;

    /// Reads, shows what came and tells the user what they must know.
    Outcome run();
    /// 停止读取 and the progress window's 取消: stops the read (once).
    void stop();

private:
    /// While the read runs, whenever the waiter looks (at once, when the
    /// first screen of rows is stored, and now and then): puts the rows read
    /// so far on screen once a screen of them is there, adds those that came
    /// since, shows the progress window when none has come in time, and
    /// tells the count.
    void tick(const DbJob &job);
    void showRowsSoFar(const std::vector<FieldInfo> &fields, std::shared_ptr<const CellStore> cells);
    /// The read on the connection's thread: the result, or empty with `failure` set.
    std::shared_ptr<ResultSet> read(QString &failure, bool &linkLost);
    /// The whole result in place of the rows so far (or what stays after a failure).
    Outcome finish(std::shared_ptr<ResultSet> rs, QString failure, bool linkLost, qint64 trialMs);

    TableView &m_view;
    QElapsedTimer m_clock;
    Connection *m_conn = nullptr;
    QString m_what;
    GridSnapshot m_before; // what was on screen when the load began
    bool m_sameAsShown = false;
    QString m_summaryBefore;
    std::unique_ptr<LoadProgressDialog> m_window;
    std::shared_ptr<ResultSet> m_preview; // the rows so far, once on screen
    bool m_stopped = false;
    qint64 m_lastFillMs = 0; // when the rows so far were last added to the grid
};

} // namespace nv

#pragma once

#include "db/LoadProgress.h"
#include "tableview/TableView.h"
#include "ui/LoadProgressDialog.h"

#include <QElapsedTimer>
#include <memory>

namespace nv {

class Connection;
class ResultSet;

/// What the table view keeps while a load runs: the clock, the connection to
/// stop, its progress window and the rows shown so far.
struct TableView::LoadWatch {
    QElapsedTimer clock;
    Connection *conn = nullptr;
    QString what;
    std::unique_ptr<LoadProgressDialog> window;
    std::shared_ptr<ResultSet> preview; // the rows so far, once on screen
    bool stopped = false;
    qint64 lastFillMs = 0; // when the rows so far were last added to the grid
};

} // namespace nv

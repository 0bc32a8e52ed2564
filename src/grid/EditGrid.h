#pragma once

#include "grid/EditGridModel.h"

#include <QTableView>
#include <memory>

namespace nv {

class ResultSet;

/// The bound data grid of the table view's edit mode: every field of a
/// result set, headed by the field names, with editable cells. The edits of
/// a row are written when the user leaves the row; a failed write shows the
/// driver's message and puts the user back on the row with the edits kept.
/// Escape drops the row's edits; Ctrl+0 makes the current cell Null.
class EditGrid : public QTableView {
    Q_OBJECT
public:
    explicit EditGrid(QWidget *parent = nullptr);
    ~EditGrid() override;

    /// Binds a result; every column is shown again.
    void setDataSource(std::shared_ptr<ResultSet> rs);
    std::shared_ptr<ResultSet> dataSource() const { return m_model->resultSet(); }
    EditGridModel &gridModel() { return *m_model; }

    /// Writes the row with waiting edits now (before the grid is hidden or
    /// rebound). Returns false, after showing the message, when it fails.
    bool submitPending();
    /// Makes the current cell Null.
    void setCurrentNull();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<EditGridModel> m_model;
    bool m_reverting = false;
};

} // namespace nv

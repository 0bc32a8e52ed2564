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
/// Escape drops the row's edits; Ctrl+0 makes the current cell Null, Delete
/// empties a text cell (both edits of the row, written as typed ones are).
/// A range of cells can be selected (Ctrl+A: all); Ctrl+C copies it as
/// tab-separated text, Ctrl+Shift+C under its header line. Text cut short
/// by its column ends in "…" and shows whole in a tooltip. A row
/// that another user changed meanwhile is refused; the user chooses between
/// editing on and dropping the edits for the database's row (rowDropped).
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
    /// rebound), the open cell editor's text included. Returns false, after
    /// showing the message, when it fails and the edits stay.
    bool submitPending();
    /// Before the grid goes: writes the waiting edits; when that fails, asks
    /// whether to write again, drop the edits or stay. False when the user
    /// stays (the edits are kept).
    bool settlePending();
    /// Takes the text of the cell editor that is open into the row's edits.
    void commitOpenEditor();
    bool hasPendingEdits() const { return m_model->pendingRow() >= 0; }

signals:
    /// The user dropped a refused row's edits to see the database's row: the
    /// view should read its rows again.
    void rowDropped();

public:
    /// Makes the current cell Null.
    void setCurrentNull();
    /// Empties the current cell when it holds text (other kinds keep their value).
    void clearCurrentText();
    /// The whole text of the cell at a viewport point when the grid cuts it
    /// short; empty otherwise.
    QString cutTextAt(const QPoint &pos) const;

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    std::unique_ptr<EditGridModel> m_model;
    bool m_reverting = false;
};

} // namespace nv

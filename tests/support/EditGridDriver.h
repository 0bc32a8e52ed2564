#pragma once

#include <QModelIndex>
#include <QString>

class QLineEdit;

namespace nv {
class EditGrid;
}

namespace nv::test {

/// Drives an edit grid as the user does: opens a cell's editor, types and
/// confirms, and leaves the row (which writes its edits).
class EditGridDriver {
public:
    explicit EditGridDriver(EditGrid &grid) : m_grid(grid) {}

    QModelIndex at(int row, int col) const;
    /// The text the grid shows in a cell.
    QString shown(int row, int col) const;
    /// Opens the cell's editor, replaces its text (empty: erases it; null:
    /// leaves it untouched) and confirms with Return. False when no editor opened.
    bool typeInto(int row, int col, const QString &text);
    /// Makes another row current (the edited row is written first).
    void leaveTo(int row, int col = 0);
    /// The cell editor that is open, or null.
    QLineEdit *openEditor() const;
    /// The delegate commits and closes on a queued call; the closed editor is deleted later.
    static void finishEditor();

private:
    EditGrid &m_grid;
};

} // namespace nv::test

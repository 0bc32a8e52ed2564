#pragma once

#include "grid/EditGrid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

namespace nv::test {

/// The edit grid's open cell editor, or null.
inline QLineEdit *openCellEditor(EditGrid &grid)
{
    for (QLineEdit *e : grid.findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

/// The delegate commits and closes on a queued call; the closed editor is deleted later.
inline void finishCellEditor()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

/// Types text into a cell through its editor, as the user does (empty text
/// erases the cell's text). False when no editor opened.
inline bool typeIntoCell(EditGrid &grid, int row, int col, const QString &text)
{
    const QModelIndex at = grid.gridModel().index(row, col);
    grid.setCurrentIndex(at);
    grid.edit(at);
    QLineEdit *editor = openCellEditor(grid);
    if (!editor)
        return false;
    editor->selectAll();
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Backspace);
    else
        editor->insert(text); // as typed (keyClicks knows ASCII only)
    QTest::keyClick(editor, Qt::Key_Return);
    finishCellEditor();
    return true;
}

} // namespace nv::test

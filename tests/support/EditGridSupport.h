#pragma once

#include "db/Connection.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace nv::test {

/// Opens sql on conn as the edit grid opens its rows (client side, static,
/// optimistic), binds the result to the grid and shows it.
inline void bindEditable(EditGrid &grid, std::shared_ptr<ResultSet> &rs, Connection &conn, const QString &sql)
{
    rs = std::make_shared<ResultSet>();
    rs->open(sql, &conn, ResultMode::Editable);
    ASSERT_TRUE(rs->isUpdatable()) << rs->notUpdatableReason().toStdString();
    grid.setDataSource(rs);
    grid.resize(500, 300);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
}

/// The grid's visible cell editor; nullptr when none is open.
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

/// Opens the cell's editor, replaces its text as the user types it (empty:
/// erases it; a null QString: leaves it untouched) and confirms with Return.
/// False when no editor opened.
inline bool typeIntoCell(EditGrid &grid, int row, int col, const QString &text)
{
    const QModelIndex cell = grid.gridModel().index(row, col);
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    QLineEdit *editor = openCellEditor(grid);
    if (!editor)
        return false;
    if (!text.isNull()) {
        editor->selectAll();
        if (text.isEmpty())
            QTest::keyClick(editor, Qt::Key_Backspace);
        else
            editor->insert(text); // as typed (keyClicks knows ASCII only)
    }
    QTest::keyClick(editor, Qt::Key_Return);
    finishCellEditor();
    return true;
}

} // namespace nv::test

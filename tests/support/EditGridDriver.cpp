/*
 * Forwards a test's cell actions to the grid and to the helpers of EditGridSupport.h, with rows
 * and columns counted in the grid's own model.
 */
#include "support/EditGridDriver.h"

#include "grid/EditGrid.h"
#include "support/EditGridSupport.h"

namespace nv::test {

QModelIndex EditGridDriver::at(int row, int col) const
{
    return m_grid.gridModel().index(row, col);
}

QString EditGridDriver::shown(int row, int col) const
{
    return m_grid.gridModel().data(at(row, col)).toString();
}

QLineEdit *EditGridDriver::openEditor() const
{
    return openCellEditor(m_grid);
}

bool EditGridDriver::typeInto(int row, int col, const QString &text)
{
    return typeIntoCell(m_grid, row, col, text);
}

void EditGridDriver::finishEditor()
{
    finishCellEditor();
}

// Works through the current cell alone, so a target in the same row does not leave that row.
void EditGridDriver::leaveTo(int row, int col)
{
    m_grid.setCurrentIndex(at(row, col));
}

} // namespace nv::test

/*
 * Shows a cell's whole text as a tool tip, or takes down an open tip when there is no text.
 */
#include "grid/CellTip.h"

#include <QHelpEvent>
#include <QToolTip>

namespace nv {

void showCellTip(QHelpEvent *help, const QString &whole, QWidget *viewport, const QRect &cell)
{
    if (whole.isEmpty()) {
        QToolTip::hideText();
        help->ignore();
    } else {
        QToolTip::showText(help->globalPos(), whole, viewport, cell);
    }
}

} // namespace nv

#pragma once

#include <QRect>
#include <QString>

class QHelpEvent;
class QWidget;

namespace nv {

/// Answers a grid's tool-tip event: the cell's whole text over the cell
/// where the cell cuts it, no tip (and the event ignored) where `whole` is
/// empty because the text shows whole.
void showCellTip(QHelpEvent *help, const QString &whole, QWidget *viewport, const QRect &cell);

} // namespace nv

#pragma once

#include <QString>

class QWidget;

namespace nv {
class FlexGridView;
}

namespace nv::test {

/// Double-clicks a cell of a grid view with the mouse.
void doubleClickCell(FlexGridView *view, int row, int col);
/// Presses a key on a widget.
void pressKey(QWidget *w, int key);
/// Types text into a focused-able widget key by key.
void typeText(QWidget *w, const QString &text);

} // namespace nv::test

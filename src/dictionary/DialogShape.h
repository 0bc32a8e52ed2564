#pragma once

#include <QString>

class QDialog;
class QPushButton;
class QWidget;

namespace nv::dict {

/// Puts a control at a position and size given in twips.
void place(QWidget *w, int left, int top, int width, int height);

/// A fixed dialog of the given client size in twips: no minimise or
/// maximise box, not shown in the taskbar.
void shapeFixedDialog(QDialog *dialog, const QString &objectName, const QString &caption, int width, int height);

/// Centres a window on the screen it is on.
void centreOnScreen(QWidget *w);

/// A button that Enter never presses by default (the dialogs handle Enter themselves).
QPushButton *plainButton(const QString &objectName, const QString &caption, QWidget *parent);

/// Reports a failing dictionary statement.
void reportDictError(QWidget *parent, const QString &what, const QString &description);

} // namespace nv::dict

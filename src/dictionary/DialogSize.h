#pragma once

#include <QSize>
#include <QString>

class QDialog;

namespace nv::dict {

/// Lets a dialog shaped by shapeFixedDialog be resized (never below the size
/// it was shaped to, its design size) and gives it the size it had when it
/// was last closed. The size is kept in Server.INI, section [WindowSize],
/// under the given key, as "width,height" in twips.
void makeResizable(QDialog *dialog, const QString &key);

/// The size stored under key (an invalid size when none or not readable).
QSize storedDialogSize(const QString &key);
/// Stores the dialog's size under key (done when a resizable dialog closes).
void storeDialogSize(const QDialog *dialog, const QString &key);

/// How far the dialog is larger than its design size, in pixels.
QSize growthOf(const QDialog *dialog);

} // namespace nv::dict

#pragma once

#include <QString>
#include <functional>

class QWidget;
class QDialog;

namespace nv::ui {

enum class Icon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };
enum class Buttons { Ok = 0, OkCancel = 1, YesNoCancel = 3, YesNo = 4 };
enum class Answer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct Message {
    QString text;
    QString title;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
};

/// The one way windows talk to the user through message boxes and modal
/// dialogs. The program installs a seam that shows real windows; tests
/// install one that records the messages and answers them.
class Seam {
public:
    virtual ~Seam() = default;
    virtual Answer message(QWidget *parent, const Message &m) = 0;
    /// Shows a dialog modally and returns its result code.
    virtual int execDialog(QDialog &dialog) = 0;
};

/// The program's title, used when a message names no other.
inline const QString AppTitle = QStringLiteral("Norvane");

/// Shows a message box (default title "Norvane").
Answer messageBox(const QString &text, Icon icon = Icon::None, const QString &title = {}, Buttons buttons = Buttons::Ok,
                  QWidget *parent = nullptr);
/// Shows a dialog modally through the seam.
int execModal(QDialog &dialog);

/// The window a message box for parent stands on, centred: the parent's
/// window while it is shown; else the window the user works in (the active
/// one, or the one shown last); null when no window is shown (the box then
/// stands in the middle of the screen).
QWidget *messageAnchor(QWidget *parent);

/// A tooltip that shows the text as it stands: Qt takes a tooltip that looks
/// like markup for markup, so such a text is given escaped.
QString plainToolTip(const QString &text);

/// Installs a seam; nullptr restores the real one. Returns the previous seam.
Seam *setSeam(Seam *seam);

} // namespace nv::ui

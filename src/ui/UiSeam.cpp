/*
 * Routes message boxes and modal dialogs through one replaceable object. The free functions fill
 * in defaults and pass the call to the active seam, which is the installed one or, when there is
 * none, a built-in one that opens real Qt windows. The choice is made anew at each call, so a
 * newly installed seam takes effect from the next message on.
 */
#include "ui/UiSeam.h"

#include <QDialog>
#include <QMessageBox>
#include <QTextDocument>

namespace nv::ui {

QString plainToolTip(const QString &text)
{
    // A text such as "<b>x</b>" is escaped so that its tags are displayed. The pre-wrap style
    // keeps line breaks and repeated spaces, which HTML would collapse.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style='white-space:pre-wrap'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

namespace {

/// Shows real windows: a message box with the given icon, title and buttons.
class RealSeam : public Seam {
public:
    Answer message(QWidget *parent, const Message &m) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(m.title.isEmpty() ? AppTitle : m.title);
        box.setTextFormat(Qt::PlainText);  // texts from files and databases are never markup
        box.setText(m.text);
        box.setIcon(iconOf(m.icon));
        switch (m.buttons) {
        case Buttons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case Buttons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            // Enter picks Cancel here, whereas the other choices default to going ahead.
            box.setDefaultButton(QMessageBox::Cancel);
            break;
        case Buttons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        }
        // Escape and the close button give Cancel or No (QMessageBox's escape button).
        switch (box.exec()) {
        case QMessageBox::Cancel:
            return Answer::Cancel;
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        // A box with only an OK button also ends here when it is dismissed with Escape, so Ok does
        // not prove that the button was clicked.
        default:
            break;
        }
        return Answer::Ok;
    }

    int execDialog(QDialog &dialog) override { return dialog.exec(); }

private:
    static QMessageBox::Icon iconOf(Icon icon)
    {
        switch (icon) {
        case Icon::Critical:
            return QMessageBox::Critical;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Information:
            return QMessageBox::Information;
        case Icon::None:
            break;
        }
        return QMessageBox::NoIcon;
    }
};

RealSeam &realSeam()
{
    static RealSeam seam;
    return seam;
}

// Returns a reference to the pointer so that setSeam can assign through it. A function-local
// static is ready even if it is used while other globals are being initialised.
Seam *&currentSeam()
{
    static Seam *seam = nullptr;
    return seam;
}

Seam &active()
{
    return currentSeam() ? *currentSeam() : realSeam();
}

} // namespace

Answer messageBox(const QString &text, Icon icon, const QString &title, Buttons buttons, QWidget *parent)
{
    Message m;
    m.text = text;
    // The title is filled in before the seam is called, so an installed seam also receives
    // "Norvane" instead of an empty title.
    m.title = title.isEmpty() ? AppTitle : title;
    m.icon = icon;
    m.buttons = buttons;
    return active().message(parent, m);
}

int execModal(QDialog &dialog)
{
    return active().execDialog(dialog);
}

// Ownership stays with the caller, who must keep the seam alive while it is installed. The result
// is null when the real seam was active, so passing it back restores the earlier state in either
// case.
Seam *setSeam(Seam *seam)
{
    Seam *previous = currentSeam();
    currentSeam() = seam;
    return previous;
}

} // namespace nv::ui

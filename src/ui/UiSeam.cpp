#include "ui/UiSeam.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QScreen>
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

/// A message box that stands centred on its window once it has its final
/// size (QMessageBox sizes itself only while it is being shown, after Qt
/// placed it for the size it had before), or on the screen without one.
class CentredMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        const QWidget *anchor = parentWidget() ? parentWidget()->window() : nullptr;
        const QScreen *s = anchor ? anchor->screen() : screen();
        const QPoint centre = anchor ? anchor->frameGeometry().center()
                              : s    ? s->availableGeometry().center()
                                     : QPoint();
        if (!anchor && !s)
            return;
        QRect r = frameGeometry();
        r.moveCenter(centre);
        move(r.topLeft());
    }
};

/// Shows real windows: a message box with the given icon, title and buttons.
class RealSeam : public Seam {
public:
    Answer message(QWidget *parent, const Message &m) override
    {
        // Centred on its window (Qt centres a dialog on its parent's window).
        CentredMessageBox box(messageAnchor(parent));
        box.setWindowTitle(m.title.isEmpty() ? AppTitle : m.title);
        box.setTextFormat(Qt::PlainText); // texts from files and databases are never markup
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

QWidget *messageAnchor(QWidget *parent)
{
    if (parent && parent->window()->isVisible())
        return parent->window();
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    // No window has the focus (yet): the one shown on top, a message box or
    // popup aside.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget *w = *it;
        if (w->isVisible() && !w->isMinimized() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
            !qobject_cast<QMessageBox *>(w))
            return w;
    }
    return nullptr;
}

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

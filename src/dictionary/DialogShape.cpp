/*
 * Gives the dictionary dialogs a common shape: measures in twips are turned into pixels, the
 * window flags are set for a fixed frame, and buttons and error boxes are made in one uniform way.
 */
#include "dictionary/DialogShape.h"

#include "grid/FlexGrid.h"
#include "ui/UiSeam.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

namespace nv::dict {

void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

void shapeFixedDialog(QDialog *dialog, const QString &objectName, const QString &caption, int width, int height)
{
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(caption);
    // CustomizeWindowHint turns off the default title bar hints, so the title and the close button
    // have to be named here.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(twipsToPixels(width), twipsToPixels(height));
}

void centreOnScreen(QWidget *w)
{
    QScreen *screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame includes title bar and borders, so the window is centred as a whole: on an area
    // 1000 pixels wide starting at 0, a frame of 300 goes to x = 350.
    const QSize frame = w->frameSize().isValid() ? w->frameSize() : w->size();
    w->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

QPushButton *plainButton(const QString &objectName, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

void reportDictError(QWidget *parent, const QString &what, const QString &description)
{
    ui::messageBox(what + QStringLiteral("\n") + description, ui::Icon::Exclamation, {}, ui::Buttons::Ok, parent);
}

} // namespace nv::dict

/*
 * Drives widgets with synthetic mouse and key events handed straight to QApplication::sendEvent,
 * so the handlers have run before a helper returns and neither an event loop nor the real pointer
 * takes part.
 */
#include "dictionary/WidgetDriver.h"

#include "grid/FlexGridView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace nv::test {

namespace {

void sendMouse(QWidget *target, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons)
{
    // The first button argument is the one that changed, while buttons is the state after the
    // event, so a release passes NoButton.
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

} // namespace

void doubleClickCell(FlexGridView *view, int row, int col)
{
    QRect cell = view->visualCellRect(row, col);
    // A cell that is not drawn (hidden row): click below every row.
    const QPoint pos = cell.isEmpty() ? QPoint(2, view->viewport()->height() - 2) : cell.center();
    QWidget *vp = view->viewport();
    // Qt reports a double click as press, release, double click, release: the double-click event
    // takes the place of the second press.
    sendMouse(vp, QEvent::MouseButtonPress, pos, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, pos, Qt::NoButton);
    sendMouse(vp, QEvent::MouseButtonDblClick, pos, Qt::LeftButton);
    sendMouse(vp, QEvent::MouseButtonRelease, pos, Qt::NoButton);
}

void pressKey(QWidget *w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

void typeText(QWidget *w, const QString &text)
{
    for (const QChar ch : text) {
        // With key code 0 the character travels in the event's text alone.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace nv::test

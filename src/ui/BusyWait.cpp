/*
 * Keeps the event loop turning while a DbJob runs and holds back user input aimed at anything but
 * the objects allowed. BusyWaiter::wait puts an InputBlocker on the application for the length of
 * the wait and hands waitInEventLoop a tick that creates, feeds, shows and hides the progress
 * window. That window joins the blocker's list as soon as it exists, or its cancel button would be
 * dead.
 */
#include "ui/BusyWait.h"

#include "ui/LoadProgressDialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <memory>

namespace nv::ui {

namespace {

int g_delayMs = LoadProgressDialog::DefaultShowAfterMs;

bool isUserInput(QEvent::Type t)
{
    switch (t) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

InputBlocker::InputBlocker(std::vector<QPointer<QObject>> allowed) : m_allowed(std::move(allowed))
{
    qApp->installEventFilter(this);
}

InputBlocker::~InputBlocker()
{
    qApp->removeEventFilter(this);
}

bool InputBlocker::allowed(const QObject *o) const
{
    // Climbs through the parents, so allowing a dialog also allows the buttons in it. A QPointer
    // whose object has died is null and matches nothing.
    for (; o; o = o->parent())
        for (const QPointer<QObject> &a : m_allowed)
            if (a == o)
                return true;
    return false;
}

bool InputBlocker::eventFilter(QObject *watched, QEvent *event)
{
    if (!isUserInput(event->type()))
        return false;
    // The window system's events reach a window first and its widget next:
    // they are judged at the widget.
    if (watched->isWindowType())
        return false;
    // Only the close box is kept from closing a window; the program closes what it wants.
    if (event->type() == QEvent::Close && !event->spontaneous())
        return false;
    if (allowed(watched))
        return false;
    // Returning true stops the event here; ignoring it as well tells the sender that a close
    // request was not accepted.
    event->ignore();
    return true;
}

void BusyWaiter::wait(DbJob &job)
{
    if (job.isSettled())
        return;
    InputBlocker blocker(job.hooks().inputTo);
    QElapsedTimer clock;
    clock.start();
    // Declared after the blocker and so destroyed before it: input stays held back until the
    // window is gone.
    std::unique_ptr<LoadProgressDialog> window;
    auto tick = [&] {
        if (job.hooks().tick)
            job.hooks().tick(job);
        const bool wanted = !job.hooks().needsProgressWindow || job.hooks().needsProgressWindow();
        // With a delay of 500, work that ends after 300 ms gets no window.
        if (!window && wanted && clock.elapsed() >= g_delayMs && !job.isDone()) {
            window = std::make_unique<LoadProgressDialog>(QApplication::activeWindow(), job.what());
            blocker.allow(window.get());
            QObject::connect(window.get(), &LoadProgressDialog::cancelRequested, [&job] { job.cancel(); });
        }
        if (!window)
            return;
        // Once cancelled the window stays until the work has stopped.
        if (wanted || window->isCancelled()) {
            // A write has no rows to count; -1 leaves the row figure out.
            window->setProgress(job.kind() != JobKind::Write ? job.rowCount() : -1, clock.elapsed());
            if (!window->isVisible()) {
                window->show();
                window->raise();
            }
        } else if (window->isVisible()) {
            window->hide();
        }
    };
    waitInEventLoop(job, tick);
}

void installBusyWaiter()
{
    static BusyWaiter waiter;
    setDbWaiter(&waiter);
}

void setBusyWindowDelayMs(int ms)
{
    g_delayMs = ms;
}
int busyWindowDelayMs()
{
    return g_delayMs;
}

} // namespace nv::ui

#pragma once

#include "db/DbJob.h"

#include <QObject>
#include <vector>

namespace nv::ui {

/// Keeps user input from every object but the ones given (and their
/// children): mouse buttons, wheel, keys, shortcuts, context menus, touch,
/// drops and the window system's close requests. Painting, moving and
/// resizing go on. Installed on the application while it lives.
class InputBlocker : public QObject {
public:
    explicit InputBlocker(std::vector<QPointer<QObject>> allowed = {});
    ~InputBlocker() override;
    void allow(QObject *o) { m_allowed.emplace_back(o); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool allowed(const QObject *o) const;
    std::vector<QPointer<QObject>> m_allowed;
};

/// The program's way of waiting for database work: the event loop keeps
/// turning (windows repaint and move, timers fire), user input reaches only
/// the objects the job's hooks name and the progress window, which appears
/// when the work has run for the delay and cancels it; a write that gets
/// no answer within the write time limit is cancelled.
class BusyWaiter : public DbWaiter {
public:
    void wait(DbJob &job) override;
};

/// Makes the busy waiter the process's (see setDbWaiter).
void installBusyWaiter();
/// How long work runs before its progress window appears (ms; default 500).
void setBusyWindowDelayMs(int ms);
int busyWindowDelayMs();

} // namespace nv::ui

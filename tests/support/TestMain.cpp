#include "db/DbJob.h"
#include "ui/BusyWait.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the program waits for its database work.
    nv::ui::installBusyWaiter();
    ::testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
#ifdef _WIN32
    // The verdict is the tests'. Under Wine the teardown of a test program
    // that used ODBC (Wine's odbc32 hands every call to the host's unixODBC
    // and its drivers) was seen to die of a segmentation fault after all its
    // tests had passed: the process ends here, without its teardown.
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
#endif
    // Threads left to a server that never answered are still in the driver.
    if (nv::detachedWorkers() > 0) {
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

#include "ui/BusyWait.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // As the program waits for its database work.
    nv::ui::installBusyWaiter();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

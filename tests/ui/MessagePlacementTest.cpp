// Where message boxes stand: centred on the window they belong to, also
// when the widget that shows one sits in a window that is not shown yet.
#include "ui/UiSeam.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace nv::ui {
namespace {

/// Shows a real message box for parent and gives back where it stood (its
/// frame's centre), closing it as soon as it is up.
QPoint centreOfRealBox(QWidget *parent)
{
    QPoint centre(-1, -1);
    QTimer poll;
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            if (clock.elapsed() > 5000)
                poll.stop();
            return;
        }
        centre = box->frameGeometry().center();
        box->done(QMessageBox::Ok);
        poll.stop();
    });
    poll.start(20);
    messageBox(QStringLiteral("数据读取失败，请查看！\r\n没有这个表"), Icon::Exclamation, {}, Buttons::Ok, parent);
    return centre;
}

TEST(MessagePlacement, BoxesStandCentredOnTheWindowTheyBelongTo)
{
    QWidget main;
    main.setWindowTitle(QStringLiteral("Norvane"));
    main.setGeometry(500, 300, 900, 600);
    auto *inside = new QWidget(&main);
    inside->setGeometry(10, 10, 200, 100);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    // A window that is not shown yet (a document window still loading) and a widget in it.
    QWidget notYet;
    notYet.setGeometry(0, 0, 300, 200);
    auto *loading = new QWidget(&notYet);

    EXPECT_EQ(messageAnchor(inside), &main);
    EXPECT_EQ(messageAnchor(&main), &main);
    EXPECT_EQ(messageAnchor(loading), &main);
    EXPECT_EQ(messageAnchor(nullptr), &main);

    const QPoint expected = main.frameGeometry().center();
    for (QWidget *parent : {static_cast<QWidget *>(inside), loading, static_cast<QWidget *>(nullptr)}) {
        SCOPED_TRACE(parent == inside ? "child of the shown window" : parent ? "window not shown" : "no parent");
        const QPoint got = centreOfRealBox(parent);
        ASSERT_NE(got, QPoint(-1, -1)) << "no message box came up";
        EXPECT_LE(std::abs(got.x() - expected.x()), 2) << got.x() << " vs " << expected.x();
        EXPECT_LE(std::abs(got.y() - expected.y()), 2) << got.y() << " vs " << expected.y();
    }
    main.hide();
    EXPECT_EQ(messageAnchor(loading), nullptr); // nothing shown: the middle of the screen
}

} // namespace
} // namespace nv::ui

/*
 * Shows the about box offscreen and compares its texts, look and mouse behaviour with fixed
 * expectations. Texts handed over with setTexts() reach the labels when present() opens a closed
 * box, so most tests call the two in that order. Mouse input is built by hand and sent straight to
 * a widget. Addresses the box would open go to a recorder that the fixture installs before each
 * test and removes afterwards.
 */
#include "session/AboutBox.h"
#include "grid/FlexGrid.h"
#include "session/Notice.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QUrl>
#include <gtest/gtest.h>

namespace nv {
namespace {

// Finds a child by object name. A missing one is reported with its name, but the null pointer is
// still returned, so a caller that wants to go on must check it.
template <typename T> T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QString text(QWidget &w, const char *name)
{
    return child<QLabel>(w, name)->text();
}

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The recorder takes the place of the desktop's handler, so no browser starts. Returning
        // true reports the address as opened.
        setShellOpener([this](const QUrl &url) {
            opened << url.toString();
            return true;
        });
    }
    // The recorder captures this fixture, so it must not outlive it.
    void TearDown() override { setShellOpener({}); }

    void send(QWidget &target, QEvent::Type type, QPoint local, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        // The screen position is worked out from where the target is at this moment, which matters
        // when the target moves between two events. button is the one that changed, buttons those
        // held afterwards.
        QMouseEvent e(type, QPointF(local), QPointF(target.mapToGlobal(local)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&target, &e);
    }
    void click(QWidget &target)
    {
        const QPoint p(target.width() / 2, target.height() / 2);
        send(target, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
        // On release no button is held any more, hence NoButton as the last argument.
        send(target, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    }

    QStringList opened;
};

// present() has to return at once with a frameless, non-modal window, so the checks below run
// while the box is open.
TEST_F(AboutBoxTest, ShowsTheCallersTextsWithoutBlocking)
{
    QWidget owner;
    owner.show();
    AboutBox box(&owner);
    box.setTexts({QStringLiteral("Norvane"), QStringLiteral("V2.0"), QStringLiteral("http://www.maker.example"),
                  QStringLiteral("版权所有 测试公司"), QStringLiteral("提示文字")});
    box.present();

    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(box.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(box.windowTitle(), QStringLiteral("提示"));
    EXPECT_TRUE(box.isWindow());
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(box.windowModality(), Qt::NonModal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Sizes are given in twips, 1440 to the inch, and converted by the same function the program
    // uses.
    EXPECT_EQ(box.size(), QSize(twipsToPixels(5715), twipsToPixels(3405)));

    // Name and version are joined without a space.
    EXPECT_EQ(text(box, "LabToolText"), QStringLiteral("NorvaneV2.0"));
    EXPECT_EQ(text(box, "labMaker"), QStringLiteral("http://www.maker.example"));
    EXPECT_EQ(text(box, "labCopyRight"), QStringLiteral("版权所有 测试公司"));
    EXPECT_EQ(text(box, "labHint"), QStringLiteral("关于"));
    EXPECT_EQ(text(box, "Label1"), QStringLiteral("版权信息"));
    auto *message = child<QPlainTextEdit>(box, "txtMessage");
    EXPECT_EQ(message->toPlainText(), QStringLiteral("提示文字"));
    EXPECT_FALSE(message->isEnabled());
    auto *exit = child<QToolButton>(box, "picExit");
    EXPECT_EQ(exit->toolTip(), QStringLiteral("关闭"));
    EXPECT_EQ(child<QLabel>(box, "imgLogo")->size(), QSize(twipsToPixels(795), twipsToPixels(795)));
    for (const char *name : {"Line1", "lineFun"}) {
        auto *line = child<QWidget>(box, name);
        ASSERT_NE(line, nullptr) << name;
        EXPECT_EQ(line->y(), twipsToPixels(2280)) << name;
        EXPECT_GT(line->width(), line->height()) << name; // horizontal
        // &H00E2CCB7&
        EXPECT_EQ(line->palette().color(QPalette::Window), QColor(0xB7, 0xCC, 0xE2)) << name;
    }
    EXPECT_DOUBLE_EQ(child<QLabel>(box, "labHint")->font().pointSizeF(), 9.0);
    EXPECT_TRUE(child<QLabel>(box, "labHint")->font().bold());
    EXPECT_DOUBLE_EQ(child<QLabel>(box, "Label1")->font().pointSizeF(), 10.5);
    EXPECT_TRUE(child<QLabel>(box, "Label1")->font().bold());
    EXPECT_EQ(message->palette().color(QPalette::Base), QColor(0xF9, 0xF9, 0xF9));

    // The opener stays usable while the box is open.
    EXPECT_TRUE(owner.isEnabled());

    // A picture of the box for a look by eye, when asked for.
    if (const QString shots = qEnvironmentVariable("NORVANE_SHOT_DIR"); !shots.isEmpty())
        box.grab().save(shots + QStringLiteral("/about.png"));
}

// Without setTexts() each field falls back on its own default; 未命名 and V1.0 are the two halves of
// the title label.
TEST_F(AboutBoxTest, EmptyTextsTakeDefaults)
{
    AboutBox box;
    box.present();
    EXPECT_EQ(text(box, "LabToolText"), QStringLiteral("未命名V1.0"));
    EXPECT_EQ(text(box, "labMaker"), AboutBox::defaultMaker());
    EXPECT_EQ(text(box, "labCopyRight"), AboutBox::defaultCopyright());
    EXPECT_EQ(child<QPlainTextEdit>(box, "txtMessage")->toPlainText(), AboutBox::defaultMessage());
    EXPECT_FALSE(AboutBox::defaultMaker().isEmpty());
    EXPECT_FALSE(AboutBox::defaultCopyright().isEmpty());
    EXPECT_FALSE(AboutBox::defaultMessage().isEmpty());
}

// The stored texts and the labels are separate: new texts given to an open box wait until it is
// closed and presented again.
TEST_F(AboutBoxTest, LabelsAreFilledOnlyWhenItLoads)
{
    AboutBox box;
    box.setTexts({QStringLiteral("A")});
    box.present();
    box.setTexts({QStringLiteral("B")});
    box.present(); // still open: brought to the front as it is
    // Still A, joined with the default version V1.0, although B is already stored.
    EXPECT_EQ(text(box, "LabToolText"), QStringLiteral("AV1.0"));

    click(*child<QToolButton>(box, "picExit"));
    EXPECT_FALSE(box.isVisible()) << "关闭 closes the box";
    box.present(); // a new load
    EXPECT_EQ(text(box, "LabToolText"), QStringLiteral("BV1.0"));
}

TEST_F(AboutBoxTest, LogoAndMakerOpenTheMakersAddress)
{
    AboutBox box;
    box.setTexts({QString(), QString(), QStringLiteral("http://www.maker.example")});
    box.present();
    click(*child<QLabel>(box, "imgLogo"));
    click(*child<QLabel>(box, "labMaker"));
    EXPECT_EQ(opened,
              (QStringList{QStringLiteral("http://www.maker.example"), QStringLiteral("http://www.maker.example")}));
    click(*child<QLabel>(box, "labCopyRight"));
    EXPECT_EQ(opened.size(), 2);
}

// The box has no title bar, so it is moved by dragging its bare surface. Three drags by the same
// distance differ in button or starting point, and just the last may move it.
TEST_F(AboutBoxTest, DraggedWithTheLeftButtonOnItsOwnSurface)
{
    AboutBox box;
    box.present();
    box.move(100, 100);
    const QPoint surface(3, box.height() / 2);
    // The point must not lie on a child widget, or the drags below would test a press on a
    // control.
    ASSERT_EQ(box.childAt(surface), nullptr);
    const QPoint delta(40, 25);

    // Right button: nothing moves.
    send(box, QEvent::MouseButtonPress, surface, Qt::RightButton, Qt::RightButton);
    send(box, QEvent::MouseMove, surface + delta, Qt::NoButton, Qt::RightButton);
    send(box, QEvent::MouseButtonRelease, surface + delta, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(box.pos(), QPoint(100, 100));

    // Left button on a label is a press on a control, not a drag.
    QLabel *hint = child<QLabel>(box, "labHint");
    const QPoint onHint = hint->geometry().center();
    // The events go to the box itself at the label's position, not to the label, so the box has to
    // look at what lies under the point.
    send(box, QEvent::MouseButtonPress, onHint, Qt::LeftButton, Qt::LeftButton);
    send(box, QEvent::MouseMove, onHint + delta, Qt::NoButton, Qt::LeftButton);
    send(box, QEvent::MouseButtonRelease, onHint + delta, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(box.pos(), QPoint(100, 100));

    // Left button on the surface: the box follows the mouse.
    send(box, QEvent::MouseButtonPress, surface, Qt::LeftButton, Qt::LeftButton);
    send(box, QEvent::MouseMove, surface + delta, Qt::NoButton, Qt::LeftButton);
    // The box has already moved, so this release lies a further (40, 25) away on the screen; it
    // must end the drag without moving the box again.
    send(box, QEvent::MouseButtonRelease, surface + delta, Qt::LeftButton, Qt::NoButton);
    // (100, 100) plus (40, 25) gives (140, 125).
    EXPECT_EQ(box.pos(), QPoint(100, 100) + delta);
}

} // namespace
} // namespace nv

/*
 * Checks the geometry, colours, captions and parents of the login dialog, and the sizes of the
 * main window it opens. Expected sizes are given in twips and go through twipsToPixels like those
 * of the code under test, so the checks follow the screen's resolution. The main window test has
 * to pass through connect and confirm first, since that is what creates the window.
 */
#include "LoginTestSupport.h"

#include "grid/FlexGrid.h"

using namespace nv;
using namespace nv::test;

namespace {

class LoginLayout : public DemoFolder {};

TEST_F(LoginLayout, PanelsControlsCaptionsAndColours)
{
    LoginDriver d(shell());
    QWidget *db = d.panel("PicDB");
    QWidget *zt = d.panel("PicZT");
    // At 96 dpi a pixel is 15 twips, which makes this 217 by 225 pixels.
    EXPECT_EQ(db->size(), QSize(twipsToPixels(3255), twipsToPixels(3375)));
    // The panels cover the same area, so moving from one step to the next swaps them in place.
    EXPECT_EQ(zt->geometry(), db->geometry());
    EXPECT_EQ(db->palette().color(QPalette::Window), QColor(255, 255, 247));
    EXPECT_EQ(zt->palette().color(QPalette::Window), QColor(255, 255, 247));
    EXPECT_EQ(d.dlg->palette().color(QPalette::Window), QColor(0xD9, 0xE8, 0xFF));
    EXPECT_TRUE(d.dlg->minimumSize() == d.dlg->maximumSize()); // fixed border
    EXPECT_EQ(d.dlg->size(), QSize(twipsToPixels(3525), twipsToPixels(3645)));

    struct Labelled {
        const char *control;
        const char *label;
        QWidget *panel;
    };
    for (const Labelled &l :
         {Labelled{"txtServerName", "服务器", db}, Labelled{"txtUser", "操作员", db}, Labelled{"txtPwd", "口令", db},
          Labelled{"cboSoft", "产品", zt}, Labelled{"cboZT", "帐套", zt}, Labelled{"cboYear", "年度", zt}}) {
        QWidget *w = d.get<QWidget>(l.control);
        EXPECT_EQ(w->parentWidget(), l.panel) << l.control;
        EXPECT_DOUBLE_EQ(w->font().pointSizeF(), 10.5) << l.control;
        QLabel *label = nullptr;
        // The label is found through its buddy, the control it belongs to, so this also proves the
        // link that Qt uses for keyboard access.
        for (QLabel *c : l.panel->findChildren<QLabel *>())
            if (c->buddy() == w)
                label = c;
        // A control without a label ends the test here, before the pointer is used.
        ASSERT_NE(label, nullptr) << l.control;
        EXPECT_EQ(label->text(), QString::fromUtf8(l.label));
        EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 10.5);
    }
    EXPECT_EQ(d.dlg->findChild<QLabel *>(QStringLiteral("labYear"))->buddy(), d.combo("cboYear"));

    struct Button {
        const char *name;
        const char *caption;
        QWidget *parent;
    };
    for (const Button &b : {Button{"cmdConnect", "连接(&C)", db}, Button{"cmdOK", "确认(&O)", zt},
                            Button{"cmdCancel", "退出(&X)", d.dlg.data()}}) {
        EXPECT_EQ(d.button(b.name)->text(), QString::fromUtf8(b.caption));
        // The exit button belongs to the dialog, not to a panel. As a child of PicDB it would
        // vanish with that panel after connecting.
        EXPECT_EQ(d.button(b.name)->parentWidget(), b.parent) << b.name;
    }
    // 退出 lies over the lower right of the panels and above them.
    const QRect cancel = d.button("cmdCancel")->geometry();
    EXPECT_TRUE(db->geometry().contains(cancel));
    EXPECT_GT(cancel.center().x(), db->geometry().center().x());
    EXPECT_GT(cancel.center().y(), db->geometry().center().y());
    // Qt paints later siblings over earlier ones, so the last child lies on top and receives the
    // clicks.
    EXPECT_EQ(d.dlg->children().last(), d.button("cmdCancel"));
    EXPECT_FALSE(d.combo("cboSoft")->isEditable());
}

TEST_F(LoginLayout, MainWindowSizesInTwips)
{
    LoginDriver d(shell());
    d.connectClick();
    d.okClick();
    const auto mains = openWindows<MainWindow>();
    ASSERT_EQ(mains.size(), 1);
    MainWindow *m = mains.front();
    // The window opens maximized; its own size shows only after it is restored.
    m->showNormal();
    // At 15 twips per pixel this is 975 by 340.
    EXPECT_EQ(m->size(), QSize(twipsToPixels(14625), twipsToPixels(5100)));
    auto *panel = m->findChild<QWidget *>(QStringLiteral("Picture1"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->height(), twipsToPixels(375));
    EXPECT_EQ(panel->width(), m->centralWidget()->width());
    // QRect::bottom() is top + height - 1, so a panel that touches the lower edge ends at the
    // parent's height minus one.
    EXPECT_EQ(panel->geometry().bottom(), m->centralWidget()->height() - 1);
    EXPECT_EQ(m->findChild<QLabel *>(QStringLiteral("lblNotice"))->pos(),
              QPoint(twipsToPixels(120), twipsToPixels(120)));
}

} // namespace

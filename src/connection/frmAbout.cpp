/*
 * Shows a frameless, non-modal About box whose widgets are built once in the constructor. The
 * first show after construction or after a close runs formLoad, which fills blank texts with
 * defaults and centres the box; closeEvent clears the flag so that the next show loads again. With
 * no title bar, the box itself handles Esc, dragging by its bare background, and clicks on the
 * logo or maker label, which open cMaker.
 */
#include "connection/frmAbout.h"

#include "connection/AboutArt.h"
#include "connection/Notice.h"
#include "platform/FlexGrid.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScreen>
#include <QToolButton>
#include <QWindow>

namespace nv {
namespace {

QFont songTi(double points)
{
    QFont f;
    f.setFamilies({QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
                   QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSizeF(points);
    f.setBold(true);
    return f;
}

/// Position and size in twips.
void place(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QFrame *line(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    // The trailing hex is in blue-green-red order: its last byte, B7, is the red that QColor takes
    // first.
    pal.setColor(QPalette::Window, QColor(0xB7, 0xCC, 0xE2)); // &H00E2CCB7&
    f->setPalette(pal);
    return f;
}

constexpr int BoxWidth = 5715;  // twips
constexpr int BoxHeight = 3405; // twips

} // namespace

QString frmAbout::defaultMaker()
{
    // The same string is shown in labMaker and handed to OpenWithShell, so it carries its scheme.
    return QStringLiteral("http://") + notice_defaults::WebAddress;
}
QString frmAbout::defaultCopyRight()
{
    return QStringLiteral("版权所有 (C) 2026 ") + notice_defaults::Company;
}
QString frmAbout::defaultMessage()
{
    return QStringLiteral("本工具直接读取和修改帐套数据库中的数据。修改数据或运行脚本之前，请先备份帐套；"
                          "因使用本工具造成的数据问题，由使用者自行负责。");
}

frmAbout::frmAbout(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowModality(Qt::NonModal);
    setFixedSize(twipsToPixels(BoxWidth), twipsToPixels(BoxHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The picture is drawn for size(), so the fixed size must be set before this.
    pal.setBrush(QPalette::Window, about_art::Background(size()));
    setPalette(pal);

    labHint = label(this, "labHint");
    labHint->setText(QStringLiteral("关于"));
    labHint->setFont(songTi(9));
    place(labHint, 120, 75, 1200, 255);

    picExit = new QToolButton(this);
    picExit->setObjectName(QStringLiteral("picExit"));
    picExit->setAutoRaise(true);
    picExit->setToolTip(QStringLiteral("关闭"));
    picExit->setAccessibleName(QStringLiteral("关闭"));
    picExit->setCursor(Qt::PointingHandCursor);
    place(picExit, BoxWidth - 375, 45, 300, 300);
    picExit->setIcon(QIcon(about_art::ClosePicture(picExit->width())));
    picExit->setIconSize(picExit->size() * 3 / 4);
    connect(picExit, &QToolButton::clicked, this, &QWidget::close);

    Label1 = label(this, "Label1");
    Label1->setText(QStringLiteral("版权信息"));
    Label1->setFont(songTi(10.5));
    place(Label1, 1320, 480, 2400, 300);

    imgLogo = label(this, "imgLogo");
    imgLogo->setAccessibleName(QStringLiteral("网站标志"));
    imgLogo->setScaledContents(true);
    place(imgLogo, 300, 540, 795, 795);
    // Drawn at twice the label's width and shrunk by the scaled contents; place must come first,
    // since the width is read here.
    imgLogo->setPixmap(about_art::Logo(imgLogo->width() * 2));
    imgLogo->setCursor(Qt::PointingHandCursor);
    imgLogo->installEventFilter(this);

    LabToolText = label(this, "LabToolText");
    place(LabToolText, 1320, 900, 4100, 255);

    labMaker = label(this, "labMaker");
    QPalette makerPal = labMaker->palette();
    makerPal.setColor(QPalette::WindowText, makerPal.color(QPalette::Highlight));
    labMaker->setPalette(makerPal);
    labMaker->setCursor(Qt::PointingHandCursor);
    place(labMaker, 1320, 1230, 4100, 255);
    labMaker->installEventFilter(this);

    labCopyRight = label(this, "labCopyRight");
    labCopyRight->setWordWrap(true);
    labCopyRight->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(labCopyRight, 1320, 1560, 4100, 600);

    Line1 = line(this, "Line1");
    place(Line1, 120, 2280, BoxWidth - 240, 15);
    lineFun = line(this, "lineFun");
    place(lineFun, 120, 2280, BoxWidth - 240, 15);

    txtMessage = new QPlainTextEdit(this);
    txtMessage->setObjectName(QStringLiteral("txtMessage"));
    txtMessage->setAccessibleName(QStringLiteral("提示信息"));
    txtMessage->setReadOnly(true);
    txtMessage->setEnabled(false);
    txtMessage->setFrameShape(QFrame::NoFrame);
    QPalette msgPal = txtMessage->palette();
    // Base is set for the three groups alike, so the background stays the same whether the window
    // is active or the text disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        msgPal.setColor(group, QPalette::Base, QColor(0xF9, 0xF9, 0xF9));          // &H00F9F9F9&
    msgPal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x60, 0x60, 0x60)); // readable though disabled
    txtMessage->setPalette(msgPal);
    place(txtMessage, 300, 2430, BoxWidth - 600, 810);
}

frmAbout::~frmAbout() = default;

void frmAbout::present()
{
    show();
    raise();
    activateWindow();
}

void frmAbout::formLoad()
{
    // Defaults go only into blank members, so a text set before the box is shown is kept. They are
    // stored in the members, not just shown, because openMaker later reads cMaker.
    if (cName.isEmpty())
        cName = defaultName();
    if (cVersion.isEmpty())
        cVersion = defaultVersion();
    if (cMaker.isEmpty())
        cMaker = defaultMaker();
    if (cCopyRight.isEmpty())
        cCopyRight = defaultCopyRight();
    if (cMessage.isEmpty())
        cMessage = defaultMessage();
    LabToolText->setText(cName + cVersion);
    labMaker->setText(cMaker);
    labCopyRight->setText(cCopyRight);
    txtMessage->setPlainText(cMessage);

    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        // The corner is the area's centre less half the box. On a 1920 by 1040 area at the origin,
        // the centre is (959, 519), so a 380 by 226 box goes to (769, 406).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void frmAbout::showEvent(QShowEvent *event)
{
    // Show events also arrive when a minimised window is restored; the flag keeps those from
    // moving the box back to the centre.
    if (!m_loaded) {
        m_loaded = true;
        formLoad();
    }
    QWidget::showEvent(event);
}

void frmAbout::closeEvent(QCloseEvent *event)
{
    // Closing unloads the box: the next show loads it again.
    m_loaded = false;
    // A box closed in mid-drag may never get the button release, so the drag ends here too.
    m_dragging = false;
    QWidget::closeEvent(event);
}

void frmAbout::keyPressEvent(QKeyEvent *event)
{
    // Without a title bar, Esc is the keyboard's way to close the box.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmAbout::mousePressEvent(QMouseEvent *event)
{
    // Presses that a child label ignores arrive here as well. The childAt test leaves those to the
    // base class, so a drag starts only on bare background.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) != nullptr) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // On success the window system runs the whole move, and m_dragging stays false so that
    // mouseMoveEvent does not move the box a second time.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // The window system cannot move it: follow the mouse ourselves.
    m_dragging = true;
    // Global positions are used because local ones shift as the box moves. Pressed at (500, 300)
    // with the box at (400, 250), a cursor at (520, 310) puts the box at (420, 260).
    m_pressGlobal = event->globalPosition().toPoint();
    m_startPos = pos();
}

void frmAbout::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        move(m_startPos + (event->globalPosition().toPoint() - m_pressGlobal));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void frmAbout::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

bool frmAbout::eventFilter(QObject *watched, QEvent *event)
{
    // QLabel has no clicked signal, so a left-button release on either label stands in for one;
    // returning true keeps the event from the label.
    if ((watched == imgLogo || watched == labMaker) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openMaker();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmAbout::openMaker()
{
    OpenWithShell(cMaker, this);
}

} // namespace nv

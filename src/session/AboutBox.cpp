/*
 * Lays out a small frameless information window in twips and runs its life cycle. The constructor
 * builds the child widgets but leaves the product, maker, rights and message labels blank; the
 * first show event fills them through loadContents and centres the box. Closing clears the loaded
 * flag, so the next show fills and centres it again. Since there is no title bar, the mouse
 * handlers move the window themselves, and an event filter turns two labels into links to the
 * maker's address.
 */
#include "session/AboutBox.h"

#include "grid/FlexGrid.h"
#include "session/AboutArt.h"
#include "session/Notice.h"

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

// The families are tried in order, so the CJK fallbacks serve systems without SimSun. The size is
// a double because 10.5 points is asked for below, which an integer point size can't hold.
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

// Plain text is forced because a QLabel otherwise guesses the format and would render markup found
// in the string.
QLabel *label(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::PlainText); // the maker and rights lines come from the notice file
    return l;
}

QFrame *line(QWidget *parent, const char *name)
{
    auto *f = new QFrame(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setFrameShape(QFrame::NoFrame);
    // A child widget doesn't paint its Window colour by default, and with NoFrame the frame draws
    // nothing either, so without this the rule would be invisible.
    f->setAutoFillBackground(true);
    QPalette pal = f->palette();
    // The hex literal holds blue, green, red from left to right, while QColor takes red first: E2
    // CC B7 becomes B7, CC, E2.
    pal.setColor(QPalette::Window, QColor(0xB7, 0xCC, 0xE2)); // &H00E2CCB7&
    f->setPalette(pal);
    return f;
}

// At 96 DPI (15 twips a pixel) the box is 381 by 227 pixels.
constexpr int BoxWidth = 5715;  // twips
constexpr int BoxHeight = 3405; // twips

} // namespace

// The scheme is part of the text because the same string is both shown in the label and handed to
// openWithShell.
QString AboutBox::defaultMaker()
{
    return QStringLiteral("http://") + notice_defaults::WebAddress;
}
QString AboutBox::defaultCopyright()
{
    return QStringLiteral("版权所有 (C) 2026 ") + notice_defaults::Company;
}
QString AboutBox::defaultMessage()
{
    return QStringLiteral("本工具直接读取和修改帐套数据库中的数据。修改数据或运行脚本之前，请先备份帐套；"
                          "因使用本工具造成的数据问题，由使用者自行负责。");
}

AboutBox::AboutBox(QWidget *parent) : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowModality(Qt::NonModal);
    setFixedSize(twipsToPixels(BoxWidth), twipsToPixels(BoxHeight));
    setAutoFillBackground(true);
    QPalette pal = palette();
    // The size must be fixed before this, as the background is drawn for exactly size().
    pal.setBrush(QPalette::Window, about_art::background(size()));
    setPalette(pal);

    m_hintLabel = label(this, "labHint");
    m_hintLabel->setText(QStringLiteral("关于"));
    m_hintLabel->setFont(songTi(9));
    place(m_hintLabel, 120, 75, 1200, 255);

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("picExit"));
    m_closeButton->setAutoRaise(true);
    m_closeButton->setToolTip(QStringLiteral("关闭"));
    m_closeButton->setAccessibleName(QStringLiteral("关闭"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    place(m_closeButton, BoxWidth - 375, 45, 300, 300);
    // Needs the geometry set by place: at 96 DPI the button is 300 / 15 = 20 pixels wide and the
    // icon 20 * 3 / 4 = 15.
    m_closeButton->setIcon(QIcon(about_art::closePicture(m_closeButton->width())));
    m_closeButton->setIconSize(m_closeButton->size() * 3 / 4);
    // Goes through close and not hide, so that closeEvent resets the loaded flag.
    connect(m_closeButton, &QToolButton::clicked, this, &QWidget::close);

    m_titleLabel = label(this, "Label1");
    m_titleLabel->setText(QStringLiteral("版权信息"));
    m_titleLabel->setFont(songTi(10.5));
    place(m_titleLabel, 1320, 480, 2400, 300);

    m_logo = label(this, "imgLogo");
    m_logo->setAccessibleName(QStringLiteral("网站标志"));
    m_logo->setScaledContents(true);
    place(m_logo, 300, 540, 795, 795);
    // Drawn at twice the label's width (106 pixels for 53 at 96 DPI) and shrunk to fit by
    // setScaledContents. The label must be placed first, since its width is read here.
    m_logo->setPixmap(about_art::logo(m_logo->width() * 2));
    m_logo->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal; eventFilter watches for the mouse release instead.
    m_logo->installEventFilter(this);

    m_productLabel = label(this, "LabToolText");
    place(m_productLabel, 1320, 900, 4100, 255);

    m_makerLabel = label(this, "labMaker");
    QPalette makerPal = m_makerLabel->palette();
    makerPal.setColor(QPalette::WindowText, makerPal.color(QPalette::Highlight));
    m_makerLabel->setPalette(makerPal);
    m_makerLabel->setCursor(Qt::PointingHandCursor);
    place(m_makerLabel, 1320, 1230, 4100, 255);
    m_makerLabel->installEventFilter(this);

    m_copyrightLabel = label(this, "labCopyRight");
    m_copyrightLabel->setWordWrap(true);
    m_copyrightLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    place(m_copyrightLabel, 1320, 1560, 4100, 600);

    m_upperRule = line(this, "Line1");
    place(m_upperRule, 120, 2280, BoxWidth - 240, 15);
    m_lowerRule = line(this, "lineFun");
    place(m_lowerRule, 120, 2280, BoxWidth - 240, 15);

    m_messageText = new QPlainTextEdit(this);
    m_messageText->setObjectName(QStringLiteral("txtMessage"));
    m_messageText->setAccessibleName(QStringLiteral("提示信息"));
    m_messageText->setReadOnly(true);
    m_messageText->setEnabled(false);
    m_messageText->setFrameShape(QFrame::NoFrame);
    QPalette msgPal = m_messageText->palette();
    // Each colour group keeps its own Base, and the disabled widget paints with the Disabled one,
    // so setting only the active group would not show.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        msgPal.setColor(group, QPalette::Base, QColor(0xF9, 0xF9, 0xF9));          // &H00F9F9F9&
    msgPal.setColor(QPalette::Disabled, QPalette::Text, QColor(0x60, 0x60, 0x60)); // readable though disabled
    m_messageText->setPalette(msgPal);
    place(m_messageText, 300, 2430, BoxWidth - 600, 810);
}

AboutBox::~AboutBox() = default;

// Also serves a box that is already open: show changes nothing then, and the other two calls bring
// it to the front.
void AboutBox::present()
{
    show();
    raise();
    activateWindow();
}

void AboutBox::loadContents()
{
    // Only empty texts get a default, and it is stored in m_texts itself, so openMaker later uses
    // the same address the label shows.
    if (m_texts.name.isEmpty())
        m_texts.name = defaultName();
    if (m_texts.version.isEmpty())
        m_texts.version = defaultVersion();
    if (m_texts.maker.isEmpty())
        m_texts.maker = defaultMaker();
    if (m_texts.copyright.isEmpty())
        m_texts.copyright = defaultCopyright();
    if (m_texts.message.isEmpty())
        m_texts.message = defaultMessage();
    // Joined without a separator; any space between the two has to be in the texts.
    m_productLabel->setText(m_texts.name + m_texts.version);
    m_makerLabel->setText(m_texts.maker);
    m_copyrightLabel->setText(m_texts.copyright);
    m_messageText->setPlainText(m_texts.message);

    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect area = screen->availableGeometry();
        // Example: in an available area of 1920 by 1040 at 0,0 the centre is 959,519; a box of 381
        // by 227 then goes to 959 - 190, 519 - 113 = 769,406.
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void AboutBox::showEvent(QShowEvent *event)
{
    // Show events also arrive when a hidden or minimised box comes back without having been
    // closed; the flag keeps its texts and position as they were.
    if (!m_loaded) {
        m_loaded = true;
        loadContents();
    }
    QWidget::showEvent(event);
}

void AboutBox::closeEvent(QCloseEvent *event)
{
    // Closing unloads the box: the next show loads it again.
    m_loaded = false;
    // A close in the middle of a drag may bring no mouse release, and the next show must not start
    // out dragging.
    m_dragging = false;
    QWidget::closeEvent(event);
}

void AboutBox::keyPressEvent(QKeyEvent *event)
{
    // Without a title bar, Esc is the keyboard's way to close the box.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AboutBox::mousePressEvent(QMouseEvent *event)
{
    // Only the bare background starts a move. A press on a label can be passed up to this handler,
    // so childAt is asked whether a child lies under the pointer.
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint()) != nullptr) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    // When the window system accepts the move it handles the rest, and m_dragging stays false.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    // The window system cannot move it: follow the mouse ourselves.
    m_dragging = true;
    // Both points are in screen coordinates, since pos() of a top-level window is too.
    m_pressGlobal = event->globalPosition().toPoint();
    m_startPos = pos();
}

void AboutBox::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton)) {
        // Measured from the press point each time, not from the last event, so rounding or skipped
        // events can't add up. Box at 400,250, pressed at 500,300, mouse now at 530,290: the box
        // goes to 430,240.
        move(m_startPos + (event->globalPosition().toPoint() - m_pressGlobal));
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void AboutBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

bool AboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_logo || watched == m_makerLabel) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        openMaker();
        // Returning true ends the event here; the label doesn't see the release.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void AboutBox::openMaker()
{
    openWithShell(m_texts.maker, this);
}

} // namespace nv

/*
 * Builds the program's main window: a menu bar, an area for document windows and a notice strip
 * along the bottom. The constructor only lays out the widgets and menus; formLoad, which it
 * doesn't call, fills the strip and opens the document. Closing the window normally ends the
 * program, but the re-login command sets m_relogin first, so that closeEvent leaves the program
 * running with a new login dialog. The document's maker and the way the program ends are
 * replaceable functions kept in this file, each with a built-in fallback.
 */
#include "connection/frmMain.h"

#include "connection/Globals.h"
#include "connection/Notice.h"
#include "connection/frmAbout.h"
#include "connection/frmLogin.h"
#include "platform/FlexGrid.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QVBoxLayout>

namespace nv {

namespace {

DocumentWindowFactory &documentFactory()
{
    // Built on first use, so a setter can run before any window exists.
    static DocumentWindowFactory f;
    return f;
}

std::function<void()> &programEnder()
{
    static std::function<void()> f;
    return f;
}

void endProgram()
{
    if (programEnder())
        programEnder()();
    else
        QCoreApplication::quit();
}

} // namespace

void setDocumentWindowFactory(DocumentWindowFactory factory) { documentFactory() = std::move(factory); }
// Passing an empty function brings back the default, QCoreApplication::quit().
void setProgramEnder(std::function<void()> ender) { programEnder() = std::move(ender); }

frmMain::frmMain(QWidget *parent) : QMainWindow(parent), InetReadme(std::make_unique<QNetworkAccessManager>())
{
    setObjectName(QStringLiteral("frmMain"));
    // The window frees itself once closed, so it must be created with new and not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Norvane"));
    // At 15 twips to the pixel (96 dpi) this is 975 by 340.
    resize(twipsToPixels(14625), twipsToPixels(5100));
    InetReadme->setObjectName(QStringLiteral("InetReadme"));

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new QMdiArea(client);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    m_area->setBackground(palette().brush(QPalette::Dark));  // the application-workspace colour
    layout->addWidget(m_area, 1);

    Picture1 = new QWidget(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setFixedHeight(twipsToPixels(375));
    QPalette p = Picture1->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));  // the system window colour
    Picture1->setPalette(p);
    // Without this the strip would show its parent's background instead of the colour just set.
    Picture1->setAutoFillBackground(true);
    layout->addWidget(Picture1);

    lblNotice = new QLabel(Picture1);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setAttribute(Qt::WA_TranslucentBackground);
    lblNotice->move(twipsToPixels(120), twipsToPixels(120));
    setCentralWidget(client);

    buildMenus();
}

frmMain::~frmMain() = default;

void frmMain::buildMenus()
{
    QMenu *mnuFile = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    QAction *mnuFileLogin = mnuFile->addAction(QStringLiteral("重新注册(&S)"));
    mnuFileLogin->setObjectName(QStringLiteral("mnuFileLogin"));
    QAction *mnuFileExit = mnuFile->addAction(QStringLiteral("退出(&X)"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));

    QMenu *mnuSet = menuBar()->addMenu(QStringLiteral("设置(S)"));
    mnuSet->setObjectName(QStringLiteral("mnuSet"));

    QMenu *mnuHelp = menuBar()->addMenu(QStringLiteral("帮助(&F)"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    QAction *mnuHelpAbout = mnuHelp->addAction(QStringLiteral("关于(&A)"));
    mnuHelpAbout->setObjectName(QStringLiteral("mnuHelpAbout"));

    connect(mnuFileLogin, &QAction::triggered, this, &frmMain::mnuFileLoginClick);
    connect(mnuFileExit, &QAction::triggered, this, &frmMain::mnuFileExitClick);
    connect(mnuHelpAbout, &QAction::triggered, this, &frmMain::mnuHelpAboutClick);
}

void frmMain::formLoad()
{
    DownloadNotice(*InetReadme, NoticeUrl(), NoticeFilePath(), QStringLiteral("说明"));
    // Must come before the label text and the about box are put together, as both read the gNotice
    // values.
    LoadVendorNotice();
    lblNotice->setText(QStringLiteral(" 作者:") + gNoticeAuthor + QStringLiteral(" QQ:") + gNoticeQQ
                       + QStringLiteral(" QQ群:") + gNoticeQQGroup);
    // The label is in no layout, so it has to be resized by hand or a longer text would be cut
    // off.
    lblNotice->adjustSize();

    QWidget *doc = documentFactory() ? documentFactory()(m_area) : nullptr;
    // With no factory set, or one that returns null, an empty placeholder becomes the document.
    if (!doc) {
        doc = new QWidget;
        doc->setObjectName(QStringLiteral("mdiTableData"));
        doc->setWindowTitle(QStringLiteral("mdiTableData"));
    }
    m_document = doc;
    auto *frame = qobject_cast<QMdiSubWindow *>(doc);
    m_documentFrame = frame ? m_area->addSubWindow(frame) : m_area->addSubWindow(doc);
    m_documentFrame->setAttribute(Qt::WA_DeleteOnClose);
    m_documentFrame->showMaximized();
}

void frmMain::mnuFileLoginClick()
{
    // The user may have closed the document already, which deletes its frame.
    if (m_documentFrame) {
        m_documentFrame->close();
        // Deletion on close waits for the event loop; deleting here removes the document at once,
        // even if it refused to close.
        delete m_documentFrame.data();
    }
    if (m_about)
        m_about->close();
    // The fresh login dialog is shown first, so that the program does not
    // end for want of a window while this one goes.
    auto *login = new frmLogin;
    login->show();
    // Must be set before close(), which runs closeEvent before it returns.
    m_relogin = true;
    close();
}

void frmMain::mnuFileExitClick() { endProgram(); }

void frmMain::mnuHelpAboutClick()
{
    if (!m_about) {
        m_about = new frmAbout(this);
        // Kept after closing, so the next call reuses the same box; as a child it goes with this
        // window.
        m_about->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Filled in again on every call, so a reused box shows the current notice values.
    m_about->cName = QStringLiteral("Norvane");
    m_about->cVersion = QStringLiteral("V2.0");
    m_about->cCopyRight = QStringLiteral("版权所有 (C) 2026 ") + gNoticeCompany;
    m_about->cMaker = gNoticeWebAddress;
    m_about->present();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    QMainWindow::closeEvent(event);
    // After a re-login request the new login dialog carries on, so the program must not end here.
    if (!m_relogin)
        endProgram();
}

} // namespace nv

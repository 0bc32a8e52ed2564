/*
 * Builds the window in two steps: the constructor lays out an empty frame and its menus, and
 * loadContents later fills the notice line and opens the single document window. Every way out (a
 * fresh login, quitting, the close box) goes through closeDocument, which may refuse and so keep
 * the window. Two flags tell the closes apart: m_closingDocument lets the event filter pass the
 * window's own request, and m_relogin lets closeEvent go through without ending the program.
 */
#include "shell/MainWindow.h"

#include "grid/FlexGrid.h"
#include "session/AboutBox.h"
#include "session/Notice.h"
#include "session/Session.h"
#include "session/WindowTitle.h"
#include "tableview/TableView.h"
#include "ui/ProgramIcon.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QVBoxLayout>

namespace nv {

// A null session only changes the title here; loadContents and showAbout dereference it, so they
// need a real one.
MainWindow::MainWindow(std::unique_ptr<Session> session, QWidget *parent)
    : QMainWindow(parent), m_network(std::make_unique<QNetworkAccessManager>()), m_session(std::move(session))
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_session ? mainWindowTitle(*m_session) : QStringLiteral("Norvane"));
    setWindowIcon(ui::programIcon());
    resize(twipsToPixels(14625), twipsToPixels(5100));
    m_network->setObjectName(QStringLiteral("InetReadme"));

    auto *client = new QWidget(this);
    auto *layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new QMdiArea(client);
    m_area->setObjectName(QStringLiteral("MDIClient"));
    m_area->setBackground(palette().brush(QPalette::Dark)); // the application-workspace colour
    // The stretch of 1 gives the area all the height that the fixed-height strip below leaves.
    layout->addWidget(m_area, 1);

    m_noticeStrip = new QWidget(client);
    m_noticeStrip->setObjectName(QStringLiteral("Picture1"));
    m_noticeStrip->setFixedHeight(twipsToPixels(375));
    QPalette p = m_noticeStrip->palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base)); // the system window colour
    m_noticeStrip->setPalette(p);
    // Without this a child widget shows its parent's background, and the colour set above would
    // not be painted.
    m_noticeStrip->setAutoFillBackground(true);
    layout->addWidget(m_noticeStrip);

    m_noticeLabel = new QLabel(m_noticeStrip);
    m_noticeLabel->setObjectName(QStringLiteral("lblNotice"));
    m_noticeLabel->setTextFormat(Qt::PlainText); // the notice comes from a downloaded file
    m_noticeLabel->setAttribute(Qt::WA_TranslucentBackground);
    // The label is in no layout: it is placed by hand here, and loadContents must size it once it
    // has text.
    m_noticeLabel->move(twipsToPixels(120), twipsToPixels(120));
    setCentralWidget(client);

    buildMenus();
}

MainWindow::~MainWindow()
{
    // The document window reads through the session's connections: it goes
    // before them (child widgets would otherwise outlive the members).
    delete m_documentFrame.data();
    // Normally null by now, since the frame deletes the view as its child; this covers a view that
    // has no frame.
    delete m_document.data();
}

void MainWindow::buildMenus()
{
    QMenu *fileMenu = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    fileMenu->setObjectName(QStringLiteral("mnuFile"));
    QAction *journalAction = fileMenu->addAction(QStringLiteral("修改记录(&J)"));
    journalAction->setObjectName(QStringLiteral("mnuFileJournal"));
    fileMenu->addSeparator()->setObjectName(QStringLiteral("mnuFileBar"));
    QAction *logInAgainAction = fileMenu->addAction(QStringLiteral("重新注册(&S)"));
    logInAgainAction->setObjectName(QStringLiteral("mnuFileLogin"));
    QAction *quitAction = fileMenu->addAction(QStringLiteral("退出(&X)"));
    quitAction->setObjectName(QStringLiteral("mnuFileExit"));

    QMenu *settingsMenu = menuBar()->addMenu(QStringLiteral("设置(S)"));
    settingsMenu->setObjectName(QStringLiteral("mnuSet"));

    QMenu *helpMenu = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    helpMenu->setObjectName(QStringLiteral("mnuHelp"));
    QAction *aboutAction = helpMenu->addAction(QStringLiteral("关于(&A)"));
    aboutAction->setObjectName(QStringLiteral("mnuHelpAbout"));

    connect(logInAgainAction, &QAction::triggered, this, &MainWindow::logInAgain);
    connect(quitAction, &QAction::triggered, this, &MainWindow::quitProgram);
    connect(aboutAction, &QAction::triggered, this, &MainWindow::showAbout);
    connect(journalAction, &QAction::triggered, this, &MainWindow::showJournal);
}

// The notice is refreshed before it is read, and it is kept in the session because showAbout takes
// the company and web address from there later.
void MainWindow::loadContents()
{
    downloadNotice(*m_network, noticeUrl(), noticeFilePath(), QStringLiteral("说明"));
    m_session->notice = loadVendorNotice();
    const VendorNotice &n = m_session->notice;
    m_noticeLabel->setText(QStringLiteral(" 作者:") + n.author + QStringLiteral(" QQ:") + n.qq +
                           QStringLiteral(" QQ群:") + n.qqGroup);
    m_noticeLabel->adjustSize();

    auto *doc = new TableView(*m_session, m_area);
    m_document = doc;
    // The area wraps the view in a frame that becomes its parent, so both are held as QPointers
    // and turn null when either is deleted.
    m_documentFrame = m_area->addSubWindow(doc);
    m_documentFrame->setAttribute(Qt::WA_DeleteOnClose);
    // The one document window: no close button of its own (it goes with the
    // main window), and restored it keeps a size its strips fit in.
    m_documentFrame->setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowMaximizeButtonHint);
    m_documentFrame->setWindowIcon(ui::programIcon());
    m_documentFrame->installEventFilter(this);
    const QSize least(twipsToPixels(9000), twipsToPixels(3000));
    m_documentFrame->setMinimumSize(least);
    // Sets the size to return to from maximized, taking the larger value in each direction: an
    // area of 500 x 400 with a least size of 600 x 200 gives 600 x 400.
    m_documentFrame->resize(m_area->size().expandedTo(least));
    m_documentFrame->showMaximized();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The type first: the frame is looked at only while it lives.
    if (event->type() == QEvent::Close && !m_closingDocument && watched == m_documentFrame) {
        // A close event starts out accepted, so it must be ignored for close() to return false;
        // returning true keeps it from the frame's own handler.
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Returns true as well when the document is already gone, so a second call after a successful one
// does nothing.
bool MainWindow::closeDocument()
{
    // The document window writes its waiting edits first, or keeps itself
    // (and so the program) when the user wants to stay.
    m_closingDocument = true;
    // The flag is raised only around this call, so that eventFilter lets this one close reach the
    // frame.
    const bool stays = m_documentFrame && !m_documentFrame->close();
    m_closingDocument = false;
    if (stays)
        return false;
    // An accepted close only schedules the deletion; deleting at once means the view is gone
    // before the caller emits its signal.
    delete m_documentFrame.data();
    return true;
}

void MainWindow::logInAgain()
{
    if (!closeDocument())
        return;
    // The box is not deleted on close, so this only hides it; it goes with this window as its
    // child.
    if (m_about)
        m_about->close();
    // Whoever shows the fresh login closes this window after it, so that
    // the program does not end for want of a window while this one goes.
    m_relogin = true;
    // Shell's slot runs inside this emit and closes this window, so m_relogin must be set
    // beforehand.
    emit logInAgainRequested();
}

void MainWindow::quitProgram()
{
    if (closeDocument())
        emit quitRequested();
}

void MainWindow::showAbout()
{
    if (!m_about) {
        m_about = new AboutBox(this);
        // Keeps the box alive after closing, so that the next call reuses it.
        m_about->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    // Starts from the box's present texts, so that those not set below stay as they are.
    AboutBox::Texts texts = m_about->texts();
    texts.name = QStringLiteral("Norvane");
    texts.version = QStringLiteral("V2.0");
    texts.copyright = QStringLiteral("版权所有 (C) 2026 ") + m_session->notice.company;
    texts.maker = m_session->notice.webAddress;
    m_about->setTexts(texts);
    m_about->present();
}

void MainWindow::showJournal()
{
    if (m_document)
        m_document->openJournal();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // For a fresh login logInAgain has already closed the document, so it is not asked again.
    if (!m_relogin && !closeDocument()) {
        event->ignore();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
    // After a fresh login another window is already up, and this signal would end the program
    // under it.
    if (!m_relogin)
        emit quitRequested();
}

} // namespace nv

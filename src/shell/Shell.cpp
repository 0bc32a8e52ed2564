#include "shell/Shell.h"

#include "db/DbJob.h"
#include "session/LoginDialog.h"
#include "session/Session.h"
#include "settings/AppFolders.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"
#include "ui/BusyWait.h"
#include "ui/ProgramIcon.h"
#include "ui/QtTranslations.h"
#include "ui/UiFont.h"

#include <QApplication>
#include <QList>
#include <cstdio>

namespace nv {

namespace {

/// What every window of the process shows the same way, installed once.
void installLook()
{
    static const bool installed = [] {
        // Qt's own buttons and dialogs (OK, 是/否, the file dialog) in Chinese.
        ui::installQtTranslations();
        // Every window carries the program's icon.
        ui::installProgramIcon();
        // Windows: Microsoft YaHei UI where installed, else the system's font.
        ui::applyPlatformFont();
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace

Shell::Shell(const QString &appFolder, QObject *parent) : QObject(parent)
{
    if (!appFolder.isEmpty()) {
        setAppFolder(appFolder);
        // Windows: the user's folder gets the installed Server.INI, dictionaries
        // and notice it lacks (on Linux the package's launcher has done it).
        if (const QString failed = seedAppFolder(appFolder); !failed.isEmpty())
            std::fputs(QStringLiteral("无法复制到应用程序文件夹：\n%1\n").arg(failed).toUtf8().constData(), stderr);
    }
    installLook();
    // Database work runs on the connections' threads; meanwhile the windows
    // stay alive, input waits, and a write gets its time limit.
    ui::installBusyWaiter();
    setWriteTimeoutMs(writeTimeoutSeconds() * 1000);
    // Old entries go at start-up.
    if (m_journal.open(journalFilePath()))
        m_journal.prune(journalMaxAgeDays());
    m_installedBefore = Journal::installed();
    Journal::install(&m_journal);
}

Shell::~Shell()
{
    // The windows' signals end nothing any more.
    for (QObject *w : {static_cast<QObject *>(m_login.data()), static_cast<QObject *>(m_main.data())})
        if (w)
            disconnect(w, nullptr, this, nullptr);
    delete m_main.data();
    delete m_login.data();
    Journal::install(m_installedBefore);
}

LoginDialog *Shell::showLogin()
{
    auto *login = new LoginDialog;
    m_login = login;
    connect(login, &LoginDialog::confirmed, this, [this, login] { openMainWindow(login->takeSession()); });
    // Left without a login (退出, the close box): nothing else is open.
    connect(login, &QDialog::finished, this, [this] {
        if (!m_main)
            emit finished();
    });
    login->show();
    return login;
}

void Shell::openMainWindow(std::unique_ptr<Session> session)
{
    if (!session)
        return;
    auto *main = new MainWindow(std::move(session));
    m_main = main;
    connect(main, &MainWindow::logInAgainRequested, this, &Shell::logInAgain);
    connect(main, &MainWindow::quitRequested, this, &Shell::finished);
    // Shown before its contents load, so that what their first load says
    // stands on it.
    main->show();
    main->loadContents();
    main->showMaximized();
}

void Shell::logInAgain()
{
    // The fresh login dialog is shown first, so that the program does not
    // end for want of a window while the main window goes with its session.
    MainWindow *old = m_main;
    m_main = nullptr;
    showLogin();
    if (old)
        old->close();
}

int Shell::run()
{
    connect(this, &Shell::finished, qApp, &QCoreApplication::quit);
    showLogin();
    const int status = QApplication::exec();
    // The windows still open go while the application (and Qt's SQL
    // drivers) still exist.
    QList<QPointer<QWidget>> windows;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!w->parentWidget())
            windows << w;
    for (const QPointer<QWidget> &w : windows)
        delete w.data();
    return status;
}

} // namespace nv

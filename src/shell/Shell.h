#pragma once

#include "journal/Journal.h"
#include "session/LoginDialog.h"
#include "shell/MainWindow.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

namespace nv {

class Session;

/// The program's life, above every window: what the windows share, the edit
/// journal, and the way from the login to the main window and from there to
/// a fresh login or the end. The windows only say what the user chose (the
/// login its session, the main window logInAgainRequested / quitRequested).
class Shell : public QObject {
    Q_OBJECT
public:
    /// With appFolder, makes it the application folder, filling it on a first
    /// start from the installed one (AppFolders.h). Installs what every window
    /// shares (Qt's Chinese texts, the program's icon and font; once in a
    /// process), the way the program waits for database work (BusyWait.h) and
    /// a write's time limit from Server.INI, and opens the user's edit journal
    /// (deleting entries older than its age limit) and installs it: a journal
    /// that cannot be opened refuses every change, with its reason.
    explicit Shell(const QString &appFolder = QString(), QObject *parent = nullptr);
    /// Deletes its windows still open (the main window takes the session and
    /// its connections along), then puts back the journal installed before.
    ~Shell() override;

    /// Shows a fresh login dialog: the first window, and the one after 重新注册.
    LoginDialog *showLogin();
    /// The program: the login, the event loop until finished(), then the
    /// windows still open deleted while the application still exists.
    /// Returns the event loop's exit status.
    int run();

    LoginDialog *loginDialog() const { return m_login; }
    MainWindow *mainWindow() const { return m_main; }
    Journal &journal() { return m_journal; }

signals:
    /// 退出, the main window's close box, or the login left without a
    /// login: the program ends (run() returns).
    void finished();

private:
    void openMainWindow(std::unique_ptr<Session> session);
    void logInAgain();

    Journal m_journal;
    Journal *m_installedBefore = nullptr;
    QPointer<LoginDialog> m_login;
    QPointer<MainWindow> m_main;
};

} // namespace nv

#pragma once

#include "tableview/TableView.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QNetworkAccessManager;

namespace nv {

class AboutBox;
class Session;

/// The main window: a multiple-document frame holding the table view, the
/// vendor notice line at its bottom edge, and the commands to log in again,
/// to quit and to show the About box.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    /// Takes over the session of a completed login.
    explicit MainWindow(std::unique_ptr<Session> session, QWidget *parent = nullptr);
    ~MainWindow() override;

    /// Load of the window: refreshes and reads the vendor notice, shows its
    /// line and the document window. Called once, when the window has been shown
    /// (the login shows it first, so that what the first load says stands on it).
    void loadContents();

    /// 重新注册: the table view writes its waiting edits (or the user stays),
    /// then logInAgainRequested.
    void logInAgain();
    /// 退出: the same, then quitRequested.
    void quitProgram();
    void showAbout();
    /// 修改记录: the edit journal's window, over the table view.
    void showJournal();

    Session &session() const { return *m_session; }
    QMdiArea *documentArea() const { return m_area; }
    /// The document window (the table view), null once it is gone.
    TableView *documentWindow() const { return m_document; }

signals:
    // What follows is the shell's (Shell).
    /// 重新注册 with the table view closed: a fresh login, and this window goes
    /// (its close then ends nothing).
    void logInAgainRequested();
    /// 退出 or the close box, with the table view's edits written: the program ends.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    /// The document window goes with the main window only: its own close
    /// (Ctrl+F4, its frame) is refused.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildMenus();
    /// Closes the document window; false when it stays (its edits could not
    /// be written and the user chose to stay).
    bool closeDocument();

    QMdiArea *m_area = nullptr;
    QWidget *m_noticeStrip = nullptr;
    QLabel *m_noticeLabel = nullptr;
    std::unique_ptr<QNetworkAccessManager> m_network;
    /// Destroyed after the document window, which reads through its connections.
    std::unique_ptr<Session> m_session;
    QPointer<TableView> m_document;
    QPointer<QMdiSubWindow> m_documentFrame;
    QPointer<AboutBox> m_about;
    bool m_relogin = false;
    bool m_closingDocument = false; // closeDocument() is closing it
};

} // namespace nv

#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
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

/// Creates the document window (the table view) inside the main window's
/// document area, on the main window's session; the program's entry point
/// installs it. Without one the main window shows an empty window named
/// "mdiTableData".
using DocumentWindowFactory = std::function<QWidget *(QWidget *parent, Session &session)>;
void setDocumentWindowFactory(DocumentWindowFactory factory);

class MainWindow;
/// Opens the edit journal's window for 文件 / 修改记录 (the window lives
/// above this library, with the table view; the program's entry point
/// installs it). Without one the menu item does nothing.
using JournalOpener = std::function<void(MainWindow &window)>;
void setJournalOpener(JournalOpener opener);

/// Ends the program (退出 and the close box). Tests replace it; an empty
/// function restores QCoreApplication::quit.
void setProgramEnder(std::function<void()> ender);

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

    void logInAgain();
    void quitProgram();
    void showAbout();
    /// 修改记录: the edit journal's window (JournalOpener).
    void showJournal();

    Session &session() const { return *m_session; }
    QMdiArea *documentArea() const { return m_area; }
    /// The document window, null once it is gone.
    QWidget *documentWindow() const { return m_document; }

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
    QPointer<QWidget> m_document;
    QPointer<QMdiSubWindow> m_documentFrame;
    QPointer<AboutBox> m_about;
    bool m_relogin = false;
    bool m_closingDocument = false; // closeDocument() is closing it
};

} // namespace nv

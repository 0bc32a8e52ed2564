#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nv {

class Connection;
class Session;
class ProfileSnapshot;

/// The login dialog, the program's first window. Server step (m_serverPanel):
/// server, login name and password, checked by a test login. Account-set
/// step (m_accountPanel): product, account set and year. 确认 saves the choices,
/// opens the dictionary and account-set connections and hands the session
/// over (confirmed, takeSession); then the dialog closes.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;

    /// What the login has produced so far (the server login after 连接, the
    /// catalog connection after a product choice); null once handed over.
    const Session *session() const { return m_session.get(); }
    /// Hands the session over, for whoever shows what follows a confirmed
    /// login (at confirmed); null once taken.
    std::unique_ptr<Session> takeSession();

    // Event handlers (public so that the window can be driven as the user would).
    void connectToServer();
    void productChosen();
    void accountSetChosen();
    void confirm();
    void cancelLogin();

    /// Whether the year list is shown (for products with years).
    bool yearListShown() const;

signals:
    /// 确认 has opened the databases: the session is ready (takeSession).
    /// The dialog closes right after.
    void confirmed();

private:
    Connection *catalog() const;
    void loadContents();
    void buildControls();
    void loadProductList(const ProfileSnapshot &settings);
    void productChoice();
    bool loadAccountSets(); // true when it went on to load the years
    void loadYears();
    void saveLoginSettings();
    QString openDatabases();
    void showYearList(bool show);

    QWidget *m_serverPanel = nullptr;
    QLineEdit *m_serverEdit = nullptr;
    QLineEdit *m_userEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_connectButton = nullptr;
    QWidget *m_accountPanel = nullptr;
    QComboBox *m_productBox = nullptr;
    QComboBox *m_accountSetBox = nullptr;
    QLabel *m_yearLabel = nullptr;
    QComboBox *m_yearBox = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    /// What the login has produced so far; handed over at 确认.
    std::unique_ptr<Session> m_session;
};

} // namespace nv

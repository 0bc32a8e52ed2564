#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace nv {

/// The login dialog, the program's first window. Server step (PicDB):
/// server, login name and password, checked by a test login. Account-set
/// step (PicZT): product, account set and year. 确认 saves the choices,
/// opens the dictionary and account-set connections and shows the main window.
class frmLogin : public QDialog {
    Q_OBJECT
public:
    explicit frmLogin(QWidget *parent = nullptr);
    ~frmLogin() override;

    // Event handlers (public so that the window can be driven as the user would).
    void cmdConnectClick();
    void cboSoftClick();
    void cboZTClick();
    void cmdOKClick();
    void cmdCancelClick();

    /// Whether the year list is shown (for products with years).
    bool yearListShown() const;

private:
    void formLoad();
    void buildControls();
    void LoadProductList();
    void productChoice();
    bool LoadAccountSets();   // true when it went on to load the years
    void LoadYears();
    void SaveLoginSettings();
    QString OpenDatabases();
    void showYearList(bool show);

    QWidget *PicDB = nullptr;
    QLineEdit *txtServerName = nullptr;
    QLineEdit *txtUser = nullptr;
    QLineEdit *txtPwd = nullptr;
    QPushButton *cmdConnect = nullptr;
    QWidget *PicZT = nullptr;
    QComboBox *cboSoft = nullptr;
    QComboBox *cboZT = nullptr;
    QLabel *labYear = nullptr;
    QComboBox *cboYear = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;
};

} // namespace nv

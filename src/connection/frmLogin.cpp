/*
 * Runs the login in two steps on panels that share one place. PicDB takes server, user and
 * password; once the test login succeeds, these go into the globals and PicZT offers product,
 * account set and year. A product choice refills the account sets through gListConn, and an
 * account set choice refills the years, so saved choices must be restored in that order. OK saves
 * the choices, opens the dictionary and data connections, shows the main window and closes the
 * dialog.
 */
#include "connection/frmLogin.h"

#include "connection/Globals.h"
#include "connection/LoginLogic.h"
#include "connection/ProductProfile.h"
#include "connection/Settings.h"
#include "connection/frmMain.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/FlexGrid.h"
#include "platform/ResultSet.h"
#include "platform/Ui.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QScreen>

namespace nv {

namespace {

const QString ComboTip = QStringLiteral("选择查询方式");

QRect twipRect(int x, int y, int w, int h)
{
    return QRect(twipsToPixels(x), twipsToPixels(y), twipsToPixels(w), twipsToPixels(h));
}

QFont songTi()
{
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSizeF(10.5);
    return f;
}

// Child widgets normally let their parent show through, so the palette colour appears only with
// autoFillBackground on.
void paint(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

QLabel *rowLabel(QWidget *panel, const QString &text, int y, QWidget *buddy)
{
    auto *l = new QLabel(text, panel);
    l->setFont(songTi());
    // The 300-high label starts 15 below the 330-high field, which puts both centres at y + 165.
    l->setGeometry(twipRect(240, y + 15, 780, 300));
    l->setBuddy(buddy);
    return l;
}

// Panels and controls in twips: the two panels lie at the same place, the
// exit button on the form over their lower right. The panels are centred on
// the 3525 x 3645 form.
constexpr int PanelX = 135, PanelY = 135, PanelW = 3255, PanelH = 3375;
// Fields start where the row labels end: 240 + 780 = 1020.
constexpr int FieldX = 1020, FieldW = 1995, FieldH = 330;
constexpr int Row1 = 480, Row2 = 1080, Row3 = 1680;
constexpr int ButtonY = 2640, ButtonW = 1110, ButtonH = 420;

} // namespace

frmLogin::frmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    // Closing deletes the dialog, so it must be created with new, and nothing may use it once it
    // has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("  数据源配置"));
    paint(this, QColor(0xD9, 0xE8, 0xFF));  // &H00FFE8D9&
    setFixedSize(twipsToPixels(PanelX * 2 + PanelW), twipsToPixels(PanelY * 2 + PanelH));
    buildControls();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Must follow buildControls, because it writes into the fields made there.
    formLoad();
}

frmLogin::~frmLogin() = default;

void frmLogin::buildControls()
{
    const QColor panelColour(0xFF, 0xFF, 0xF7);  // &H00F7FFFF&

    PicDB = new QWidget(this);
    PicDB->setObjectName(QStringLiteral("PicDB"));
    PicDB->setGeometry(twipRect(PanelX, PanelY, PanelW, PanelH));
    paint(PicDB, panelColour);

    auto field = [](QWidget *panel, QLineEdit *e, const char *name, int y) {
        // The field is created without a parent; from here on the panel owns and deletes it.
        e->setParent(panel);
        e->setObjectName(QLatin1String(name));
        e->setFont(songTi());
        e->setGeometry(twipRect(FieldX, y, FieldW, FieldH));
    };
    txtServerName = new QLineEdit;
    field(PicDB, txtServerName, "txtServerName", Row1);
    rowLabel(PicDB, QStringLiteral("服务器"), Row1, txtServerName)->setObjectName(QStringLiteral("lblServerName"));
    txtUser = new QLineEdit;
    field(PicDB, txtUser, "txtUser", Row2);
    rowLabel(PicDB, QStringLiteral("操作员"), Row2, txtUser)->setObjectName(QStringLiteral("lblUser"));
    txtPwd = new QLineEdit;
    field(PicDB, txtPwd, "txtPwd", Row3);
    txtPwd->setEchoMode(QLineEdit::Password);
    txtPwd->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
    rowLabel(PicDB, QStringLiteral("口令"), Row3, txtPwd)->setObjectName(QStringLiteral("lblPwd"));
    cmdConnect = new QPushButton(QStringLiteral("连接(&C)"), PicDB);
    cmdConnect->setObjectName(QStringLiteral("cmdConnect"));
    cmdConnect->setGeometry(twipRect(360, ButtonY, ButtonW, ButtonH));
    cmdConnect->setDefault(true);

    PicZT = new QWidget(this);
    PicZT->setObjectName(QStringLiteral("PicZT"));
    PicZT->setGeometry(twipRect(PanelX, PanelY, PanelW, PanelH));
    paint(PicZT, panelColour);
    PicZT->hide();

    auto combo = [](QWidget *panel, const char *name, int y) {
        auto *c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        c->setFont(songTi());
        c->setToolTip(ComboTip);
        c->setGeometry(twipRect(FieldX, y, FieldW, FieldH));
        c->view()->setMinimumWidth(twipsToPixels(3600));  // long account-set names show in full when dropped down
        return c;
    };
    cboSoft = combo(PicZT, "cboSoft", Row1);
    rowLabel(PicZT, QStringLiteral("产品"), Row1, cboSoft)->setObjectName(QStringLiteral("lblSoft"));
    cboZT = combo(PicZT, "cboZT", Row2);
    rowLabel(PicZT, QStringLiteral("帐套"), Row2, cboZT)->setObjectName(QStringLiteral("lblZT"));
    cboYear = combo(PicZT, "cboYear", Row3);
    labYear = rowLabel(PicZT, QStringLiteral("年度"), Row3, cboYear);
    labYear->setObjectName(QStringLiteral("labYear"));
    showYearList(false);
    cmdOK = new QPushButton(QStringLiteral("确认(&O)"), PicZT);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipRect(360, ButtonY, ButtonW, ButtonH));

    cmdCancel = new QPushButton(QStringLiteral("退出(&X)"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    // The button is a child of the form, so the panel's offset is added: x = 135 + 3255 - 360 -
    // 1110 = 1920 and y = 135 + 2640 = 2775. That lines it up with the panels' own buttons.
    cmdCancel->setGeometry(twipRect(PanelX + PanelW - 360 - ButtonW, PanelY + ButtonY, ButtonW, ButtonH));
    cmdCancel->raise();

    connect(cmdConnect, &QPushButton::clicked, this, &frmLogin::cmdConnectClick);
    // activated fires for a user's choice, not for setCurrentIndex. Code that changes a selection
    // must therefore call productChoice or cboZTClick itself.
    connect(cboSoft, &QComboBox::activated, this, &frmLogin::cboSoftClick);
    connect(cboZT, &QComboBox::activated, this, &frmLogin::cboZTClick);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin::cmdOKClick);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin::cmdCancelClick);
}

void frmLogin::formLoad()
{
    txtServerName->setText(ReadSetting(QStringLiteral("ServerName"), QStringLiteral("SERVER"), QString()));
    txtUser->setText(ReadSetting(QStringLiteral("UserName"), QStringLiteral("User"), QString()));
    txtPwd->setText(UnprotectPassword(ReadSetting(QStringLiteral("PassWord"), QStringLiteral("Pwd"), QString())));
    LoadProductList();
}

void frmLogin::LoadProductList()
{
    cboSoft->clear();
    const int n = SettingCount(ReadSetting(QStringLiteral("Count"), QStringLiteral("Count"), QString()));
    // Names are numbered from 1 while the combo counts from 0. A blank name is still added, so
    // that positions keep matching the PathN settings read in OpenDatabases.
    for (int i = 1; i <= n; ++i)
        cboSoft->addItem(ReadSetting(QStringLiteral("SoftNames"), QStringLiteral("Name%1").arg(i), QString()));
    // Adding the first item to an empty combo selects it; this returns to no selection.
    cboSoft->setCurrentIndex(-1);
}

// Asks for the combo's own hidden flag, not isVisible, which would be false while PicZT is still
// hidden. During the first productChoice the account sets load before that panel is shown, and
// their years would be skipped.
bool frmLogin::yearListShown() const { return !cboYear->isHidden(); }

void frmLogin::showYearList(bool show)
{
    labYear->setVisible(show);
    cboYear->setVisible(show);
}

void frmLogin::cmdConnectClick()
{
    if (!login::TestServerLogin(txtServerName->text(), txtUser->text(), txtPwd->text())) {
        ui::MsgBox(QStringLiteral("输入数据库用户名或密码有误,请重新输入！"), ui::Icon::Question, {}, ui::Buttons::Ok, this);
        txtPwd->selectAll();
        txtPwd->setFocus();
        return;
    }
    // Stored only after the test succeeds; the catalogue and account connection strings are built
    // from these globals, not from the fields.
    gServerName = txtServerName->text();
    gUserName = txtUser->text();
    gPassword = txtPwd->text();

    const int soft = cboSoft->findText(ReadSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QString()),
                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (soft >= 0)
        cboSoft->setCurrentIndex(soft);
    // Runs even when the saved product is not found, since this call is also what switches from
    // PicDB to PicZT.
    productChoice();

    const int zt = cboZT->findText(ReadSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), QString()),
                                   Qt::MatchExactly | Qt::MatchCaseSensitive);
    // productChoice has already selected the first account set and handled its years, so a saved
    // entry at index 0 needs no second query.
    if (zt >= 0 && zt != cboZT->currentIndex()) {
        cboZT->setCurrentIndex(zt);
        cboZTClick();
    }
    // Comes after the account set is restored, because LoadYears refills this list and selects its
    // first year.
    const int year = cboYear->findText(ReadSetting(QStringLiteral("Year"), QStringLiteral("Year"), QString()),
                                       Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (year >= 0)
        cboYear->setCurrentIndex(year);
}

void frmLogin::cboSoftClick() { productChoice(); }

void frmLogin::productChoice()
{
    const QString name = cboSoft->currentIndex() >= 0 ? cboSoft->currentText() : QString();
    // The year list is shown or hidden before the account sets load, because LoadAccountSets uses
    // that state to decide whether to list years. The profile is applied first for the same
    // reason: the load reads gCatalogDb and gAccountListSql.
    showYearList(ProductHasYears(ClassifyProduct(name)));
    ApplyProductProfile(name);
    const bool yearsLoaded = LoadAccountSets();
    // True only on the first pass. The switch happens even if loading failed, so the user can
    // still pick another product.
    if (PicZT->isHidden()) {
        PicDB->hide();
        PicZT->show();
        cmdConnect->setDefault(false);
        cmdOK->setDefault(true);
        cmdOK->setFocus();
    }
    // Selecting the first account set has already listed its years; listing
    // them a second time would only repeat an empty-list message.
    if (!yearsLoaded && cboZT->currentIndex() >= 0 && yearListShown() && gListConn && gListConn->state() == 1)
        LoadYears();
}

void frmLogin::cboZTClick()
{
    // gListConn is null after a failed catalogue connection, so the pointer is tested before
    // state().
    if (cboZT->currentIndex() >= 0 && yearListShown() && gListConn && gListConn->state() == 1)
        LoadYears();
}

// Returns true when cboZTClick was left to list the first entry's years, even if that list came
// out empty. Returns false on a failed connection, an empty list or a product without years.
bool frmLogin::LoadAccountSets()
{
    // Kept open in the global after this method returns, because LoadYears queries through it.
    gListConn = std::make_unique<Connection>();
    try {
        gListConn->open(login::CatalogConnectionString(gServerName, gUserName, gPassword, gCatalogDb));
    } catch (const DbError &) {
        gListConn->close();
        gListConn.reset();
        ui::MsgBox(QStringLiteral("可能由于服务器断开或设置不正确,未能连接服务器,请查看！"), ui::Icon::Exclamation,
                   QStringLiteral("服务连接出错提示"), ui::Buttons::Ok, this);
        return false;
    }

    QStringList entries;
    try {
        ResultSet rs;
        rs.open(gAccountListSql, gListConn.get());
        const int id = rs.fieldIndex(QStringLiteral("cAcc_ID"));
        const int name = rs.fieldIndex(QStringLiteral("cAcc_Name"));
        // A missing column gives a negative index and an empty text, so the row still yields an
        // entry.
        for (qint64 r = 0; r < rs.recordCount(); ++r)
            entries << login::AccountEntry(id >= 0 ? rs.textAt(r, id) : QString(),
                                           name >= 0 ? rs.textAt(r, name) : QString());
        rs.close();
    } catch (const DbError &) {
        // Also drops rows read before the failure, so a partial list is never offered.
        entries.clear();  // a failing list query counts as an empty list
    }

    cboZT->clear();
    if (entries.isEmpty()) {
        ui::MsgBox(QStringLiteral("没有可供导入的帐套，请先新建帐套！"), ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        cmdOK->setEnabled(false);
        return false;
    }
    cboZT->addItems(entries);
    // Enabled before the first entry's years are listed, so that an empty
    // year list leaves 确认 disabled.
    cmdOK->setEnabled(true);
    cboZT->setCurrentIndex(0);
    const bool loadsYears = yearListShown();
    cboZTClick();
    return loadsYears;
}

void frmLogin::LoadYears()
{
    // For "[001]Main" the id is 001. An entry without "]" gives an empty id, and the query still
    // runs.
    const QString id = login::AccountIdFromEntry(cboZT->currentText()).value_or(QString());
    cboYear->clear();
    QStringList years;
    try {
        ResultSet rs;
        rs.open(login::YearQuery(id), gListConn.get());
        const int col = rs.fieldIndex(QStringLiteral("iYear"));
        // Without an iYear column the loop does not start, and the empty-list branch below handles
        // it.
        for (qint64 r = 0; r < rs.recordCount() && col >= 0; ++r)
            years << rs.textAt(r, col);
        rs.close();
    } catch (const DbError &) {
        years.clear();  // a failing year query counts as an empty list
    }
    if (years.isEmpty()) {
        ui::MsgBox(QStringLiteral("没有可供选择的年度..."), ui::Icon::Question, {}, ui::Buttons::Ok, this);
        cmdOK->setEnabled(false);
        return;
    }
    cboYear->addItems(years);
    cboYear->setCurrentIndex(0);
    // Undoes the disabling left by an earlier account set that had no years.
    cmdOK->setEnabled(true);
}

void frmLogin::SaveLoginSettings()
{
    // Combo choices are saved as text, not as indexes, because cmdConnectClick looks them up with
    // findText. The password goes through ProtectPassword, which formLoad reverses with
    // UnprotectPassword.
    WriteSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), txtServerName->text());
    WriteSetting(QStringLiteral("UserName"), QStringLiteral("User"), txtUser->text());
    WriteSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), ProtectPassword(txtPwd->text()));
    WriteSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), cboZT->currentText());
    WriteSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), cboSoft->currentText());
    WriteSetting(QStringLiteral("Year"), QStringLiteral("Year"), cboYear->currentText());
}

// Returns an empty string on success and the failure's description otherwise. Its own checks throw
// DbError too, so one handler serves them and the connection errors.
QString frmLogin::OpenDatabases()
{
    try {
        const auto id = login::AccountIdFromEntry(cboZT->currentIndex() >= 0 ? cboZT->currentText() : QString());
        if (!id)
            throw DbError(QStringLiteral("没有选择帐套。"));
        gAccountId = *id;
        gSoftName = cboSoft->currentIndex() >= 0 ? cboSoft->currentText() : QString();
        const ProductCode code = ClassifyProduct(gSoftName);
        if (code == 0)
            throw DbError(QStringLiteral("产品“%1”无法确定数据库。").arg(gSoftName));
        // With id 001 and year 2005, code 1 gives "ufdata_001_2005", while code 2 gives just
        // "001".
        gDatabaseName = AccountDatabaseName(code, gAccountId, cboYear->currentText());
        // The third product has index 2 and reads Path3, the partner of Name3.
        gMdbFile = ReadSetting(QStringLiteral("MdbPath"), QStringLiteral("Path%1").arg(cboSoft->currentIndex() + 1),
                               QString());
        gDictConn = std::make_unique<Connection>();
        gDictConn->open(login::DictionaryConnectionString(AppFolder(), gMdbFile));
        gDataConn = std::make_unique<Connection>();
        gDataConn->setConnectionString(
            login::AccountConnectionString(gServerName, gDatabaseName, gUserName, gPassword));
        gDataConn->open();
        return {};
    } catch (const DbError &e) {
        // A blank description becomes "error", since the caller would take an empty result for
        // success.
        return e.description().isEmpty() ? QStringLiteral("error") : e.description();
    }
}

void frmLogin::cmdOKClick()
{
    // Saved before the databases are opened, so the choices are remembered even when opening
    // fails.
    SaveLoginSettings();
    if (!OpenDatabases().isEmpty()) {
        ui::MsgBox(QStringLiteral("连接数据库出错，请查看!"), ui::Icon::None, {}, ui::Buttons::Ok, this);
        return;
    }
    // The main window is shown before the dialog goes, so that the program
    // never runs out of windows in between.
    auto *main = new frmMain;
    main->formLoad();
    main->showMaximized();
    // Must stay last, as closing also schedules this dialog's deletion.
    close();
}

void frmLogin::cmdCancelClick() { close(); }

} // namespace nv

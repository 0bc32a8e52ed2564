#include "session/LoginDialog.h"

#include "db/Connection.h"
#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/FlexGrid.h"
#include "session/LoginLogic.h"
#include "session/Session.h"
#include "settings/ProductProfile.h"
#include "settings/Settings.h"
#include "ui/ProgramIcon.h"
#include "ui/UiSeam.h"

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

/// A failure message: the fixed text, and below it the cause the driver gave (without the password).
QString withCause(const QString &message, const QString &cause, const QString &password)
{
    // Trimmed after the password is taken out, so a cause that holds nothing but white space adds
    // no blank second line to the message.
    const QString shown = redactPassword(cause, password).trimmed();
    return shown.isEmpty() ? message : message + u'\n' + shown;
}

QRect twipRect(int x, int y, int w, int h)
{
    return QRect(twipsToPixels(x), twipsToPixels(y), twipsToPixels(w), twipsToPixels(h));
}

QFont songTi()
{
    QFont f;
    // Qt takes the first family it finds installed, so the list runs from the Windows names of the
    // font to CJK fonts common on Linux.
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"),
                   QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSizeF(10.5);
    return f;
}

void paint(QWidget *w, const QColor &c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    // A plain child widget does not paint its Window colour unless this is switched on, so the
    // palette change alone would show nothing.
    w->setAutoFillBackground(true);
}

QLabel *rowLabel(QWidget *panel, const QString &text, int y, QWidget *buddy)
{
    auto *l = new QLabel(panel);
    l->setTextFormat(Qt::PlainText);
    l->setText(text);
    l->setFont(songTi());
    // The label spans 240 to 1020 twips (240 + 780) and so ends exactly where the input starts at
    // FieldX. The extra 15 sets the text slightly lower than the top of the input.
    l->setGeometry(twipRect(240, y + 15, 780, 300));
    l->setBuddy(buddy);
    return l;
}

// Panels and controls in twips: the two panels lie at the same place, the
// exit button on the form over their lower right. The panels are centred on
// the 3525 x 3645 form.
constexpr int PanelX = 135, PanelY = 135, PanelW = 3255, PanelH = 3375;
// 1020 + 1995 = 3015, which leaves 240 twips to the right edge of the 3255 wide panel, the same
// margin the labels have on the left.
constexpr int FieldX = 1020, FieldW = 1995, FieldH = 330;
// Tops of the three input rows, 600 twips apart. Both panels use them, so the fields do not jump
// when the panels are swapped.
constexpr int Row1 = 480, Row2 = 1080, Row3 = 1680;
constexpr int ButtonY = 2640, ButtonW = 1110, ButtonH = 420;

} // namespace

LoginDialog::LoginDialog(QWidget *parent) : QDialog(parent), m_session(std::make_unique<Session>())
{
    setObjectName(QStringLiteral("frmLogin"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("  数据源配置"));
    setWindowIcon(ui::programIcon());
    paint(this, QColor(0xD9, 0xE8, 0xFF)); // &H00FFE8D9&
    setFixedSize(twipsToPixels(PanelX * 2 + PanelW), twipsToPixels(PanelY * 2 + PanelH));
    buildControls();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    loadContents();
}

// Defined here and not in the header because unique_ptr needs the complete Session type to delete
// it, and the header just declares that class.
LoginDialog::~LoginDialog() = default;

void LoginDialog::buildControls()
{
    const QColor panelColour(0xFF, 0xFF, 0xF7); // &H00F7FFFF&

    m_serverPanel = new QWidget(this);
    m_serverPanel->setObjectName(QStringLiteral("PicDB"));
    m_serverPanel->setGeometry(twipRect(PanelX, PanelY, PanelW, PanelH));
    paint(m_serverPanel, panelColour);

    auto field = [](QWidget *panel, QLineEdit *e, const char *name, int y) {
        e->setParent(panel);
        e->setObjectName(QLatin1String(name));
        e->setFont(songTi());
        e->setGeometry(twipRect(FieldX, y, FieldW, FieldH));
    };
    m_serverEdit = new QLineEdit;
    field(m_serverPanel, m_serverEdit, "txtServerName", Row1);
    rowLabel(m_serverPanel, QStringLiteral("服务器"), Row1, m_serverEdit)
        ->setObjectName(QStringLiteral("lblServerName"));
    m_userEdit = new QLineEdit;
    field(m_serverPanel, m_userEdit, "txtUser", Row2);
    rowLabel(m_serverPanel, QStringLiteral("操作员"), Row2, m_userEdit)->setObjectName(QStringLiteral("lblUser"));
    m_passwordEdit = new QLineEdit;
    field(m_serverPanel, m_passwordEdit, "txtPwd", Row3);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42")); // '*'
    rowLabel(m_serverPanel, QStringLiteral("口令"), Row3, m_passwordEdit)->setObjectName(QStringLiteral("lblPwd"));
    m_connectButton = new QPushButton(QStringLiteral("连接(&C)"), m_serverPanel);
    m_connectButton->setObjectName(QStringLiteral("cmdConnect"));
    m_connectButton->setGeometry(twipRect(360, ButtonY, ButtonW, ButtonH));
    m_connectButton->setDefault(true);

    m_accountPanel = new QWidget(this);
    m_accountPanel->setObjectName(QStringLiteral("PicZT"));
    m_accountPanel->setGeometry(twipRect(PanelX, PanelY, PanelW, PanelH));
    paint(m_accountPanel, panelColour);
    m_accountPanel->hide();

    auto combo = [](QWidget *panel, const char *name, int y) {
        auto *c = new QComboBox(panel);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        c->setFont(songTi());
        c->setToolTip(ComboTip);
        c->setGeometry(twipRect(FieldX, y, FieldW, FieldH));
        c->view()->setMinimumWidth(twipsToPixels(3600)); // long account-set names show in full when dropped down
        return c;
    };
    m_productBox = combo(m_accountPanel, "cboSoft", Row1);
    rowLabel(m_accountPanel, QStringLiteral("产品"), Row1, m_productBox)->setObjectName(QStringLiteral("lblSoft"));
    m_accountSetBox = combo(m_accountPanel, "cboZT", Row2);
    rowLabel(m_accountPanel, QStringLiteral("帐套"), Row2, m_accountSetBox)->setObjectName(QStringLiteral("lblZT"));
    m_yearBox = combo(m_accountPanel, "cboYear", Row3);
    m_yearLabel = rowLabel(m_accountPanel, QStringLiteral("年度"), Row3, m_yearBox);
    m_yearLabel->setObjectName(QStringLiteral("labYear"));
    showYearList(false);
    m_okButton = new QPushButton(QStringLiteral("确认(&O)"), m_accountPanel);
    m_okButton->setObjectName(QStringLiteral("cmdOK"));
    m_okButton->setGeometry(twipRect(360, ButtonY, ButtonW, ButtonH));

    m_cancelButton = new QPushButton(QStringLiteral("退出(&X)"), this);
    m_cancelButton->setObjectName(QStringLiteral("cmdCancel"));
    m_cancelButton->setGeometry(twipRect(PanelX + PanelW - 360 - ButtonW, PanelY + ButtonY, ButtonW, ButtonH));
    m_cancelButton->raise();

    connect(m_connectButton, &QPushButton::clicked, this, &LoginDialog::connectToServer);
    connect(m_productBox, &QComboBox::activated, this, &LoginDialog::productChosen);
    connect(m_accountSetBox, &QComboBox::activated, this, &LoginDialog::accountSetChosen);
    connect(m_okButton, &QPushButton::clicked, this, &LoginDialog::confirm);
    connect(m_cancelButton, &QPushButton::clicked, this, &LoginDialog::cancelLogin);
}

void LoginDialog::loadContents()
{
    // One read of the file for everything the dialog shows at load.
    const ProfileSnapshot settings(settingsPath());
    m_serverEdit->setText(settings.value(QStringLiteral("ServerName"), QStringLiteral("SERVER")));
    m_userEdit->setText(settings.value(QStringLiteral("UserName"), QStringLiteral("User")));
    // A long server path shows its beginning, not its end, until the user goes into the box.
    for (QLineEdit *e : {m_serverEdit, m_userEdit})
        if (!e->hasFocus())
            e->home(false);
    m_passwordEdit->setText(storedPassword(settings));
    loadProductList(settings);
}

// Reads Name1 to NameN into rows 0 to N-1. The row number matters later: openDatabases looks up
// the dictionary path under row + 1, so leaving out an empty name or sorting the list would pair
// products with the wrong path.
void LoginDialog::loadProductList(const ProfileSnapshot &settings)
{
    m_productBox->clear();
    const int n = settingCount(settings.value(QStringLiteral("Count"), QStringLiteral("Count")));
    QStringList names;
    // A negative count would be an invalid reserve size; the loop below then adds nothing.
    names.reserve(qMax(n, 0));
    for (int i = 1; i <= n; ++i)
        names << settings.value(QStringLiteral("SoftNames"), QStringLiteral("Name%1").arg(i));
    m_productBox->addItems(names);
    // Adding items to an empty combo box selects the first one, so the selection is cleared to
    // show that no product has been chosen yet.
    m_productBox->setCurrentIndex(-1);
}

bool LoginDialog::yearListShown() const
{
    return !m_yearBox->isHidden();
}

void LoginDialog::showYearList(bool show)
{
    m_yearLabel->setVisible(show);
    m_yearBox->setVisible(show);
}

void LoginDialog::connectToServer()
{
    if (const QString cause = login::testServerLogin(m_serverEdit->text(), m_userEdit->text(), m_passwordEdit->text());
        !cause.isEmpty()) {
        // A server that was never reached is not a wrong password.
        if (login::serverUnreachable(cause))
            ui::messageBox(withCause(login::unreachableServerText(m_serverEdit->text()), cause, m_passwordEdit->text()),
                           ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        else
            ui::messageBox(
                withCause(QStringLiteral("输入数据库用户名或密码有误,请重新输入！"), cause, m_passwordEdit->text()),
                ui::Icon::Question, {}, ui::Buttons::Ok, this);
        m_passwordEdit->selectAll();
        m_passwordEdit->setFocus();
        return;
    }
    m_session = std::make_unique<Session>();
    m_session->serverName = m_serverEdit->text();
    m_session->userName = m_userEdit->text();
    m_session->password = m_passwordEdit->text();

    const int soft = m_productBox->findText(readSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QString()),
                                            Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (soft >= 0)
        m_productBox->setCurrentIndex(soft);
    productChoice();

    const int zt = m_accountSetBox->findText(readSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), QString()),
                                             Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (zt >= 0 && zt != m_accountSetBox->currentIndex()) {
        m_accountSetBox->setCurrentIndex(zt);
        accountSetChosen();
    }
    const int year = m_yearBox->findText(readSetting(QStringLiteral("Year"), QStringLiteral("Year"), QString()),
                                         Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (year >= 0)
        m_yearBox->setCurrentIndex(year);
}

void LoginDialog::productChosen()
{
    productChoice();
}

void LoginDialog::productChoice()
{
    const QString name = m_productBox->currentIndex() >= 0 ? m_productBox->currentText() : QString();
    showYearList(productHasYears(classifyProduct(name)));
    if (const auto profile = productProfile(name); profile && m_session)
        m_session->profile = *profile; // a product without a profile keeps the previous one
    const bool yearsLoaded = m_session && loadAccountSets();
    if (m_accountPanel->isHidden()) {
        m_serverPanel->hide();
        m_accountPanel->show();
        m_connectButton->setDefault(false);
        m_okButton->setDefault(true);
        m_okButton->setFocus();
    }
    // Selecting the first account set has already listed its years; listing
    // them a second time would only repeat an empty-list message.
    if (!yearsLoaded && m_accountSetBox->currentIndex() >= 0 && yearListShown() && catalog())
        loadYears();
}

Connection *LoginDialog::catalog() const
{
    // Gives a borrowed pointer, or null unless the session holds a catalog connection whose state
    // is 1, so callers need a single test. The pointer lasts until loadAccountSets replaces the
    // connection.
    return m_session && m_session->catalog && m_session->catalog->state() == 1 ? m_session->catalog.get() : nullptr;
}

void LoginDialog::accountSetChosen()
{
    if (m_accountSetBox->currentIndex() >= 0 && yearListShown() && catalog())
        loadYears();
}

bool LoginDialog::loadAccountSets()
{
    Session &s = *m_session;
    s.catalog = std::make_unique<Connection>();
    try {
        s.catalog->open(login::catalogConnectionString(s.serverName, s.userName, s.password, s.profile.catalogDb));
    } catch (const DbError &e) {
        s.catalog->close();
        s.catalog.reset();
        ui::messageBox(withCause(QStringLiteral("可能由于服务器断开或设置不正确,未能连接服务器,请查看！"),
                                 e.description(), s.password),
                       ui::Icon::Exclamation, QStringLiteral("服务连接出错提示"), ui::Buttons::Ok, this);
        return false;
    }

    QStringList entries;
    try {
        ResultSet rs;
        rs.open(s.profile.accountListSql, s.catalog.get());
        const int id = rs.fieldIndex(QStringLiteral("cAcc_ID"));
        const int name = rs.fieldIndex(QStringLiteral("cAcc_Name"));
        for (qint64 r = 0; r < rs.recordCount(); ++r)
            entries << login::accountEntry(id >= 0 ? rs.textAt(r, id) : QString(),
                                           name >= 0 ? rs.textAt(r, name) : QString());
        rs.close();
    } catch (const DbError &) {
        entries.clear(); // a failing list query counts as an empty list
    }

    m_accountSetBox->clear();
    if (entries.isEmpty()) {
        ui::messageBox(QStringLiteral("没有可供导入的帐套，请先新建帐套！"), ui::Icon::Exclamation, {}, ui::Buttons::Ok,
                       this);
        m_okButton->setEnabled(false);
        return false;
    }
    m_accountSetBox->addItems(entries);
    // Enabled before the first entry's years are listed, so that an empty
    // year list leaves 确认 disabled.
    m_okButton->setEnabled(true);
    m_accountSetBox->setCurrentIndex(0);
    const bool loadsYears = yearListShown();
    accountSetChosen();
    return loadsYears;
}

void LoginDialog::loadYears()
{
    const QString id = login::accountIdFromEntry(m_accountSetBox->currentText()).value_or(QString());
    m_yearBox->clear();
    QStringList years;
    try {
        ResultSet rs;
        rs.open(login::yearQuery(id), m_session->catalog.get());
        const int col = rs.fieldIndex(QStringLiteral("iYear"));
        for (qint64 r = 0; r < rs.recordCount() && col >= 0; ++r)
            years << rs.textAt(r, col);
        rs.close();
    } catch (const DbError &) {
        years.clear(); // a failing year query counts as an empty list
    }
    if (years.isEmpty()) {
        ui::messageBox(QStringLiteral("没有可供选择的年度..."), ui::Icon::Question, {}, ui::Buttons::Ok, this);
        m_okButton->setEnabled(false);
        return;
    }
    m_yearBox->addItems(years);
    m_yearBox->setCurrentIndex(0);
    m_okButton->setEnabled(true);
}

void LoginDialog::saveLoginSettings()
{
    writeSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), m_serverEdit->text());
    writeSetting(QStringLiteral("UserName"), QStringLiteral("User"), m_userEdit->text());
    const QString whyNot = storePassword(m_passwordEdit->text());
    writeSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), m_accountSetBox->currentText());
    writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), m_productBox->currentText());
    writeSetting(QStringLiteral("Year"), QStringLiteral("Year"), m_yearBox->currentText());
    if (!whyNot.isEmpty()) // told once the choices are all written
        ui::messageBox(QStringLiteral("口令没有保存，下次登录时需要重新输入：\n") + whyNot + QStringLiteral("。"),
                       ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
}

QString LoginDialog::openDatabases()
{
    try {
        if (!m_session)
            throw DbError(QStringLiteral("登录已经完成。"));
        const auto id = login::accountIdFromEntry(m_accountSetBox->currentIndex() >= 0 ? m_accountSetBox->currentText()
                                                                                       : QString());
        if (!id)
            throw DbError(QStringLiteral("没有选择帐套。"));
        Session &s = *m_session;
        s.accountId = *id;
        s.accountName = m_accountSetBox->currentText().section(u']', 1);
        s.productName = m_productBox->currentIndex() >= 0 ? m_productBox->currentText() : QString();
        const ProductCode code = s.productCode();
        if (code == 0)
            throw DbError(QStringLiteral("产品“%1”无法确定数据库。").arg(s.productName));
        s.year = m_yearBox->currentText();
        s.databaseName = accountDatabaseName(code, s.accountId, s.year);
        s.dictionaryFile = readSetting(QStringLiteral("MdbPath"),
                                       QStringLiteral("Path%1").arg(m_productBox->currentIndex() + 1), QString());
        s.dictionary = std::make_unique<Connection>();
        s.dictionary->open(login::dictionaryConnectionString(appFolder(), s.dictionaryFile));
        s.accountSet = std::make_unique<Connection>();
        s.accountSet->setConnectionString(
            login::accountConnectionString(s.serverName, s.databaseName, s.userName, s.password));
        s.accountSet->open();
        return {};
    } catch (const DbError &e) {
        return e.description().isEmpty() ? QStringLiteral("未知错误。") : e.description();
    }
}

void LoginDialog::confirm()
{
    saveLoginSettings();
    if (const QString cause = openDatabases(); !cause.isEmpty()) {
        ui::messageBox(withCause(QStringLiteral("连接数据库出错，请查看!"), cause,
                                 m_session ? m_session->password : m_passwordEdit->text()),
                       ui::Icon::None, {}, ui::Buttons::Ok, this);
        return;
    }
    // What comes next (the shell's main window) is shown before the dialog
    // goes, so that the program never runs out of windows in between.
    emit confirmed();
    close();
}

std::unique_ptr<Session> LoginDialog::takeSession()
{
    return std::move(m_session);
}

void LoginDialog::cancelLogin()
{
    close();
}

} // namespace nv

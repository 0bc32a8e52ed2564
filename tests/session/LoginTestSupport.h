#pragma once

#include "DemoData.h"
#include "session/LoginDialog.h"
#include "session/LoginLogic.h"
#include "session/Session.h"
#include "settings/Settings.h"
#include "shell/MainWindow.h"
#include "shell/Shell.h"
#include "support/TestSeam.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace nv::test {

/// A small demo installation in a temporary application folder, the login
/// and main windows driven as the user would, messages caught by the seam.
class DemoFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        demo::DemoOptions o;
        o.largeRows = 300;
        o.smallRows = 40;
        demo::generateDemo(dir.path(), o);
        setAppFolder(dir.path());
        setKeyFilePath(dir.filePath(QStringLiteral("config/key")));
        // The notice download goes to a closed local port: it fails at once.
        writeSetting(QStringLiteral("Notice"), QStringLiteral("BaseUrl"), QStringLiteral("127.0.0.1:9/files"));
        login::setTestLoginFunction({});
        // The program's shell, on this folder's journal (beside the key).
        m_shell = std::make_unique<Shell>();
        QObject::connect(m_shell.get(), &Shell::finished, [this] { ++programEnds; });
    }
    void TearDown() override
    {
        closeWindows();
        m_shell.reset();
        login::setTestLoginFunction({});
        setAppFolder(QString());
        setKeyFilePath(QString());
    }

    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    static void closeWindows()
    {
        flushDeletes();
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<LoginDialog *>(w) || qobject_cast<MainWindow *>(w))
                windows << w;
        for (const QPointer<QWidget> &w : windows)
            delete w.data(); // null when it went with an earlier one
        flushDeletes();
    }
    /// The session of the one main window shown (null when there is not exactly one).
    static Session *mainSession();

    template <class W> static QList<W *> openWindows()
    {
        flushDeletes();
        QList<W *> out;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *x = qobject_cast<W *>(w); x && x->isVisible())
                out << x;
        return out;
    }

    QString server() const { return demo::demoServerFolder(dir.path()); }
    QString serverFile(const QString &name) const { return QDir(server()).filePath(name); }

    /// Runs statements on a demo database file.
    static void sql(const QString &file, const QStringList &statements)
    {
        // A fresh name per call keeps this connection apart from those the program itself has open
        // on the same file.
        const QString name = QUuid::createUuid().toString();
        {
            // The inner block ends the lives of db and the queries before removeDatabase(), which
            // needs a connection that nothing uses any more.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            for (const QString &s : statements) {
                QSqlQuery q(db);
                ASSERT_TRUE(q.exec(s)) << s.toStdString();
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives the same empty array as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    Shell &shell() const { return *m_shell; }

    QTemporaryDir dir;
    TestSeam seam;
    /// How often the shell said the program ends.
    int programEnds = 0;

private:
    std::unique_ptr<Shell> m_shell;
};

inline Session *DemoFolder::mainSession()
{
    const auto mains = openWindows<MainWindow>();
    return mains.size() == 1 ? &mains.front()->session() : nullptr;
}

/// The login dialog the shell shows and its named controls.
struct LoginDriver {
    QPointer<LoginDialog> dlg;
    explicit LoginDriver(Shell &shell) : dlg(shell.showLogin()) {}
    template <class W> W *get(const char *name) const
    {
        W *w = dlg->findChild<W *>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit *edit(const char *n) const { return get<QLineEdit>(n); }
    QComboBox *combo(const char *n) const { return get<QComboBox>(n); }
    QPushButton *button(const char *n) const { return get<QPushButton>(n); }
    QWidget *panel(const char *n) const { return get<QWidget>(n); }
    static QStringList items(const QComboBox *c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    void choose(const char *comboName, const QString &text) const
    {
        QComboBox *c = combo(comboName);
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
    }
    void connectClick() const { button("cmdConnect")->click(); }
    void okClick() const { button("cmdOK")->click(); }
};

/// Puts a password into Server.INI as a confirmed login leaves it. On
/// Windows its protected form (DPAPI) is longer than one value holds, so it
/// is stored as the login stores it: Pwd and the pieces after it.
inline void savePassword(const QString &password)
{
#ifdef _WIN32
    ASSERT_EQ(storePassword(password), QString());
#else
    writeSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), protectPassword(password));
#endif
}

/// The password Server.INI holds, unprotected: from Pwd alone (on Windows,
/// Pwd joined with its pieces, as the login reads it).
inline QString savedPassword()
{
#ifdef _WIN32
    return storedPassword(ProfileSnapshot(settingsPath()));
#else
    return unprotectPassword(readSetting(QStringLiteral("Password"), QStringLiteral("Pwd"), {}));
#endif
}

} // namespace nv::test

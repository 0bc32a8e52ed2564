#pragma once

#include "support/AtRows.h"

#include "db/Connection.h"
#include "db/LoadProgress.h"
#include "support/HostShell.h"
#include "support/TdsEnv.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <functional>
#include <iostream>
#include <memory>
#include <utility>

namespace nv::test {

/// A TDS server of the test's own, from the bundle's tds-server script.
class OwnTdsServer {
public:
    OwnTdsServer()
    {
        // A port found free may be taken by another test before the server
        // listens on it: then once more, on another port and in a new folder.
        for (int attempt = 0; attempt < 3 && !m_ok; ++attempt) {
            if (attempt > 0)
                stop();
            m_dir = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/nv-tds-fault-XXXXXX"));
            QTcpServer probe;
            if (!probe.listen(QHostAddress::LocalHost))
                return;
            m_port = probe.serverPort();
            probe.close();
            m_ok = m_dir->isValid() && start();
        }
    }
    ~OwnTdsServer() { stop(); }
    bool ok() const { return m_ok; }
    bool start() { return run({"start", hostFileName(m_dir->path()), QString::number(m_port)}); }
    bool stop() { return m_dir && run({"stop", hostFileName(m_dir->path())}); }
    /// Makes database "faults" with table big: id 1 to 100000 (primary key)
    /// and txt of fifty "x"; returns the account-set string on it.
    /// \throws DbError
    QString makeBigTable()
    {
        {
            Connection setup;
            setup.open(accountString("master"));
            setup.execute("create database faults");
        }
        Connection c;
        c.open(accountString("faults"));
        for (const char *sql : {"create table digits (d int)",
                                "insert into digits values (0), (1), (2), (3), (4), (5), (6), (7), (8), (9)",
                                "create table big (id int primary key, txt varchar(60))",
                                "insert into big select a.d + 10 * b.d + 100 * c.d + 1000 * e.d + 10000 * f.d + 1, "
                                "replicate('x', 50) from digits a, digits b, digits c, digits e, digits f"})
            executeScript(c, QString::fromLatin1(sql));
        return accountString("faults");
    }
    QString accountString(const QString &database) const
    {
        return QStringLiteral("Provider=SQLOLEDB;Server=127.0.0.1,%1;Database=%2;Uid=%3;Pwd=%4;")
            .arg(m_port)
            .arg(database, tdsServer().user, tdsServer().password);
    }

private:
    bool run(const QStringList &args)
    {
#ifdef _WIN32
        // The script is the host's: through the host's shell.
        QString command =
            QStringLiteral("TDS_USER=%1 TDS_PASSWORD=%2 %3")
                .arg(shellQuoted(tdsServer().user), shellQuoted(tdsServer().password), shellQuoted(tdsServerScript()));
        for (const QString &a : args)
            command += u' ' + shellQuoted(a);
        const HostShellRun r = runInHostShell(command, 60000);
        if (!r.finished || r.exitCode != 0) {
            std::cout << "  tds-server " << args.value(0).toStdString() << " failed: " << r.output.toStdString()
                      << "\n";
            return false;
        }
        return true;
#else
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("TDS_USER", tdsServer().user);
        env.insert("TDS_PASSWORD", tdsServer().password);
        p.setProcessEnvironment(env);
        p.start(tdsServerScript(), args);
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            std::cout << "  tds-server " << args.value(0).toStdString()
                      << " failed: " << p.readAllStandardError().toStdString() << "\n";
            return false;
        }
        return true;
#endif
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    quint16 m_port = 0;
    bool m_ok = false;
};

/// Starts a server of the test's own and makes database faults with table
/// big on it (OwnTdsServer::makeBigTable); the account-set string comes back
/// in account. A failure is the calling test's (check HasFatalFailure()).
inline void startWithBigTable(std::unique_ptr<OwnTdsServer> &server, QString &account)
{
    server = std::make_unique<OwnTdsServer>();
    ASSERT_TRUE(server->ok());
    ASSERT_NO_THROW(account = server->makeBigTable());
}

/// Calls a function once, when the read has reached a number of rows.

/// Skips the calling test when the bundle's script is not there (fails in CI).
#ifdef _WIN32
// The bundle's tds-server script is a shell script of the host: a Windows
// program runs it through the host's shell, only under Wine.
#define NV_REQUIRE_TDS_SCRIPT()                                                                                        \
    do {                                                                                                               \
        if (!::nv::test::hostShellThere())                                                                             \
            GTEST_SKIP() << "a server of the test's own is started and stopped by the host's tds-server script, "      \
                            "which a Windows program runs only under Wine";                                            \
        if (::nv::test::tdsServerScript().isEmpty()) {                                                                 \
            if (::nv::test::runsInCi())                                                                                \
                GTEST_FAIL() << "NORVANE_TDS_SERVER_SCRIPT is not set (CI=true: the bundled server must be there)";    \
            GTEST_SKIP() << "NORVANE_TDS_SERVER_SCRIPT is not set: the tests use a server they cannot stop";           \
        }                                                                                                              \
    } while (0)
#else
#define NV_REQUIRE_TDS_SCRIPT()                                                                                        \
    do {                                                                                                               \
        if (::nv::test::tdsServerScript().isEmpty()) {                                                                 \
            if (::nv::test::runsInCi())                                                                                \
                GTEST_FAIL() << "NORVANE_TDS_SERVER_SCRIPT is not set (CI=true: the bundled server must be there)";    \
            GTEST_SKIP() << "NORVANE_TDS_SERVER_SCRIPT is not set: the tests use a server they cannot stop";           \
        }                                                                                                              \
    } while (0)
#endif

} // namespace nv::test

// The program started as the user (or the package's launcher) starts it: a
// copy of the built executable in a folder of its own, with or without
// --app-dir. inotify shows which files it opens and creates.
#include "support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {

/// The program's file name ("norvane", "norvane.exe" on Windows).
const QString ProgramName = QStringLiteral(NORVANE_PROGRAM_FILE_NAME);

#ifndef _WIN32

/// Names of files opened (IN_OPEN) and created (IN_CREATE) in watched folders.
class FileWatch {
public:
    // Non-blocking, so the read loop in take ends when the queue is empty; close-on-exec keeps the
    // descriptor out of the program under test.
    FileWatch() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FileWatch()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    bool watch(const QString &folder)
    {
        // A watch is not recursive: it reports the folder and its direct entries, nothing deeper.
        const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_CREATE);
        if (wd < 0)
            return false;
        // An event carries only the watch number and a bare name, so this map is needed to rebuild
        // the full path.
        m_folders[wd] = folder;
        return true;
    }
    /// Reads what happened so far, waiting up to ms for the first event.
    void take(int ms)
    {
        pollfd p{m_fd, POLLIN, 0};
        // A timeout or an error leaves both lists as they were; with ms 0 this takes only what is
        // already queued.
        if (poll(&p, 1, ms) <= 0)
            return;
        // The buffer is read in place as inotify_event records, so it needs their alignment.
        alignas(inotify_event) char buffer[16384];
        for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
            for (char *at = buffer; at < buffer + n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(at);
                // An event on the watched folder itself has no name (len 0), which gives the
                // folder's path with a trailing slash.
                const QString path = m_folders.value(e->wd) + u'/' + QFile::decodeName(e->len ? e->name : "");
                if (e->mask & IN_OPEN)
                    opened << path;
                if (e->mask & IN_CREATE)
                    created << path;
                // Records vary in length: len counts the name with its padding zeros. "Server.INI"
                // is padded to 16 bytes, so the step is 16 + 16 = 32.
                at += sizeof(inotify_event) + e->len;
            }
        }
    }

    // Both lists grow over successive calls of take until a test clears them.
    QStringList opened, created;

private:
    int m_fd;
    QHash<int, QString> m_folders;
};
#endif

class ProgramStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath("bin"));
        ASSERT_TRUE(QDir(root.path()).mkpath("home"));
        ASSERT_TRUE(QDir(root.path()).mkpath("user"));
        program = root.filePath("bin/" + ProgramName);
        const QString built = nv::test::builtProgram(ProgramName);
        ASSERT_TRUE(QFile::copy(built, program)) << built.toStdString();
        ASSERT_TRUE(QFile::setPermissions(program, QFile::permissions(built)));
        // Home and configuration folders point into root, so whatever the program writes there can
        // be listed by entries and the real ones stay out of the test.
        env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", root.filePath("home"));
        env.insert("XDG_CONFIG_HOME", root.filePath("home/.config"));
        // A leak report at exit would change the exit code the tests compare; a value already set
        // in the environment wins.
        if (!env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", "detect_leaks=0");
    }

    void start(QProcess &p, const QStringList &args)
    {
        p.setProcessEnvironment(env);
        // Relative arguments resolve against root, so "relative/missing" does not depend on where
        // the tests are run.
        p.setWorkingDirectory(root.path());
        p.start(program, args);
        ASSERT_TRUE(p.waitForStarted());
    }

    QStringList entries(const QString &folder) const
    {
        // Hidden entries count too, so a stray dot file shows up. QDir sorts by name ignoring
        // case, which fixes the order in the expected lists.
        return QDir(root.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root;
    QString program;
    QProcessEnvironment env;
};

} // namespace

TEST_F(ProgramStart, RefusesAFolderItCannotUseAndCreatesNothing)
{
    // A regular file, passed below as the folder to get the "not a folder" message.
    QFile file(root.filePath("user/Server.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QStringList args;
        QString message;
    };
    const Case cases[] = {
        {{"--app-dir", root.filePath("missing")}, QString::fromUtf8("“%1”不存在").arg(root.filePath("missing"))},
        {{"--app-dir", root.filePath("user/Server.INI")}, QString::fromUtf8("不是文件夹")},
        {{"--app-dir"}, QString::fromUtf8("--app-dir 需要一个文件夹")},
        {{"--app-dir=relative/missing"}, QString::fromUtf8("“relative/missing”不存在")},
        {{"--appdir", root.filePath("user")}, QString::fromUtf8("不认识的参数“--appdir”")},
    };
    // Each refusal must be a normal exit with code 2, with the specific reason and the usage line
    // both on standard error.
    for (const Case &c : cases) {
        const std::string label = c.args.join(' ').toStdString();
        QProcess p;
        start(p, c.args);
        ASSERT_TRUE(p.waitForFinished(60000)) << label;
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << label;
        EXPECT_EQ(p.exitCode(), 2) << label;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(err.contains(c.message)) << label << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8("用法: norvane [--app-dir 文件夹]"))) << label;
    }
    // Checked once after the loop, so anything left behind by any of the cases is found.
    EXPECT_EQ(entries("."), QStringList({"bin", "home", "user"}));
    EXPECT_EQ(entries("bin"), QStringList{ProgramName});
    EXPECT_EQ(entries("user"), QStringList{"Server.INI"});
    EXPECT_TRUE(entries("home").isEmpty());
}

TEST_F(ProgramStart, HelpPrintsTheUsage)
{
    QProcess p;
    start(p, {"--help"});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Asking for help is a success: code 0 and text on standard output, unlike the refusals above.
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("--app-dir"));
}

TEST_F(ProgramStart, ReadsItsSettingsFromTheFolderGivenAndWritesNothingBesideItself)
{
#ifdef _WIN32
    GTEST_SKIP() << "the files the program opens are watched with inotify, which Windows has not";
#else
    QFile ini(root.filePath("user/Server.INI"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Count]\r\nCount=0\r\n");
    ini.close();
    // The same settings beside the executable would be read without the option.
    ASSERT_TRUE(QFile::copy(root.filePath("user/Server.INI"), root.filePath("bin/Server.INI")));
    // The watches start only after both settings files are written, so the test's own opens and
    // creations are not recorded.
    FileWatch files;
    ASSERT_TRUE(files.watch(root.filePath("user")));
    ASSERT_TRUE(files.watch(root.filePath("bin")));

    // With the option the settings come from the folder given, and nothing
    // lands beside the executable; without it, from beside the executable.
    const auto startAndWaitForOpen = [&](QProcess &p, const QStringList &args, const QString &file) {
        start(p, args);
        QElapsedTimer waited;
        waited.start();
        // Stops at the first sign of the file, when the program ends, or after 60 seconds; each
        // take waits at most 200 ms, so all three are checked often.
        while (!files.opened.contains(file) && waited.elapsed() < 60000 && p.state() == QProcess::Running)
            files.take(200);
        EXPECT_TRUE(files.opened.contains(file)) << p.readAllStandardError().toStdString();
        // It shows the login dialog and waits.
        EXPECT_FALSE(p.waitForFinished(1000));
        EXPECT_EQ(p.state(), QProcess::Running);
        // The dialog would wait for ever, so the program is killed; once it has ended, the last
        // take empties the queue and no event leaks into the next start.
        p.kill();
        p.waitForFinished();
        files.take(0);
    };
    QProcess given;
    startAndWaitForOpen(given, {"--app-dir", root.filePath("user")}, root.filePath("user/Server.INI"));
    // Starting the program opens the executable in bin as well, so the check names the one path
    // that must be absent instead of expecting no opens there.
    EXPECT_FALSE(files.opened.contains(root.filePath("bin/Server.INI")));
    EXPECT_TRUE(files.created.isEmpty()) << files.created.join(' ').toStdString();
    // Case is ignored in sorting: "norvane" comes before "Server.INI", though a capital S would
    // sort first by character code.
    EXPECT_EQ(entries("bin"), QStringList({ProgramName, "Server.INI"}));

    // Without this the opens of the first run would satisfy the wait at once and fail the last
    // check.
    files.opened.clear();
    QProcess beside;
    startAndWaitForOpen(beside, {}, root.filePath("bin/Server.INI"));
    EXPECT_FALSE(files.opened.contains(root.filePath("user/Server.INI")));
#endif
}

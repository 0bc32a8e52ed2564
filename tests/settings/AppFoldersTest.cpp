// The program's folders: the user's folder, and the first start of a user's
// application folder (made and filled from the installed folder on Windows;
// the package's launcher does it on Linux).
#include "settings/AppFolders.h"
#include "settings/AppFolderArgument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nv {
namespace {

QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

TEST(AppFolders, TheUsersFolderIsTheSystemsOwn)
{
#ifdef _WIN32
    EXPECT_EQ(QDir::cleanPath(userFolder()),
              QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Norvane"));
    EXPECT_EQ(appFolderMadeOnFirstStart(), userFolder()) << "the folder the installer's shortcut names";
#else
    EXPECT_EQ(userFolder(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/norvane");
    EXPECT_EQ(appFolderMadeOnFirstStart(), QString()) << "the launcher makes the user's folder";
#endif
}

TEST(AppFolders, AUsersFolderGetsTheInstalledFilesItLacksAndKeepsItsOwn)
{
    // Files of the installed folder (the test program's) that a first start copies, and one it does not.
    const QDir installed(QCoreApplication::applicationDirPath());
    const QString tag = QString::number(QCoreApplication::applicationPid());
    const QStringList names = {"seed-" + tag + ".sqlite", "seed-" + tag + ".mdb", "seed-" + tag + ".txt"};
    for (const QString &n : names)
        ASSERT_TRUE(writeFile(installed.filePath(n), "installed " + n.toUtf8()));
    QTemporaryDir user;
    ASSERT_TRUE(writeFile(QDir(user.path()).filePath(names[1]), "the user's own"));

    const QString failed = seedAppFolder(user.path());
    const QDir to(user.path());
#ifdef _WIN32
    EXPECT_EQ(failed, QString());
    EXPECT_EQ(contentOf(to.filePath(names[0])), "installed " + names[0].toUtf8()) << "copied when missing";
    EXPECT_EQ(contentOf(to.filePath(names[1])), "the user's own") << "never replaced";
    EXPECT_FALSE(to.exists(names[2])) << "only Server.INI, Readme.txt, *.sqlite and *.mdb";
    // Seeding the installed folder itself changes nothing.
    EXPECT_EQ(seedAppFolder(installed.path()), QString());
#else
    EXPECT_EQ(failed, QString());
    EXPECT_FALSE(to.exists(names[0])) << "the package's launcher fills the folder on Linux";
    EXPECT_EQ(contentOf(to.filePath(names[1])), "the user's own");
#endif
    for (const QString &n : names)
        QFile::remove(installed.filePath(n));
}

TEST(AppFolders, TheFirstStartsFolderIsMadeWhenTheCommandLineNamesIt)
{
    QStandardPaths::setTestModeEnabled(true); // the user's real folders stay untouched
    const QString own = appFolderMadeOnFirstStart();
    if (own.isEmpty()) {
        QStandardPaths::setTestModeEnabled(false);
        GTEST_SKIP() << "Linux: the package's launcher makes the user's folder before the program starts";
    }
    QDir(own).removeRecursively();
    ASSERT_FALSE(QFileInfo::exists(own));
    const AppFolderArgument a = appFolderArgument({QStringLiteral("--app-dir"), QDir::toNativeSeparators(own)});
    EXPECT_EQ(a.error, QString());
    EXPECT_EQ(QDir::cleanPath(a.folder).toLower(), QDir::cleanPath(own).toLower());
    EXPECT_TRUE(QFileInfo(own).isDir());
    // Any other folder that is missing is still an error, and is not made.
    const QString other = QFileInfo(own).absolutePath() + "/NotNorvane";
    EXPECT_FALSE(appFolderArgument({QStringLiteral("--app-dir"), other}).error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(other));
    QDir(own).removeRecursively();
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace
} // namespace nv

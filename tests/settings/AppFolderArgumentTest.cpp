/*
 * Runs argument lists through appFolderArgument and checks the three things it hands back: the
 * folder, an error text and whether help was asked for. A temporary folder with one subfolder and
 * one file in it supplies real paths, and a name that is never created supplies a missing one. In
 * the table a refused list gives no folder, while a list without the option gives neither folder
 * nor error.
 */
#include "settings/AppFolderArgument.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace nv {
namespace {

TEST(AppFolderArgumentTest, NamesAnExistingFolderOrSaysWhyNot)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("user"));
    QFile file(dir.filePath("Server.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString user = dir.filePath("user");
    const QString missing = dir.filePath("missing");
    struct Case {
        QStringList args;
        QString folder; // expected; empty: none
        QString error;  // a piece of the expected message; empty: none
        bool help;
    };
    // Accepted paths come back tidied: "user/../user/" gives the plain path of "user", and "."
    // gives the current directory in full. Giving the option twice is refused even when both
    // values are the same.
    const Case cases[] = {
        {{}, {}, {}, false},
        {{"--app-dir", user}, user, {}, false},
        {{"--app-dir=" + user}, user, {}, false},
        {{"--app-dir", user + "/../user/"}, user, {}, false},
        {{"--app-dir", "."}, QDir::currentPath(), {}, false},
        {{"--help"}, {}, {}, true},
        {{"-h", "--app-dir", user}, user, {}, true},
        {{"--app-dir", missing}, {}, QString::fromUtf8("“%1”不存在").arg(missing), false},
        {{"--app-dir", dir.filePath("Server.INI")}, {}, QString::fromUtf8("不是文件夹"), false},
        {{"--app-dir"}, {}, QString::fromUtf8("需要一个文件夹"), false},
        {{"--app-dir="}, {}, QString::fromUtf8("需要一个文件夹"), false},
        {{"--app-dir", user, "--app-dir", user}, {}, QString::fromUtf8("只能给一次"), false},
        {{"--appdir", user}, {}, QString::fromUtf8("不认识的参数“--appdir”"), false},
        {{user}, {}, QString::fromUtf8("不认识的参数"), false},
    };
    for (const Case &c : cases) {
        const AppFolderArgument a = appFolderArgument(c.args);
        const std::string label = c.args.join(' ').toStdString();
        EXPECT_EQ(a.folder, c.folder) << label;
        EXPECT_EQ(a.help, c.help) << label;
        // contains() is true for an empty string, so a case that expects no error needs a check of
        // its own.
        if (c.error.isEmpty())
            EXPECT_TRUE(a.error.isEmpty()) << label << ": " << a.error.toStdString();
        else
            EXPECT_TRUE(a.error.contains(c.error)) << label << ": " << a.error.toStdString();
    }
    // Nothing was made for a folder that is not there.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_TRUE(appFolderUsage().contains("--app-dir"));
}

} // namespace
} // namespace nv

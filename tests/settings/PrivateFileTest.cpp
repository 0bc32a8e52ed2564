// The user's private files (the edit journal; on Linux the password key):
// made private, made private again, and refused when they are not a regular
// file of the user's own. Linux checks the modes, Windows the access list.
#include "settings/PrivateFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
// after <windows.h>, whose types they use
#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace nv {
namespace {

/// Gives everyone full access, as a file copied in from elsewhere may have.
bool openToEveryone(const QString &path)
{
#ifdef _WIN32
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &sd, nullptr))
        return false;
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted);
    std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    const DWORD err = SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                                            nullptr, dacl, nullptr);
    LocalFree(sd);
    return err == ERROR_SUCCESS;
#else
    return ::chmod(QFile::encodeName(path).constData(), 0644) == 0;
#endif
}

bool makeLink(const QString &link, const QString &target)
{
#ifdef _WIN32
    // Wine answers CreateSymbolicLinkW without making a link: there is none then.
    const std::wstring name = QDir::toNativeSeparators(link).toStdWString();
    return CreateSymbolicLinkW(name.c_str(), QDir::toNativeSeparators(target).toStdWString().c_str(),
                               SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) != 0 &&
           GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
#endif
}

TEST(PrivateFile, ANewFileAndFolderAreTheUsersAloneAndAFileOpenToOthersIsMadeSo)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("own/norvane"));
    const QString file = QDir(folder).filePath(QStringLiteral("journal.sqlite"));
    ASSERT_EQ(makePrivateFolder(folder), QString());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    bool missing = false;
    EXPECT_FALSE(checkPrivateFile(file, &missing).isEmpty());
    EXPECT_TRUE(missing);

    ASSERT_EQ(preparePrivateFile(file), QString());
    EXPECT_EQ(checkPrivateFile(file, &missing), QString());
    EXPECT_FALSE(missing);
#ifndef _WIN32
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "a folder made here is private";
#endif

    // Content stays; a file others can reach is refused by the check and made private by the preparation.
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    ASSERT_TRUE(openToEveryone(file));
    const QString open = checkPrivateFile(file);
    EXPECT_TRUE(open.contains(QString::fromUtf8("其他用户也能访问"))) << open.toStdString();
    ASSERT_EQ(preparePrivateFile(file), QString());
    EXPECT_EQ(checkPrivateFile(file), QString());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kept"));

    // An existing folder is left as it is.
    ASSERT_EQ(makePrivateFolder(folder), QString());
}

TEST(PrivateFile, ALinkOrAFolderIsRefusedAndNothingIsMadeOrChanged)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("private"));
    const QString target = dir.filePath(QStringLiteral("target"));
    const struct {
        const char *label;
        bool link, targetExists;
        const char *why;
    } cases[] = {
        {"a link to a file", true, true, "链接"},
        {"a link to nowhere", true, false, "链接"},
        {"a folder", false, false, "不是普通文件"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile::remove(path);
        QDir(path).removeRecursively();
        QFile::remove(target);
        if (c.targetExists) {
            QFile t(target);
            ASSERT_TRUE(t.open(QIODevice::WriteOnly));
            t.write("other");
            t.close();
            ASSERT_TRUE(openToEveryone(target));
        }
        if (c.link && !makeLink(path, target)) {
            std::printf("[  SKIPPED ] %s: this system makes no links here\n", c.label);
            continue;
        }
        if (!c.link) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        const QString prepared = preparePrivateFile(path), checked = checkPrivateFile(path);
        EXPECT_TRUE(prepared.contains(QString::fromUtf8(c.why))) << prepared.toStdString();
        EXPECT_TRUE(checked.contains(QString::fromUtf8(c.why))) << checked.toStdString();
        EXPECT_EQ(QFileInfo::exists(target), c.targetExists) << "a link to nowhere makes no file";
        if (c.targetExists) {
            EXPECT_FALSE(checkPrivateFile(target).isEmpty()) << "the link's target is not made private";
        }
    }
}

} // namespace
} // namespace nv

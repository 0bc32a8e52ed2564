/*
 * Checks what writing a setting does to the settings file, byte for byte. Most tests put known
 * bytes in a temporary folder, call writeSetting and compare the whole file, so a change to any
 * other line shows. Others look at permission bits, at a symbolic link and at leftover files. The
 * two failure tests run the write in a child process with reduced rights or a file-size limit; the
 * parent then checks that the old file is unchanged.
 */
#include "SettingsTestSupport.h"

#include <QFileInfo>

#include <sys/stat.h>
#ifdef _WIN32
#include <QDir>
#include <string>
#include <windows.h>
#else
#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace nv {
namespace {

using test::SettingsFolder;

class SettingsWriteTest : public SettingsFolder {
protected:
    // The permission bits of the settings file, with the set-id and sticky bits. stat follows a
    // link, so for a linked file these are the bits of its target. If stat fails, the failure is
    // recorded and the zeroed structure gives 0.
    mode_t mode() const
    {
        struct stat st {};
        EXPECT_EQ(::stat(QFile::encodeName(ini()).constData(), &st), 0);
        return st.st_mode & 07777;
    }
};

// before and after are both written with "\n" and pass through the same conversion to eol, so a
// write that uses the wrong line ending makes the comparison fail.
struct WriteCase {
    const char *name;
    QString before; // "\n" stands for the file's own line ending
    const char *eol;
    QString section, key, value;
    QString after;
};

TEST_F(SettingsWriteTest, UpdatesInPlaceOrAppendsAndKeepsEveryOtherLine)
{
    // The blanks after Name1 and the comment after Name2 are there to be kept: cleaning is for
    // reading and must not touch lines that are not written.
    const QString gbkFile = QStringLiteral("; 用友通安装设置\n"
                                           "[ServerName]\n"
                                           "Server=旧服务器\n"
                                           "\n"
                                           "[SoftNames]\n"
                                           "Name1=商贸通标准版   \n"
                                           "Name2=用友通 //说明\n"
                                           "\n"
                                           "[MdbPath]\n"
                                           "Path1=字典\\sm.mdb\n");
    // Names match without case, and the first of two equal keys is changed, which is the one the
    // reader finds. Text up to the equals sign stays and what follows is replaced, so "  k  =
    // old" becomes "  k  =new". A new key goes after the last line with text in its section,
    // before the blank line that parts it from the next one. Line breaks are dropped from a value,
    // so that [Evil] stays inside the value of k and cannot start a section.
    const WriteCase cases[] = {
        {"value replaced in place", gbkFile, "\r\n", QStringLiteral("SERVERNAME"), QStringLiteral("server"),
         QStringLiteral("新服务器"), QString(gbkFile).replace(QStringLiteral("旧服务器"), QStringLiteral("新服务器"))},
        {"missing key after the section's last line", gbkFile, "\r\n", QStringLiteral("SoftNames"),
         QStringLiteral("Name3"), QStringLiteral("T6"),
         QString(gbkFile).replace(QStringLiteral("//说明\n"), QStringLiteral("//说明\nName3=T6\n"))},
        {"missing section at the end", gbkFile, "\r\n", QStringLiteral("Year"), QStringLiteral("Year"),
         QStringLiteral("2024"), gbkFile + QStringLiteral("[Year]\nYear=2024\n")},
        {"LF file stays LF", QStringLiteral("[A]\nk=1\n"), "\n", QStringLiteral("A"), QStringLiteral("k"),
         QStringLiteral("22"), QStringLiteral("[A]\nk=22\n")},
        {"no line end at the end of the file", QStringLiteral("[A]\nk=1"), "\r\n", QStringLiteral("A"),
         QStringLiteral("j"), QStringLiteral("2"), QStringLiteral("[A]\nk=1\nj=2\n")},
        {"new section after unterminated line", QStringLiteral("[A]\nk=1"), "\r\n", QStringLiteral("B"),
         QStringLiteral("j"), QStringLiteral("2"), QStringLiteral("[A]\nk=1\n[B]\nj=2\n")},
        {"spacing around the key kept", QStringLiteral("[A]\n  k  =  old\n"), "\r\n", QStringLiteral("a"),
         QStringLiteral("K"), QStringLiteral("new"), QStringLiteral("[A]\n  k  =new\n")},
        {"first of duplicate keys", QStringLiteral("[A]\nk=1\nk=2\n"), "\r\n", QStringLiteral("A"), QStringLiteral("k"),
         QStringLiteral("9"), QStringLiteral("[A]\nk=9\nk=2\n")},
        {"empty value", QStringLiteral("[A]\nk=1\n"), "\r\n", QStringLiteral("A"), QStringLiteral("k"), QString(),
         QStringLiteral("[A]\nk=\n")},
        {"line breaks never reach the file", QStringLiteral("[A]\nk=1\n"), "\r\n", QStringLiteral("A"),
         QStringLiteral("k"), QStringLiteral("x\r\n[Evil]\ny"), QStringLiteral("[A]\nk=x[Evil]y\n")},
    };
    for (const auto &c : cases) {
        QFile::remove(ini());
        // Replacing "\n" after the encoding is sound because the second byte of a code page 936
        // character is never 0x0A.
        auto bytes = [&](const QString &s) { return toCp936(s).replace("\n", c.eol); };
        writeBytes(ini(), bytes(c.before));
        writeSetting(c.section, c.key, c.value);
        EXPECT_EQ(readBytes(ini()), bytes(c.after)) << c.name;
        // The settings file must be the only file left in the folder; a temporary file that stays
        // behind after a write would be listed here.
        EXPECT_EQ(strayFiles({QStringLiteral("Server.INI")}), QStringList()) << c.name;
    }
}

TEST_F(SettingsWriteTest, GbkFileRoundTripsByteForByte)
{
    // Literal GBK bytes: "中文" is D6D0 CEC4, "说明" is CBB5 C3F7; a trail byte 0x5D (']') inside "乗" stays intact.
    const QByteArray before = "[\xCB\xB5\xC3\xF7]\r\n\xD6\xD0=\xCE\xC4\x81\x5D\r\n[ZTName]\r\nZT=[001]old\r\n"
                              "\xD6\xD0\xCE\xC4 tail line\r\n";
    writeBytes(ini(), before);
    writeSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), QStringLiteral("[002]新帐套"));
    // The expected file is the old one with just the value's bytes exchanged, so a line that was
    // decoded and encoded differently would show, as would a lost tail line, which has no equals
    // sign.
    QByteArray expected = before;
    expected.replace("ZT=[001]old", "ZT=[002]" + toCp936(QStringLiteral("新帐套")));
    EXPECT_EQ(readBytes(ini()), expected);
    // The new value starts with a bracket but stands after a key, so it must not be taken for a
    // section header.
    EXPECT_EQ(readSetting(QStringLiteral("ZTName"), QStringLiteral("ZT"), QString()), QStringLiteral("[002]新帐套"));
    EXPECT_EQ(readSetting(QStringLiteral("说明"), QStringLiteral("中"), QString()), fromCp936("\xCE\xC4\x81\x5D"));
}

TEST_F(SettingsWriteTest, SectionNameWhoseCharacterEndsInABracketByte)
{
    // 0x5D (']') is the second byte of the character 0x81 0x5D: the name is that character plus "x".
    const QByteArray before = "[\x81\x5Dx]\r\nk=1\r\n[\x81]\r\nk=2\r\n";
    writeBytes(ini(), before);
    // The escape \x5D ends before the x because x is no hexadecimal digit; a letter from a to f
    // there would become part of the escape.
    const QString name = fromCp936("\x81\x5Dx");
    // A search for the first 0x5D byte would end the name too early. In the other header 0x81 and
    // 0x5D form one character, so it has a different name, and its k=2 must be neither read nor
    // changed.
    EXPECT_EQ(readSetting(name, QStringLiteral("k"), QString()), QStringLiteral("1"));
    writeSetting(name, QStringLiteral("k"), QStringLiteral("3"));
    EXPECT_EQ(readBytes(ini()), QByteArray("[\x81\x5Dx]\r\nk=3\r\n[\x81]\r\nk=2\r\n"));
}

TEST_F(SettingsWriteTest, LinkedSettingsFileIsWrittenThroughTheLink)
{
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    // The target lies beside the link under another name, so both can be looked at separately
    // after the write.
    writeBytes(real, "[A]\r\nk=1\r\n");
#ifdef _WIN32
    // QFile::link makes a shortcut (.lnk) there, which the system does not follow: a symbolic link.
    const std::wstring link = QDir::toNativeSeparators(ini()).toStdWString();
    // Success of the call is not enough: the attributes are asked for as well, to see that
    // something really exists at that path. GTEST_SKIP leaves the test, so the checks below run
    // only with a link in place.
    if (!CreateSymbolicLinkW(link.c_str(), QDir::toNativeSeparators(real).toStdWString().c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "no symbolic link can be made here (developer mode or the right to make links, "
                        "and not Wine, which answers without making one)";
#else
    ASSERT_TRUE(QFile::link(real, ini()));
#endif
    writeSetting(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("2"));
    // A write that put a new file at the link's own path would replace the link and leave k=1 in
    // the target. Both checks together show that the target was written and the link stayed.
    EXPECT_TRUE(QFileInfo(ini()).isSymLink());
    EXPECT_EQ(readBytes(real), QByteArray("[A]\r\nk=2\r\n"));
}

TEST_F(SettingsWriteTest, WriteCreatesTheFileAndLeavesItReadOnly)
{
    writeSetting(QStringLiteral("UserName"), QStringLiteral("User"), QStringLiteral("sa"));
    // There was no file before, so the section, the key and the line ending are the writer's own;
    // a new file gets "\r\n".
    EXPECT_EQ(readBytes(ini()), QByteArray("[UserName]\r\nUser=sa\r\n"));
    // 0222 covers the write bits of owner, group and others; none of them may be left.
    EXPECT_EQ(mode() & 0222, 0u) << "read-only after the write";
    EXPECT_EQ(readSetting(QStringLiteral("UserName"), QStringLiteral("User"), QString()), QStringLiteral("sa"));

    // A second write clears the mark, writes, and sets it again.
    writeSetting(QStringLiteral("UserName"), QStringLiteral("User"), QStringLiteral("admin"));
    EXPECT_EQ(readSetting(QStringLiteral("UserName"), QStringLiteral("User"), QString()), QStringLiteral("admin"));
    EXPECT_EQ(mode() & 0222, 0u);
}

TEST_F(SettingsWriteTest, FileMadeReadOnlyByHandIsStillWritten)
{
    writeBytes(ini(), "[Soft]\r\nSoft=T3\r\n");
    // 0440 gives others no right to read, so the check below can tell kept bits from a fixed
    // read-only mode such as 0444.
    ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0440), 0);
    writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QStringLiteral("T6"));
    EXPECT_EQ(readBytes(ini()), QByteArray("[Soft]\r\nSoft=T6\r\n"));
#ifdef _WIN32
    EXPECT_EQ(mode() & 0222, 0u) << "read-only again (Windows has one read-only mark, no group bits)";
#else
    EXPECT_EQ(mode(), mode_t(0440)) << "other permission bits kept, write bits off";
#endif
}

#ifndef _WIN32
/// Runs fn in a child process (as an unprivileged user when we are root, so
/// that folder permissions apply) and returns its exit status.
int runRestricted(const std::function<void()> &fn, rlim_t fileSizeLimit = RLIM_INFINITY)
{
    // The child starts with a copy of the parent's memory, so the application folder set in SetUp
    // holds there too. Nothing it changes in memory comes back, and an EXPECT that fails in fn is
    // not recorded in the parent: fn has to report through its exit status or through files.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it. Status 3 marks a failure here and 4 a failure to set the limit, apart from
        // the 0 and 1 that the tests use.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // Going over the limit normally kills the process with SIGXFSZ. With the signal ignored
        // the write call fails instead, much as it does on a full disk, and the code under test
        // has to deal with the error.
        if (fileSizeLimit != RLIM_INFINITY) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit lim{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0)
                ::_exit(4);
        }
        // The child leaves through _exit, so it neither goes on with the parent's remaining tests
        // nor flushes output buffers copied from the parent.
        fn();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal is kept apart from ordinary statuses: signal 9 gives 109.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

#endif

TEST_F(SettingsWriteTest, UnwritableFolderLeavesTheOldFileIntactAndIsSilent)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs fork, setuid and a file-size limit (setrlimit), which Windows has not";
#else
    const QByteArray before = gbk(QStringLiteral("[ServerName]\nServer=旧\n"));
    writeBytes(ini(), before);
    ASSERT_EQ(::chmod(QFile::encodeName(ini()).constData(), 0444), 0);
    const QByteArray folder = QFile::encodeName(dir.path());
    // Without write permission on the folder no file can be created, renamed or removed in it,
    // while 0555 still lets the child reach and read the settings file. The permission is given
    // back as soon as the child has ended, since the temporary folder could not be cleared
    // otherwise.
    ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
    // The lambda ends the child itself: 0 if the old value is still read after the failed write, 1
    // if not.
    const int status = runRestricted([] {
        writeSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), QStringLiteral("新"));
        ::_exit(readSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), QString()) == QStringLiteral("旧")
                    ? 0
                    : 1);
    });
    ::chmod(folder.constData(), 0755);
    EXPECT_EQ(status, 0) << "the next read returns the old value";
    // The parent compares the bytes too, because a correct value alone would not show damage
    // elsewhere in the file.
    EXPECT_EQ(readBytes(ini()), before);
    EXPECT_EQ(strayFiles({QStringLiteral("Server.INI")}), QStringList());
#endif
}

TEST_F(SettingsWriteTest, FullDiskLeavesTheOldFileIntact)
{
#ifdef _WIN32
    GTEST_SKIP() << "needs fork, setuid and a file-size limit (setrlimit), which Windows has not";
#else
    const QByteArray before = gbk(QStringLiteral("[ServerName]\nServer=旧\n"));
    writeBytes(ini(), before);
    // The child may run as another user than the folder's owner, so the folder is opened to
    // everyone; then the size limit is what stops the write, not a missing permission.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    // The old file has 25 bytes and fits the limit of 64, but with 500 characters as the value the
    // new one would need 12 + 2 + 7 + 500 + 2 = 523.
    const int status = runRestricted(
        [] { writeSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), QString(500, u'x')); }, 64);
    ::chmod(QFile::encodeName(dir.path()).constData(), 0700);
    // Status 0 means that writeSetting returned normally: the failed write neither ended the
    // process nor raised a signal that killed it.
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readBytes(ini()), before);
    // A temporary file cut off at the limit must not stay behind; strayFiles lists hidden files as
    // well.
    EXPECT_EQ(strayFiles({QStringLiteral("Server.INI")}), QStringList());
#endif
}

} // namespace
} // namespace nv

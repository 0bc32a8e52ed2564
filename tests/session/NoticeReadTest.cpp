/*
 * Checks how the vendor notice is read from a GBK text file, which defaults replace what is
 * absent, and which targets may be handed to the system to open. Each test writes its own file
 * into the temporary folder and reads it through the public functions. Opening goes through a
 * replaceable opener, so nothing is launched and the tests can see what would have been. That
 * opener outlives a single test and is cleared in TearDown.
 */
#include "settings/SettingsTestSupport.h"

#include "session/Notice.h"

#include <QUrl>

namespace nv {
namespace {

class NoticeReadTest : public test::SettingsFolder {
protected:
    void TearDown() override
    {
        // Cleared first, because a test's opener may hold references to locals that are gone by
        // now.
        setShellOpener({});
        SettingsFolder::TearDown();
    }
    // Flattens the notice so that one list comparison covers all eight fields; the expected lists
    // must keep this order.
    static QStringList fields(const VendorNotice &n)
    {
        return {n.company, n.author, n.qq, n.qqGroup, n.phone, n.email, n.webAddress, n.intro};
    }
};

TEST_F(NoticeReadTest, WithoutANoticeFileTheBuiltInValuesApply)
{
    namespace d = notice_defaults;
    // No file has been written, so every field falls back. The web address is spelled out because
    // it comes back with a scheme in front.
    EXPECT_EQ(fields(loadVendorNotice()), (QStringList{d::Company, d::Author, d::QQ, d::QQGroup, d::Phone, d::Email,
                                                       QStringLiteral("http://www.norvane.example"), d::Intro}));
}

TEST_F(NoticeReadTest, ReadsEveryKeyOfTheNoticeSection)
{
    // The phone line loses everything from the double slash on, and the blank before it, leaving
    // "010-1234". The intro loses its outer blanks, and the web address gains a scheme.
    writeBytes(noticeFilePath(), gbk(QStringLiteral("[说明]\n公司=测试公司\n作者=张三\nqq=12345\nQQ群=67890\n"
                                                    "电话=010-1234 //总机\n邮箱=a@b.example\n网址=host.example\n"
                                                    "简介=  数据修复服务  \n")));
    EXPECT_EQ(fields(loadVendorNotice()),
              (QStringList{QStringLiteral("测试公司"), QStringLiteral("张三"), QStringLiteral("12345"),
                           QStringLiteral("67890"), QStringLiteral("010-1234"), QStringLiteral("a@b.example"),
                           QStringLiteral("http://host.example"), QStringLiteral("数据修复服务")}));
}

TEST_F(NoticeReadTest, WebAddressAndMissingKeys)
{
    // A key that is present but empty is not a missing key: an empty company stays empty, while a
    // file without the key, or without the section, gets the default.
    struct Case {
        QString file;
        QString web, company;
    } cases[] = {
        {QStringLiteral("[说明]\n网址=www.x.example\n"), QStringLiteral("http://www.x.example"),
         notice_defaults::Company},
        {QStringLiteral("[说明]\n网址=http://www.x.example\n"), QStringLiteral("http://http"),
         notice_defaults::Company},
        {QStringLiteral("[说明]\n网址=\n公司=\n"), QStringLiteral("http://"), QString()},
        {QStringLiteral("[其他]\n网址=www.x.example\n"), QStringLiteral("http://www.norvane.example"),
         notice_defaults::Company},
    };
    for (const auto &c : cases) {
        // The same file is overwritten in each round, so the notice has to be read afresh on every
        // call.
        writeBytes(noticeFilePath(), gbk(c.file));
        const VendorNotice n = loadVendorNotice();
        EXPECT_EQ(n.webAddress, c.web) << c.file.toStdString();
        EXPECT_EQ(n.company, c.company) << c.file.toStdString();
    }
}

TEST_F(NoticeReadTest, ReadNoticeOnAnyFile)
{
    const QString other = dir.filePath(QStringLiteral("other.txt"));
    writeBytes(other, gbk(QStringLiteral("[说明]\nQQ=1\n")));
    EXPECT_EQ(readNotice(QStringLiteral("说明"), QStringLiteral("QQ"), QString(), other), QStringLiteral("1"));
    // Without a path the program's own notice file is asked; this test wrote none, so the default
    // comes back.
    EXPECT_EQ(readNotice(QStringLiteral("说明"), QStringLiteral("QQ"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(NoticeReadTest, FileExistsAndFileContainsText)
{
    const QString file = dir.filePath(QStringLiteral("n.txt"));
    // The last line has no line end, and the text in it must be found all the same.
    writeBytes(file, gbk(QStringLiteral("first line\n[说明]\nlast 公司")));
    EXPECT_TRUE(fileExists(file));
    // A folder counts as existing here, yet searching it for text below gives false, just as a
    // missing file does.
    EXPECT_TRUE(fileExists(dir.path()));
    EXPECT_FALSE(fileExists(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(fileExists(QString()));
    struct Case {
        QString path, text;
        bool expected;
    } cases[] = {
        {file, QStringLiteral("说明"), true},
        {file, QStringLiteral("公司"), true},
        {file, QStringLiteral("line"), true},
        {file, QStringLiteral("LINE"), false},
        {file, QStringLiteral("line\n[说明"), false}, // never across lines
        {file, QStringLiteral("网址"), false},
        {dir.filePath(QStringLiteral("missing")), QStringLiteral("说明"), false},
        {dir.path(), QStringLiteral("说明"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(fileContainsText(c.path, c.text), c.expected) << c.text.toStdString();
}

TEST_F(NoticeReadTest, OpenWithShellOpensOnlyWebAddresses)
{
    QList<QUrl> opened;
    setShellOpener([&](const QUrl &url) {
        opened << url;
        return true;
    });
    // The result and the launch are separate: an empty target reports success although nothing is
    // opened. The scheme is matched without regard to case, and a scheme with no host behind it is
    // refused.
    struct Case {
        QString target;
        bool result, launched;
    } cases[] = {
        {QString(), true, false},
        {QStringLiteral("http://www.norvane.example"), true, true},
        {QStringLiteral("https://www.norvane.example/about"), true, true},
        {QStringLiteral("HTTP://WWW.NORVANE.EXAMPLE"), true, true},
        {QStringLiteral("www.norvane.example"), false, false},
        {QStringLiteral("file:///etc/passwd"), false, false},
        {QStringLiteral("javascript:alert(1)"), false, false},
        {QStringLiteral("/usr/bin/xterm"), false, false},
        {QStringLiteral("http://"), false, false},
    };
    for (const auto &c : cases) {
        // Emptied for each case, so the size tells whether this one target was passed on.
        opened.clear();
        EXPECT_EQ(openWithShell(c.target, nullptr), c.result) << c.target.toStdString();
        EXPECT_EQ(opened.size(), c.launched ? 1 : 0) << c.target.toStdString();
    }
    // An allowed address still reports failure when the opener itself fails.
    setShellOpener([](const QUrl &) { return false; });
    EXPECT_FALSE(openWithShell(QStringLiteral("http://x.example")));
}

} // namespace
} // namespace nv

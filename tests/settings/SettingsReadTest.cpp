/*
 * Checks how values are read from the settings file. The fixture tests put exact bytes into
 * Server.INI in a temporary folder, then compare what readSetting returns with the expected text,
 * or hold a ProfileSnapshot against readSetting as the reference. The tests at the end need no
 * file: they check how text becomes a count, how a character is stripped and where the settings
 * path points. The application folder is state shared by the whole process, so a test that sets it
 * must also reset it.
 */
#include "SettingsTestSupport.h"

#include <QCoreApplication>

namespace nv {
namespace {

using test::SettingsFolder;

class SettingsReadTest : public SettingsFolder {};

// raw holds bytes and not text, so a case can carry a NUL or code page 936 characters exactly as
// they would stand in the file.
struct ValueCase {
    const char *name;
    QByteArray raw; // bytes after "Key=" on the line
    QString expected;
};

TEST_F(SettingsReadTest, ValueCleaningRules)
{
    // The expected values fix the order of cleaning. Outer blanks go first, then one pair of
    // quotes, then the comment, then blanks again: "a //b" in quotes loses its quotes, is cut at
    // the comment and gives a. The cut also takes the character before the slashes, blank or not,
    // so abc //note gives abc but abc//note gives ab, and a//bc gives nothing. That character is a
    // whole one, not a byte: 中文//注释 leaves 中.
    const ValueCase cases[] = {
        {"comment after blank", "abc //note", QStringLiteral("abc")},
        {"comment right after value", "abc//note", QStringLiteral("ab")},
        {"comment first", "//abc", QString()},
        {"comment second", "a//bc", QString()},
        {"comment third", "ab//c", QStringLiteral("a")},
        {"spaces trimmed", "   abc   ", QStringLiteral("abc")},
        {"tabs kept", "\tabc\t", QStringLiteral("\tabc\t")},
        {"NUL removed", QByteArray("ab\0c", 4), QStringLiteral("abc")},
        {"empty", "", QString()},
        {"inner blanks kept", "a b  c", QStringLiteral("a b  c")},
        {"Chinese comment counts characters", toCp936(QStringLiteral("中文//注释")), QStringLiteral("中")},
        {"Chinese with blank", toCp936(QStringLiteral("  用友通 //产品")), QStringLiteral("用友通")},
        {"equals sign in value", "a=b", QStringLiteral("a=b")},
        {"brackets in value", "[001]demo", QStringLiteral("[001]demo")},
        {"single slash", "C:/data/x", QStringLiteral("C:/data/x")},
        // One pair of surrounding quotes goes, as the Windows profile reader drops it.
        {"double quotes", "\"SRV\"", QStringLiteral("SRV")},
        {"single quotes", "'SRV'", QStringLiteral("SRV")},
        {"quotes with blanks outside", "  \"SRV\"  ", QStringLiteral("SRV")},
        {"blanks inside quotes kept", "\" a b \"", QStringLiteral("a b")},
        {"only one pair goes", "\"\"SRV\"\"", QStringLiteral("\"SRV\"")},
        {"unmatched quotes kept", "\"SRV'", QStringLiteral("\"SRV'")},
        {"inner quotes kept", "a\"b\"", QStringLiteral("a\"b\"")},
        {"lone quote kept", "\"", QStringLiteral("\"")},
        {"empty quotes", "\"\"", QString()},
        {"quoted Chinese product", toCp936(QStringLiteral("\"用友通\"")), QStringLiteral("用友通")},
        {"quoted comment stays a comment", "\"a //b\"", QStringLiteral("a")},
    };
    // The file is written anew for each case, so no value of an earlier case can be read by a
    // later one.
    for (const auto &c : cases) {
        writeBytes(ini(), "[Sec]\r\nKey=" + c.raw + "\r\n");
        EXPECT_EQ(readSetting(QStringLiteral("Sec"), QStringLiteral("Key"), QString()), c.expected) << c.name;
    }
}

TEST_F(SettingsReadTest, NamesMatchWithoutCaseAndFirstMatchWins)
{
    // The file holds the traps for a lookup: a key before the first section, a key repeated in
    // another case, a second section whose name differs only in case, and blanks and a tab around
    // a key.
    writeBytes(ini(), gbk(QStringLiteral("Server=before any section\n"
                                         "[ServerName]\n"
                                         "Server=first\n"
                                         "server=second\n"
                                         "[Password]\n"
                                         "Pwd=secret\n"
                                         "[SoftNames]\n"
                                         "Count=2\n"
                                         "Name1=用友通\n"
                                         "[servername]\n"
                                         "Server=other section\n"
                                         "[Padded]\n"
                                         "  Key \t= value\n"
                                         "[说明]\n"
                                         "网址=www.example.test\n")));
    // Names are plain char pointers that go through fromLatin1 below, so this table can take ASCII
    // names only. The Chinese section and key are checked on their own after the loop.
    struct Case {
        const char *section, *key;
        QString expected;
    } cases[] = {
        {"ServerName", "Server", QStringLiteral("first")},
        {"ServerName", "SERVER", QStringLiteral("first")},
        {"SERVERNAME", "server", QStringLiteral("first")},
        {"Password", "Pwd", QStringLiteral("secret")},
        {"PassWord", "PWD", QStringLiteral("secret")},
        {"Count", "Count", QString()}, // "Count" under SoftNames is not the product count
        {"SoftNames", "Name1", QStringLiteral("用友通")},
        {"SoftNames", "Name2", QString()},
        {"Padded", "Key", QStringLiteral("value")},
        {"Missing", "Server", QString()},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readSetting(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString()), c.expected)
            << c.section << "/" << c.key;
    // Names in code page 936 have to be decoded before they are compared, just as values are.
    EXPECT_EQ(readSetting(QStringLiteral("说明"), QStringLiteral("网址"), QString()),
              QStringLiteral("www.example.test"));
}

TEST_F(SettingsReadTest, MissingFileOrKeyGivesTheCleanedDefault)
{
    EXPECT_EQ(readSetting(QStringLiteral("ServerName"), QStringLiteral("Server"), QString()), QString());
    // The default is cleaned like a value from the file: the leading blank goes, and the comment
    // takes the blank before it along, which leaves dflt.
    EXPECT_EQ(readSetting(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral(" dflt //x")),
              QStringLiteral("dflt"));
    EXPECT_FALSE(QFile::exists(ini())) << "reading never creates the file";
}

TEST_F(SettingsReadTest, LongValueIsCutAt254BytesWithoutSplittingACharacter)
{
    // The limit counts bytes in code page 936, not characters. Ascii has 300 bytes, Wide has 1 +
    // 150 * 2 = 301, and Exact has 127 * 2 = 254.
    writeBytes(ini(), "[S]\r\nAscii=" + QByteArray(300, 'a') + "\r\nWide=a" + toCp936(QString(150, QChar(0x4E2D))) +
                          "\r\nExact=" + toCp936(QString(127, QChar(0x4E2D))) + "\r\n");
    EXPECT_EQ(readSetting(QStringLiteral("S"), QStringLiteral("Ascii"), QString()), QString(254, u'a'));
    // 'a' and 126 two-byte characters are 253 bytes; the 127th would need bytes 254 and 255.
    EXPECT_EQ(readSetting(QStringLiteral("S"), QStringLiteral("wide"), QString()),
              QStringLiteral("a") + QString(126, QChar(0x4E2D)));
    // A value of exactly 254 bytes is kept whole, which pins the limit from the other side.
    EXPECT_EQ(readSetting(QStringLiteral("S"), QStringLiteral("Exact"), QString()), QString(127, QChar(0x4E2D)));
}

TEST_F(SettingsReadTest, ProductListFromCount)
{
    // Count promises three products but only two names are there, so the list must still get a
    // third, empty entry.
    writeBytes(ini(), gbk(QStringLiteral("[Count]\nCount=3\n[SoftNames]\nName1=用友通\nName2=T3\n")));
    // The count is stored as text under a section and a key of the same name; settingCount turns
    // it into the bound of the loop, whose names are numbered from 1.
    const int count = settingCount(readSetting(QStringLiteral("Count"), QStringLiteral("Count"), QString()));
    ASSERT_EQ(count, 3);
    QStringList names;
    for (int i = 1; i <= count; ++i)
        names << readSetting(QStringLiteral("SoftNames"), QStringLiteral("Name%1").arg(i), QString());
    EXPECT_EQ(names, (QStringList{QStringLiteral("用友通"), QStringLiteral("T3"), QString()}));
}

TEST_F(SettingsReadTest, SnapshotReadsEveryKeyAsTheReaderDoes)
{
    // QByteArray(1, '\0') puts in the NUL, at which a plain literal would end. The header without
    // its bracket still opens the section Unclosed, and [] opens one with an empty name, which is
    // not the same as the lines before the first header. NoEquals is no key, while Last is read
    // although no line end follows it.
    writeBytes(ini(), "Early=before any section\r\n[S]\r\nA=first\r\na=second\r\nComment=abc //x\r\nLong=" +
                          QByteArray(300, 'z') + "\r\nNul=a" + QByteArray(1, '\0') +
                          "b\r\nEmpty=\r\n  Padded \t=  v  \r\n"
                          "[s]\r\nA=other section\r\nOnlyHere=x\r\n[wide]\r\n" +
                          toCp936(QStringLiteral("网址=www.example.test\r\n用友=通\r\n")) +
                          "[Unclosed\r\nK=v\n[]\nK=nameless\n"
                          "NoEquals\r\nLast=no terminator");
    // The snapshot has to be made after the file is written; this one object then answers all the
    // lookups below.
    const ProfileSnapshot snapshot(ini());
    // Names in both cases and names that are not in the file are tried with every key, so the two
    // readers must agree on misses as well: 7 sections with 14 keys make 98 pairs.
    const QStringList sections = {QStringLiteral("S"),      QStringLiteral("s"),        QStringLiteral("wide"),
                                  QStringLiteral("WIDE"),   QStringLiteral("Unclosed"), QString(),
                                  QStringLiteral("Missing")};
    const QStringList keys = {QStringLiteral("A"),        QStringLiteral("Comment"),  QStringLiteral("Long"),
                              QStringLiteral("Nul"),      QStringLiteral("Empty"),    QStringLiteral("Padded"),
                              QStringLiteral("OnlyHere"), QStringLiteral("网址"),     QStringLiteral("用友"),
                              QStringLiteral("K"),        QStringLiteral("NoEquals"), QStringLiteral("Last"),
                              QStringLiteral("Early"),    QStringLiteral("Missing")};
    int found = 0;
    for (const QString &section : sections)
        for (const QString &key : keys) {
            EXPECT_EQ(snapshot.value(section, key, QStringLiteral("dflt")),
                      readSetting(section, key, QStringLiteral("dflt")))
                << section.toStdString() << "/" << key.toStdString();
            // No value in the file is dflt, so getting it back means that the key was not found.
            // Empty= is found and gives an empty string, which differs from dflt and counts as
            // present.
            const bool present = readSetting(section, key, QStringLiteral("dflt")) != QStringLiteral("dflt");
            EXPECT_EQ(snapshot.contains(section, key), present) << section.toStdString() << "/" << key.toStdString();
            found += present;
        }
    // S and s: the six keys of the first [S] (not OnlyHere); wide and WIDE: two
    // each; Unclosed: K; the nameless section: K and Last; nothing before [S].
    EXPECT_EQ(found, 2 * 6 + 2 * 2 + 1 + 2);
}

// settingCount reads the number at the start of the text and ignores what follows it; without one
// the result is 0. Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. Results stay
// within -32768 to 32767: 40000 becomes 32767 and does not wrap round, and a number of twenty
// digits ends there too.
TEST(SettingCountTest, LeadingNumberRoundedHalfToEven)
{
    struct Case {
        const char *value;
        int expected;
    } cases[] = {
        {"2.5", 2},
        {"3.5", 4},
        {"0.5", 0},
        {"1.5", 2},
        {"2.4", 2},
        {"2.6", 3},
        {"3 items", 3},
        {"abc", 0},
        {"", 0},
        {"7", 7},
        {"+4", 4},
        {"-2.5", -2},
        {".5", 0},
        {"5.", 5},
        {"12abc", 12},
        {"x12", 0},
        {"32767", 32767},
        {"40000", 32767},
        {"99999999999999999999", 32767},
        {"-40000", -32768},
    };
    for (const auto &c : cases)
        EXPECT_EQ(settingCount(QString::fromLatin1(c.value)), c.expected) << c.value;
}

TEST(StripCharTest, RemovesEveryCharacterOfThatCode)
{
    // The first text is given with its length of 4, because both NULs belong to it and the second
    // is the last character. Codes are UTF-16 values: 0x53CB is 友, so 用友通 becomes 用通.
    struct Case {
        QString text;
        int code;
        QString expected;
    } cases[] = {
        {QString::fromUtf16(u"a\0b\0", 4), 0, QStringLiteral("ab")},
        {QStringLiteral("abcabc"), 'b', QStringLiteral("acac")},
        {QStringLiteral("用友通"), 0x53CB, QStringLiteral("用通")},
        {QString(), 0, QString()},
        {QStringLiteral("xyz"), 0, QStringLiteral("xyz")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stripChar(c.text, c.code), c.expected) << c.expected.toStdString();
}

TEST(AppFolderTest, DefaultsToTheExecutablesFolder)
{
    // An empty folder name means the folder of the executable. This test has no fixture, so it
    // sets this starting state itself.
    setAppFolder(QString());
    EXPECT_EQ(appFolder(), QCoreApplication::applicationDirPath());
    setAppFolder(QStringLiteral("/some/where"));
    EXPECT_EQ(settingsPath(), QStringLiteral("/some/where/Server.INI"));
    // Puts the default back, or later tests in the same process would look for their settings
    // under /some/where.
    setAppFolder(QString());
}

} // namespace
} // namespace nv

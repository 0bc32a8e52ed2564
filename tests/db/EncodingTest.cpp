#include "text/Encoding.h"

#include <gtest/gtest.h>

using namespace nv;

TEST(Encoding, Cp936RoundTripsChineseText)
{
    const QString text = QString::fromUtf8("用友通 帐套 T3 ↓↑ abc");
    const QByteArray bytes = toCp936(text);
    // 用 is D3 C3 in code page 936; the arrows A1 FD and A1 FC.
    EXPECT_TRUE(bytes.startsWith(QByteArray("\xD3\xC3", 2)));
    EXPECT_TRUE(bytes.contains(QByteArray("\xA1\xFD\xA1\xFC", 4)));
    EXPECT_EQ(fromCp936(bytes), text);
    EXPECT_EQ(toCp936(fromCp936(bytes)), bytes);
}

TEST(Encoding, UnconvertibleAndInvalidAreReplaced)
{
    // An emoji has no code page 936 form: one '?'.
    EXPECT_EQ(toCp936(QString::fromUtf8("a😀b")), QByteArray("a?b"));
    // A lone lead byte at the end and an invalid byte become U+FFFD.
    EXPECT_EQ(fromCp936(QByteArray("a\xFF"
                                   "b\xB6",
                                   4)),
              QString::fromUtf8("a\uFFFDb\uFFFD"));
    EXPECT_EQ(toCp936(QString()), QByteArray());
    EXPECT_EQ(fromCp936(QByteArray()), QString());
}

struct WidthCase {
    const char *text;
    int width;
};

class DisplayWidthCases : public ::testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidthCases, CountsTwoForTwoByteCharacters)
{
    EXPECT_EQ(displayWidth(QString::fromUtf8(GetParam().text)), GetParam().width) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(Cases, DisplayWidthCases,
                         ::testing::Values(WidthCase{"", 0}, WidthCase{"cCode", 5}, WidthCase{"科目编码", 8},
                                           WidthCase{"科目↓", 6}, WidthCase{"iYear↑", 7},
                                           WidthCase{"ＡＢ", 4}, // full-width Latin
                                           WidthCase{"😀a", 2},   // outside the code page: 1 each
                                           WidthCase{"é", 2},    // pinyin letter, two bytes in GBK
                                           WidthCase{"\t", 1}));

TEST(Encoding, Cp936BytesAgreesWithConversion)
{
    for (char32_t ch : {U'a', U'用', U'↓', U'↑', U'€', U'é', U'·', U'\u3000'}) {
        const QByteArray b = toCp936(QString::fromUcs4(&ch, 1));
        EXPECT_EQ(cp936Bytes(ch), int(b.size())) << uint32_t(ch); // "?" for none: 1
    }
}

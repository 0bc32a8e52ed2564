// Inputs the settings fuzz harness found.
#include "SettingsTestSupport.h"

#include "settings/ProfileText.h"

namespace nv {
namespace {

using test::SettingsFolder;

class FuzzSettingsRegressionTest : public SettingsFolder {};

// A file whose last line ends in a lone "\r" (a CR-LF cut short): a key
// added to that line's section goes on a line of its own, and the last
// line's value stays as it was.
TEST_F(FuzzSettingsRegressionTest, KeyAddedAfterALastLineEndingInCarriageReturnGetsItsOwnLine)
{
    writeBytes(ini(), "[Year]\r\nYear=2024\r");
    writeSetting(QStringLiteral("Year"), QStringLiteral("Note"), QStringLiteral("x"));
    EXPECT_EQ(readBytes(ini()), QByteArray("[Year]\r\nYear=2024\r\nNote=x\r\n"));
    EXPECT_EQ(readSetting(QStringLiteral("Year"), QStringLiteral("Year"), QString()), QStringLiteral("2024"));
    EXPECT_EQ(readSetting(QStringLiteral("Year"), QStringLiteral("Note"), QString()), QStringLiteral("x"));
    // A new section after such a line: the same.
    writeBytes(ini(), "[Year]\r\nYear=2024\r");
    writeSetting(QStringLiteral("Soft"), QStringLiteral("Soft"), QStringLiteral("T3"));
    EXPECT_EQ(readBytes(ini()), QByteArray("[Year]\r\nYear=2024\r\n[Soft]\r\nSoft=T3\r\n"));
    EXPECT_EQ(readSetting(QStringLiteral("Year"), QStringLiteral("Year"), QString()), QStringLiteral("2024"));
    EXPECT_EQ(profile::lookup(profile::update("[A]\nk=1\r", QStringLiteral("a"), QStringLiteral("n"), "2"),
                              QStringLiteral("A"), QStringLiteral("N")),
              QByteArray("2"));
}

} // namespace
} // namespace nv

// The program's font: Microsoft YaHei UI on Windows where it is installed,
// else the system's; the desktop's own font elsewhere.
#include "ui/UiFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <gtest/gtest.h>

using namespace nv;

// The table feeds hand-made family lists to windowsUiFamily, so it runs alike on every platform.
// The second case expects the name back as the list spells it, not as the program would write it.
// Microsoft YaHei without the UI suffix does not count as a match.
TEST(UiFont, YaHeiUiWhereInstalledElseTheSystemsFont)
{
    const struct {
        const char *label;
        QStringList installed;
        QString chosen;
    } cases[] = {
        {"Windows 10, Chinese", {"Segoe UI", "SimSun", "Microsoft YaHei", "Microsoft YaHei UI"}, "Microsoft YaHei UI"},
        {"name in other case", {"microsoft yahei ui"}, "microsoft yahei ui"},
        {"Windows 7: only Microsoft YaHei", {"Segoe UI", "Microsoft YaHei", "SimSun"}, ""},
        {"no Chinese font", {"Segoe UI", "Tahoma"}, ""},
        {"none", {}, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ui::windowsUiFamily(c.installed), c.chosen) << c.label;
}

TEST(UiFont, AppliedAtStartOnlyOnWindows)
{
    const QFont before = QApplication::font();
    ui::applyPlatformFont();
    const QFont after = QApplication::font();
    // The font belongs to the whole application, so it is put back before the checks: a failing
    // one cannot leave later tests with a changed font.
    QApplication::setFont(before);
#ifdef _WIN32
    const QString family = ui::windowsUiFamily(QFontDatabase::families());
    EXPECT_EQ(after.family(), family.isEmpty() ? before.family() : family);
    EXPECT_EQ(after.pointSizeF(), before.pointSizeF()) << "the system font's size";
#else
    EXPECT_EQ(after, before);
#endif
}

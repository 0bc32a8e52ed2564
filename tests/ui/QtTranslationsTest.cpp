// Qt's own texts in Chinese: the standard buttons of a real message box and
// the file dialog's words come from qtbase_zh_CN once it is installed.
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace nv::ui {
namespace {

TEST(QtTranslationsTest, StandardButtonsAndDialogsSpeakChinese)
{
    ASSERT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    const QString file = installQtTranslations();
    ASSERT_FALSE(file.isEmpty()) << "qtbase_zh_CN.qm not found in " << qtTranslationFolders().join(u' ').toStdString()
                                 << " (Debian package qt6-translations-l10n)";
    EXPECT_TRUE(QFileInfo(file).fileName().startsWith(QStringLiteral("qtbase_zh_CN")));

    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    struct Case {
        QMessageBox::StandardButton button;
        const char *english;
    } cases[] = {
        {QMessageBox::Ok, "OK"}, {QMessageBox::Yes, "Yes"}, {QMessageBox::No, "No"}, {QMessageBox::Cancel, "Cancel"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.english);
        const QString text = box.button(c.button)->text().remove(u'&');
        EXPECT_NE(text, QString::fromLatin1(c.english));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]")))) << text.toStdString();
    }
    // The file dialog's own words.
    EXPECT_NE(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("File &name:"));
}

} // namespace
} // namespace nv::ui

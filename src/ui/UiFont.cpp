/*
 * Looks the preferred family up among the installed ones and, on Windows, makes it the application
 * font.
 */
#include "ui/UiFont.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

namespace nv::ui {

QString windowsUiFamily(const QStringList &installedFamilies)
{
    const QString preferred = QStringLiteral("Microsoft YaHei UI");
    for (const QString &family : installedFamilies)
        if (family.compare(preferred, Qt::CaseInsensitive) == 0)
            return family;
    return {};
}

void applyPlatformFont()
{
#ifdef _WIN32
    const QString family = windowsUiFamily(QFontDatabase::families());
    if (family.isEmpty())
        return;
    // Starting from the current font keeps its size and style; the family alone changes.
    QFont font = QApplication::font();
    font.setFamilies({family});
    QApplication::setFont(font);
#endif
}

} // namespace nv::ui

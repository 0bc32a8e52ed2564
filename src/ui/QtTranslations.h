#pragma once

#include <QString>
#include <QStringList>

namespace nv::ui {

/// Where Qt's own translations are looked for, first match wins: the
/// translations folder beside the executable (the Windows build ships them
/// there), then Qt's translations folder (QLibraryInfo::TranslationsPath;
/// Debian's qt6-translations-l10n).
QStringList qtTranslationFolders();

/// Loads and installs Qt's own Simplified Chinese texts (qtbase_zh_CN:
/// the standard buttons, the file dialog, the context menus), so that the
/// program's Chinese windows do not show English OK, Yes, No or Cancel.
/// Returns the file it installed, empty when none was found (the texts
/// stay English, nothing else changes). Needs the application object.
QString installQtTranslations();

} // namespace nv::ui

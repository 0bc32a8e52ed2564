#pragma once

#include <QString>
#include <QStringList>

namespace nv::ui {

/// The family the program's windows use on Windows: "Microsoft YaHei UI"
/// (微软雅黑 UI, the Chinese interface font of Windows 8 and later) when it is
/// among the installed families, else empty: the system's own font stays.
QString windowsUiFamily(const QStringList &installedFamilies);

/// Sets the application's font at start: on Windows the family above at the
/// system font's size; on other systems nothing changes (the desktop's font).
/// Call once the QApplication exists.
void applyPlatformFont();

} // namespace nv::ui

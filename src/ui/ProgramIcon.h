#pragma once

#include <QIcon>

namespace nv::ui {

/// The program's icon (assets/norvane.png, built in), the one every window
/// carries instead of Qt's.
QIcon programIcon();

/// Makes it the application's icon, which every window without one of its
/// own shows (message boxes and dialogs included).
void installProgramIcon();

} // namespace nv::ui

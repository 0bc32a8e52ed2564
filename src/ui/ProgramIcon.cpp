/*
 * Loads the icon from the built-in resources once and shares it with QApplication.
 */
#include "ui/ProgramIcon.h"

#include <QApplication>

namespace nv::ui {

QIcon programIcon()
{
    static const QIcon icon(QStringLiteral(":/norvane/norvane.png"));
    return icon;
}

void installProgramIcon()
{
    QApplication::setWindowIcon(programIcon());
}

} // namespace nv::ui

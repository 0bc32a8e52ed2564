/*
 * Stores dialog sizes as text in twips and lets a fixed dialog grow. makeResizable takes the size
 * it finds as the design size and keeps it in a dynamic property, so it must run after the dialog
 * has been shaped; growthOf measures against that property.
 */
#include "dictionary/DialogSize.h"

#include "grid/FlexGrid.h"
#include "settings/Settings.h"

#include <QDialog>
#include <QFileInfo>
#include <QStringList>

namespace nv::dict {

namespace {
const QString Section = QStringLiteral("WindowSize");
const char *const DesignSizeProperty = "nvDesignSize";
} // namespace

QSize storedDialogSize(const QString &key)
{
    // "3465, 4470" is accepted, as the parts are trimmed; "3465", "0,4470" and "300000,4470" give
    // an invalid size.
    const QStringList parts = readSetting(Section, key, QString()).split(QLatin1Char(','));
    if (parts.size() != 2)
        return {};
    bool okW = false, okH = false;
    const int w = parts[0].trimmed().toInt(&okW), h = parts[1].trimmed().toInt(&okH);
    if (!okW || !okH || w <= 0 || h <= 0 || w > 200000 || h > 200000)
        return {};
    return QSize(twipsToPixels(w), twipsToPixels(h));
}

void storeDialogSize(const QDialog *dialog, const QString &key)
{
    const QString value =
        QStringLiteral("%1,%2").arg(pixelsToTwips(dialog->width())).arg(pixelsToTwips(dialog->height()));
    // Only into the program's configuration as it stands: never a new file.
    if (QFileInfo::exists(settingsPath()) && readSetting(Section, key, QString()) != value)
        writeSetting(Section, key, value);
}

void makeResizable(QDialog *dialog, const QString &key)
{
    const QSize design = dialog->size();
    dialog->setProperty(DesignSizeProperty, design);
    dialog->setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    dialog->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    dialog->setMinimumSize(design);
    // A fixed size also sets the maximum, which must be lifted before the resize below can exceed
    // the design size.
    dialog->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    dialog->setSizeGripEnabled(true);
    const QSize stored = storedDialogSize(key);
    // The larger value counts in each direction: stored 500 x 200 with a design of 400 x 300 opens
    // at 500 x 300.
    dialog->resize(stored.isValid() ? stored.expandedTo(design) : design);
}

QSize growthOf(const QDialog *dialog)
{
    const QSize design = dialog->property(DesignSizeProperty).toSize();
    if (!design.isValid())
        return {0, 0};
    return {std::max(0, dialog->width() - design.width()), std::max(0, dialog->height() - design.height())};
}

} // namespace nv::dict

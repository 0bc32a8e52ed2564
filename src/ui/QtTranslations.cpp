/*
 * Installs the first qtbase_zh_CN catalogue that loads from the candidate folders.
 */
#include "ui/QtTranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace nv::ui {

QStringList qtTranslationFolders()
{
    QStringList folders{QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    // Both entries may name one folder, which is then searched once.
    folders.removeDuplicates();
    return folders;
}

QString installQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return {};
    for (const QString &folder : qtTranslationFolders()) {
        // The application owns the translator, so a loaded one outlives this call; one that fails
        // to load is deleted before the next folder.
        auto *translator = new QTranslator(app);
        if (translator->load(QStringLiteral("qtbase_zh_CN"), folder)) {
            QCoreApplication::installTranslator(translator);
            return translator->filePath();
        }
        delete translator;
    }
    return {};
}

} // namespace nv::ui

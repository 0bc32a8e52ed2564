#include "settings/AtomicFile.h"

#include <QFile>

// replaceFileContents is a file per system beside this one.

namespace nv {

bool readWholeFile(const QString &path, QByteArray &content, bool *existed)
{
    content.clear();
    QFile f(path);
    const bool exists = f.exists();
    if (existed)
        *existed = exists;
    if (!exists)
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    content = f.readAll();
    return f.error() == QFileDevice::NoError;
}

} // namespace nv

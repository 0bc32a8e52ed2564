#include "db/FileIdentity.h"

#include <QFile>
#include <sys/stat.h>

namespace nv {

FileIdentity fileIdentity(const QString &path)
{
    FileIdentity id;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return id;
    id.exists = true;
    id.regular = S_ISREG(st.st_mode);
    id.device = quint64(st.st_dev);
    id.index = quint64(st.st_ino);
    id.readOnly = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
    return id;
}

} // namespace nv

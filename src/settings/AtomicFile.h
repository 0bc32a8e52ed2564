#pragma once

#include <QByteArray>
#include <QString>

namespace nv {

/// Replaces the whole content of a file so that a crash or a full disk never
/// leaves it half written: the bytes go to a temporary file in the same
/// folder, are flushed to disk, and the temporary file is renamed over the
/// old one. With readOnly the new file carries no write permission bits;
/// otherwise it keeps the old file's mode. Returns false (the old file
/// untouched) on any failure.
bool replaceFileContents(const QString &path, const QByteArray &bytes, bool readOnly);

/// Reads a whole file; false when it cannot be read (a missing file is not an error, content is empty).
bool readWholeFile(const QString &path, QByteArray &content, bool *existed = nullptr);

} // namespace nv

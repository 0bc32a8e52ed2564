/*
 * Writes the visible part of a grid as CSV and chooses between that and the workbook writer.
 * currentExportView notes row and column indexes only; cell texts are read from the grid while the
 * rows are written, so the grid must not change until the export returns, not even from the
 * progress callback. The CSV goes through QSaveFile, which replaces the target on commit. The
 * functions in export_detail give the same replace-at-the-end behaviour to a writer that needs a
 * file name of its own.
 */
#include "tableview/Export.h"

#include "db/ResultSet.h"
#include "grid/FlexGrid.h"
#include "grid/GridCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace nv {

namespace {

constexpr int TypeRow = 2; // the table view's hidden type row

} // namespace

ExportKind exportKindOfType(const QString &typeText)
{
    return dataKindOfTypeText(typeText);
}

ExportView currentExportView(const FlexGrid &grid)
{
    ExportView v;
    // Row 2 holds types only if it is a fixed row. With two fixed rows it is already a record, so
    // each column is then exported as Text.
    const bool typed = grid.fixedRows() > TypeRow;
    for (int c = 0; c < grid.cols(); ++c) {
        if (!isShownColumn(grid, c))
            continue;
        // The three lists grow together: position i means the same column in columns, headers and
        // kinds.
        v.columns.push_back(c);
        v.headers << visibleHeaderText(grid, c);
        v.kinds.push_back(typed ? exportKindOfType(grid.textMatrix(TypeRow, c)) : ExportKind::Text);
    }
    for (int r = grid.fixedRows(); r < grid.rows(); ++r)
        if (isShownRow(grid, r))
            v.rows.push_back(r);
    return v;
}

ExportFormat exportFormatForPath(const QString &path)
{
    return path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive) ? ExportFormat::Xlsx : ExportFormat::Csv;
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return text;
    QString out = text;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too:
    // a"b,c becomes "a""b,c".
    out.replace(u'"', QStringLiteral("\"\""));
    return u'"' + out + u'"';
}

bool exportNeedsConfirmation(const QString &path)
{
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone, so links are tested
    // separately.
    return info.exists() || info.isSymLink();
}

namespace export_detail {

QString temporaryBeside(const QString &path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    for (;;) {
        // For a.csv this gives a name like .a.csv.0000beef.part, with the number padded to eight
        // hex digits. Staying in the same folder lets the later rename work within one file
        // system.
        const QString name = QStringLiteral(".%1.%2.part")
                                 .arg(info.fileName())
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        const QString candidate = dir.filePath(name);
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

QString replaceWith(const QString &temp, const QString &path)
{
    const QFileInfo old(path);
    // Must happen before the rename, after which the old file's permissions can no longer be read.
    if (old.exists() && old.isFile())
        QFile::setPermissions(temp, QFile::permissions(path));
#ifdef _WIN32
    // MoveFileExW replaces the old file in one step (rename() does not, and
    // takes names in the ANSI code page); the names go as UTF-16.
    const std::wstring from = QDir::toNativeSeparators(temp).toStdWString();
    const std::wstring to = QDir::toNativeSeparators(path).toStdWString();
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The error is read before remove(), whose own system calls could overwrite it; the same
        // holds for errno below.
        const QString reason = qt_error_string(int(GetLastError()));
        QFile::remove(temp);
        return reason;
    }
#else
    // rename(2) replaces the old file in one step.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(temp);
        return reason;
    }
#endif
    return {};
}

} // namespace export_detail

namespace {

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

} // namespace

ExportResult exportGridCsv(const FlexGrid &grid, const QString &path, const ExportOptions &options)
{
    ExportResult result;
    if (QFileInfo(path).isDir()) {
        result.error = cannotWrite(path, QStringLiteral("这是一个文件夹。"));
        return result;
    }
    const ExportView view = currentExportView(grid);
    const qint64 total = qint64(view.rows.size());
    // A step of zero would make the modulo in the row loop divide by zero, so zero and negative
    // values fall back to 1000.
    const int every = options.progressEvery > 0 ? options.progressEvery : 1000;

    // Until commit() the data sits in a temporary file, which is dropped if the object goes away
    // uncommitted. Each early return below therefore leaves path unchanged.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = cannotWrite(path, file.errorString());
        return result;
    }
    // The byte-order mark starts the first chunk, so it precedes the header line; spreadsheet
    // programs use it to recognise UTF-8.
    QByteArray chunk("\xEF\xBB\xBF");
    // field gets a position within view.columns, not a grid column number.
    auto line = [&](auto field) {
        for (size_t i = 0; i < view.columns.size(); ++i) {
            if (i > 0)
                chunk += ',';
            chunk += csvField(field(i)).toUtf8();
        }
        chunk += "\r\n";
    };
    line([&](size_t i) { return view.headers[qsizetype(i)]; });
    qint64 done = 0;
    for (int r : view.rows) {
        line([&](size_t i) {
            const int c = view.columns[i];
            // Null and empty text both become an empty field and cannot be told apart in the file.
            return grid.isNull(r, c) ? QString() : grid.textMatrix(r, c);
        });
        ++done;
        // Rows gather in chunk and are written once per step. With a step of 1000 and 2500 rows,
        // writes happen at 1000 and 2000, and the last 500 go out after the loop. Progress is
        // reported after a successful write.
        if (done % every == 0) {
            if (file.write(chunk) != chunk.size()) {
                result.error = cannotWrite(path, file.errorString());
                file.cancelWriting();
                return result;
            }
            chunk.clear();
            if (options.progress && !options.progress(done, total)) {
                file.cancelWriting();
                result.cancelled = true;
                return result;
            }
        }
    }
    // Writes what is left, which for a view without records is the mark and the header line. A
    // short write skips the commit.
    if (file.write(chunk) != chunk.size() || !file.commit()) {
        result.error = cannotWrite(path, file.errorString());
        return result;
    }
    result.ok = true;
    result.rows = done;
    // The answer is ignored because the file is already in place. When total is a multiple of the
    // step, the final count is reported twice.
    if (options.progress)
        options.progress(done, total);
    return result;
}

ExportResult exportGrid(const FlexGrid &grid, const QString &path, ExportFormat format, const ExportOptions &options)
{
    // The format argument decides here; the suffix of path is not looked at.
    return format == ExportFormat::Xlsx ? exportGridXlsx(grid, path, options) : exportGridCsv(grid, path, options);
}

} // namespace nv

#pragma once

#include "db/DbTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace nv {

class FlexGrid;

/// How a column's values go into a spreadsheet cell.
using ExportKind = DataKind;

/// The kind of a column by the text of the view grid's type row: an SQL
/// Server type name (table mode: int, decimal(18,2), datetime ...; case and
/// a size in brackets do not matter) or a numeric type code of the result's
/// field (script mode, DataTypeCode).
ExportKind exportKindOfType(const QString &typeText);

/// What the view grid shows, in the order it shows it: the shown columns
/// (width not 0) with their visible header text and kind, and the shown
/// record rows (below the fixed rows, height not 0) in the grid's current
/// (sorted) order. The type row is row 2 of the table view's layout.
struct ExportView {
    std::vector<int> columns;
    QStringList headers;
    std::vector<ExportKind> kinds;
    std::vector<int> rows;
};
ExportView currentExportView(const FlexGrid &grid);

enum class ExportFormat { Csv, Xlsx };
/// .xlsx (any case) is a workbook, everything else CSV.
ExportFormat exportFormatForPath(const QString &path);

/// Called every progressEvery rows and once at the end with the rows
/// written and the total; returning false cancels the export.
using ExportProgress = std::function<bool(qint64 done, qint64 total)>;

struct ExportOptions {
    ExportProgress progress;
    int progressEvery = 1000;
    /// The worksheet's name (.xlsx); cut and cleaned to what spreadsheet
    /// programs accept, "Sheet1" when empty.
    QString sheetName;
};

struct ExportResult {
    bool ok = false;
    bool cancelled = false;
    qint64 rows = 0; // records written
    QString error;   // user-facing text when neither ok nor cancelled
    QString warning; // user-facing text of an export that wrote everything but not exactly
};

/// One field of a CSV line: put in double quotes, its quotes doubled, when it
/// holds a comma, a double quote or a line break.
QString csvField(const QString &text);

/// Writes the current view of grid to path: CSV (UTF-8 with byte-order
/// mark, CRLF line ends, one header line) or an .xlsx workbook (one sheet,
/// header row, numbers and dates as typed cells, Null and empty cells
/// blank). The file is written beside path under a temporary name and
/// renamed over path only when complete; a failure or a cancel leaves path
/// as it was.
ExportResult exportGrid(const FlexGrid &grid, const QString &path, ExportFormat format,
                        const ExportOptions &options = {});
ExportResult exportGridCsv(const FlexGrid &grid, const QString &path, const ExportOptions &options = {});
ExportResult exportGridXlsx(const FlexGrid &grid, const QString &path, const ExportOptions &options = {});

/// True when writing path would replace an existing file (or anything else
/// standing at that path), so the user should be asked first.
bool exportNeedsConfirmation(const QString &path);

namespace export_detail {
/// A temporary name in path's folder that nothing uses yet.
QString temporaryBeside(const QString &path);
/// Renames temp over path (replacing it), keeping the permissions of an old
/// path; removes temp and returns the reason on failure, empty on success.
QString replaceWith(const QString &temp, const QString &path);
} // namespace export_detail

} // namespace nv

#pragma once

#include "tableview/Export.h"

#include <QString>

class QFileDialog;
class QWidget;

namespace nv {

class FlexGrid;

/// Views with more records than this show a progress dialog while exporting.
inline constexpr qint64 ExportProgressThreshold = 2000;

/// The save dialog of the export: a workbook (.xlsx) or CSV, suggested
/// file name suggestedName + ".xlsx" (".csv" when CSV is preferred) in
/// folder (when given); the program asks before replacing a file itself
/// (exportNeedsConfirmation).
void setUpExportDialog(QFileDialog &dialog, const QString &suggestedName, const QString &folder = {},
                       ExportFormat preferred = ExportFormat::Xlsx);
/// The path chosen in the dialog, with the suffix of its chosen filter when
/// the name has neither .xlsx nor .csv; empty when nothing was chosen.
QString chosenExportPath(const QFileDialog &dialog);

/// The whole export of the table view's 导出(&E) button: the save dialog
/// (modal, through nv::ui::execModal), the question before an existing file
/// is replaced, a progress dialog with 取消 for big views, then a message
/// with the number of rows written, or the failure. Nothing is written when
/// the user cancels at any step (cancelled is then set). folder, when given,
/// is where the save dialog starts and receives the folder chosen;
/// preferred is the format the dialog offers first.
ExportResult exportViewInteractive(QWidget *parent, const FlexGrid &grid, const QString &suggestedName,
                                   QString *folder = nullptr, ExportFormat preferred = ExportFormat::Xlsx);

} // namespace nv

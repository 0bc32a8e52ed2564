/*
 * Leads the user through an export, from the save dialog to the closing message. setUpExportDialog
 * prepares the dialog, chosenExportPath turns the selection into a path, and exportViewInteractive
 * runs both, asks about replacing a file and calls exportGrid. The suffix of the final path
 * decides the format; the chosen filter matters only by supplying a missing suffix. Events are
 * processed during a long export, so the grid must stay alive and unchanged until it returns.
 */
#include "tableview/ExportUi.h"

#include "grid/FlexGrid.h"
#include "ui/UiSeam.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <algorithm>
#include <memory>

namespace nv {

namespace {

const QString XlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
// Compared as well as displayed: the filter handler and chosenExportPath recognise CSV by this
// exact text.
const QString CsvFilter = QStringLiteral("CSV 文件（逗号分隔，UTF-8） (*.csv)");

} // namespace

void setUpExportDialog(QFileDialog &dialog, const QString &suggestedName, const QString &folder, ExportFormat preferred)
{
    const bool csv = preferred == ExportFormat::Csv;
    dialog.setWindowTitle(QStringLiteral("导出"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog would ask about the name before chosenExportPath may add a suffix;
    // exportViewInteractive asks once the path is final.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
#ifndef _WIN32
    // Windows users get the system's own dialog, in the system's language;
    // elsewhere Qt's, whose texts the program's translation gives.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
#endif
    dialog.setNameFilters({XlsxFilter, CsvFilter});
    dialog.selectNameFilter(csv ? CsvFilter : XlsxFilter);
    dialog.setDefaultSuffix(csv ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    // Keeps the default suffix in step with the filter; without it, a switch to CSV would still
    // append xlsx.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString &filter) {
        dialog.setDefaultSuffix(filter == CsvFilter ? QStringLiteral("csv") : QStringLiteral("xlsx"));
    });
    if (!folder.isEmpty())
        dialog.setDirectory(folder);
    QString name = suggestedName.trimmed();
    // A slash would be taken as a folder separator, so a/b is offered as a_b.
    name.replace(u'/', u'_');
    if (name.isEmpty())
        name = QStringLiteral("导出");
    dialog.selectFile(name + (csv ? QStringLiteral(".csv") : QStringLiteral(".xlsx")));
}

QString chosenExportPath(const QFileDialog &dialog)
{
    // value(0) gives an empty string when nothing is selected, and an existing folder is treated
    // the same way.
    QString path = dialog.selectedFiles().value(0);
    if (path.isEmpty() || QFileInfo(path).isDir())
        return {};
    const QString suffix = QFileInfo(path).suffix().toLower();
    // An unknown suffix counts as part of the name: report.v2 becomes report.v2.xlsx, while A.CSV
    // stays as it is.
    if (suffix != u"xlsx" && suffix != u"csv")
        path += dialog.selectedNameFilter() == CsvFilter ? QStringLiteral(".csv") : QStringLiteral(".xlsx");
    return path;
}

ExportResult exportViewInteractive(QWidget *parent, const FlexGrid &grid, const QString &suggestedName, QString *folder,
                                   ExportFormat preferred)
{
    ExportResult cancelled;
    cancelled.cancelled = true;

    QFileDialog dialog(parent);
    setUpExportDialog(dialog, suggestedName, folder ? *folder : QString(), preferred);
    if (ui::execModal(dialog) != QDialog::Accepted)
        return cancelled;
    const QString path = chosenExportPath(dialog);
    if (path.isEmpty())
        return cancelled;
    // Stored before the replace question, so the folder is remembered even if the user then
    // answers no.
    if (folder)
        *folder = QFileInfo(path).absolutePath();

    if (exportNeedsConfirmation(path)) {
        const QString question = QStringLiteral("文件“%1”已经存在。\n要替换它吗？").arg(QDir::toNativeSeparators(path));
        if (ui::messageBox(question, ui::Icon::Question, {}, ui::Buttons::YesNo, parent) != ui::Answer::Yes)
            return cancelled;
    }

    ExportOptions options;
    options.sheetName = suggestedName;
    std::unique_ptr<QProgressDialog> progress;
    // The record rows below the header rows; the export itself works out which of them show.
    const qint64 records = qint64(std::max(0, grid.rows() - grid.fixedRows()));
    if (records > ExportProgressThreshold) {
        progress = std::make_unique<QProgressDialog>(QStringLiteral("正在导出 %1 行……").arg(records),
                                                     QStringLiteral("取消"), 0, 1000, parent);
        progress->setWindowTitle(QStringLiteral("导出"));
        progress->setWindowModality(Qt::WindowModal);
        progress->setMinimumDuration(500);
        // With auto close and auto reset on, reaching 1000 would hide and reset the dialog; it
        // stays until progress.reset() below.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setValue(0);
        options.progressEvery = 500;
        options.progress = [&progress](qint64 done, qint64 total) {
            // The bar counts in thousandths, which keeps 64-bit row counts within its int range:
            // 1500 of 3000 rows gives 500.
            progress->setValue(total > 0 ? int(done * 1000 / total) : 1000);
            // Lets a click on the cancel button arrive before wasCanceled() is asked.
            QCoreApplication::processEvents();
            return !progress->wasCanceled();
        };
    }

    const ExportResult result = exportGrid(grid, path, exportFormatForPath(path), options);
    // Removes the progress dialog before a message box opens. The callback refers to this pointer,
    // so it must not run after this.
    progress.reset();
    if (result.cancelled)
        return result;
    if (!result.ok) {
        ui::messageBox(result.error, ui::Icon::Exclamation, {}, ui::Buttons::Ok, parent);
        return result;
    }
    // The path is filled in last, so a %1 in a file name is not taken for a placeholder.
    QString done = QStringLiteral("已导出 %1 行到“%2”。").arg(result.rows).arg(QDir::toNativeSeparators(path));
    if (!result.warning.isEmpty())
        done += u'\n' + result.warning;
    // A warning changes the icon and adds a line, but the result still counts as ok.
    ui::messageBox(done, result.warning.isEmpty() ? ui::Icon::None : ui::Icon::Exclamation, {}, ui::Buttons::Ok,
                   parent);
    return result;
}

} // namespace nv

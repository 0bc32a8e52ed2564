// The .xlsx side of the export, through libxlsxwriter.
#include "tableview/Export.h"

#include "grid/FlexGrid.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <optional>
#include <xlsxwriter.h>

namespace nv {

namespace {

constexpr int MaxCellText = 32767; // characters a spreadsheet cell holds

QString cannotWrite(const QString &path, const QString &reason)
{
    return QStringLiteral("无法写入文件“%1”：%2").arg(QDir::toNativeSeparators(path), reason);
}

/// The value of a number cell, or nothing when the text is not a plain
/// decimal number a spreadsheet keeps exactly: more than 15 significant
/// digits stay text, so long codes and amounts are not rounded.
std::optional<double> numberOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return 1.0;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return 0.0;
    // [+-] digits [. digits] [e [+-] digits], with at least one mantissa digit.
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    int mantissaDigits = 0, significant = 0, pendingZeros = 0;
    bool leading = true, point = false;
    for (; i < n; ++i) {
        const QChar ch = t[i];
        if (ch == u'.' && !point) {
            point = true;
            continue;
        }
        if (ch < u'0' || ch > u'9')
            break;
        ++mantissaDigits;
        if (ch == u'0') {
            if (!leading)
                ++pendingZeros; // significant only when a non-zero digit follows
            continue;
        }
        leading = false;
        significant += pendingZeros + 1;
        pendingZeros = 0;
    }
    if (mantissaDigits == 0 || significant > 15)
        return std::nullopt;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-'))
            ++i;
        const qsizetype expStart = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9')
            ++i;
        if (i == expStart)
            return std::nullopt;
    }
    if (i != n)
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

struct DateValue {
    lxw_datetime dt{};
    bool hasTime = false;
};

/// Reads up to maxDigits digits at i (at least one); -1 when none.
int digitsAt(const QString &t, qsizetype &i, int maxDigits)
{
    int v = 0, count = 0;
    while (i < t.size() && count < maxDigits && t[i] >= u'0' && t[i] <= u'9') {
        v = v * 10 + (t[i].unicode() - u'0');
        ++i;
        ++count;
    }
    return count > 0 ? v : -1;
}

/// A date cell's value from the grid's text ("2024-01-05", "2024-01-05
/// 13:30:00.250", "2024/1/5 8:00"); nothing outside the years a
/// spreadsheet's dates cover (1900 to 9999).
std::optional<DateValue> dateOf(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    const qsizetype start = i;
    const int y = digitsAt(t, i, 4);
    if (y < 0 || i - start != 4 || i >= t.size() || (t[i] != u'-' && t[i] != u'/'))
        return std::nullopt;
    const QChar sep = t[i++];
    const int mo = digitsAt(t, i, 2);
    if (mo < 0 || i >= t.size() || t[i] != sep)
        return std::nullopt;
    ++i;
    const int d = digitsAt(t, i, 2);
    if (d < 0)
        return std::nullopt;
    const QDate date(y, mo, d);
    if (!date.isValid() || y < 1900)
        return std::nullopt;
    DateValue v;
    v.dt.year = y;
    v.dt.month = mo;
    v.dt.day = d;
    if (i == t.size())
        return v;
    if (t[i] != u' ' && t[i] != u'T')
        return std::nullopt;
    ++i;
    const int h = digitsAt(t, i, 2);
    if (h < 0 || i >= t.size() || t[i] != u':')
        return std::nullopt;
    ++i;
    const qsizetype minuteStart = i;
    const int mi = digitsAt(t, i, 2);
    if (mi < 0 || i - minuteStart != 2)
        return std::nullopt;
    int sec = 0;
    double fraction = 0.0;
    if (i < t.size() && t[i] == u':') {
        ++i;
        const qsizetype secondStart = i;
        sec = digitsAt(t, i, 2);
        if (sec < 0 || i - secondStart != 2)
            return std::nullopt;
        if (i < t.size() && t[i] == u'.') {
            ++i;
            double scale = 0.1;
            const qsizetype fracStart = i;
            while (i < t.size() && t[i] >= u'0' && t[i] <= u'9' && i - fracStart < 9) {
                fraction += (t[i].unicode() - u'0') * scale;
                scale /= 10;
                ++i;
            }
            if (i == fracStart)
                return std::nullopt;
        }
    }
    if (i != t.size() || !QTime::isValid(h, mi, sec, 0))
        return std::nullopt;
    v.dt.hour = h;
    v.dt.min = mi;
    v.dt.sec = sec + fraction;
    v.hasTime = h != 0 || mi != 0 || sec != 0 || fraction != 0.0;
    return v;
}

/// The spreadsheet's serial number of a date. The file holds numbers with
/// 16 significant digits, which can put a time like 08:30 a hair below its
/// minute; readers that cut rather than round (Python's and others) then
/// show 08:29:59.999. A nudge of 1e-9 day (86 microseconds) keeps every
/// reader on the written second and is far below the millisecond that any
/// spreadsheet shows.
double serialOf(lxw_datetime &dt)
{
    return lxw_datetime_to_excel_datetime(&dt) + 1e-9;
}

/// Worksheet names: at most 31 characters, none of []:*?/\ and no quote at
/// either end.
QString sheetNameFrom(const QString &wanted)
{
    QString name = wanted;
    static const QRegularExpression bad(QStringLiteral(R"([\[\]:*?/\\\x00-\x1f])"));
    name.replace(bad, QStringLiteral("_"));
    while (name.startsWith(u'\''))
        name.remove(0, 1);
    while (name.endsWith(u'\''))
        name.chop(1);
    name = name.trimmed().left(31);
    if (name.endsWith(u'\''))
        name.chop(1);
    if (name.isEmpty() || name.compare(QStringLiteral("History"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Sheet1");
    return name;
}

/// Spreadsheet programs read "_xHHHH_" in a cell's text as the character
/// HHHH (that is how control characters are written); a text that holds
/// such a sequence itself gets its underscore escaped, so it reads back as
/// written.
QString withEscapesKept(const QString &text)
{
    static const QRegularExpression escape(QStringLiteral("_(?=[xX][0-9A-Fa-f]{4}_)"));
    QString out = text;
    out.replace(escape, QStringLiteral("_x005F_"));
    return out;
}

/// A text cut to what a cell holds, not splitting a surrogate pair.
QString cellTextOf(const QString &text, bool &cut)
{
    if (text.size() <= MaxCellText)
        return text;
    // Count characters (code points), as spreadsheets do.
    qsizetype chars = 0, i = 0;
    for (; i < text.size() && chars < MaxCellText; ++chars)
        i += (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
    if (i >= text.size())
        return text;
    cut = true;
    return text.left(i);
}

double columnWidthOf(const FlexGrid &grid, int c, const QString &header, ExportKind kind)
{
    // The view's fitted width is header cells x 100 + 200 twips.
    const int twips = grid.colWidth(c);
    double width = twips > 0 ? (twips - 200) / 100.0 + 2 : 10;
    width = std::max(width, header.size() * 2.0 + 2);
    if (kind == ExportKind::Date)
        width = std::max(width, 20.0);
    return std::clamp(width, 8.0, 60.0);
}

class Workbook {
public:
    explicit Workbook(const QString &file)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE; // rows go straight to disk: big tables stay small in memory
        options.use_zip64 = LXW_TRUE;
#ifdef _WIN32
        // libxlsxwriter opens the file with the wide-character functions from
        // a UTF-8 name (its Windows code, which the program's build of the
        // library keeps under MinGW: scripts/win/build-libs.sh).
        m_book = workbook_new_opt(file.toUtf8().constData(), &options);
#else
        m_book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
#endif
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book); // only after a failure: the partial file is removed by the caller
    }
    lxw_workbook *get() const
    {
        return m_book;
    }
    lxw_error close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook *m_book = nullptr;
};

} // namespace

ExportResult exportGridXlsx(const FlexGrid &grid, const QString &path, const ExportOptions &options)
{
    ExportResult result;
    if (QFileInfo(path).isDir()) {
        result.error = cannotWrite(path, QStringLiteral("这是一个文件夹。"));
        return result;
    }
    const ExportView view = currentExportView(grid);
    const qint64 total = qint64(view.rows.size());
    if (total + 1 > LXW_ROW_MAX || qint64(view.columns.size()) > LXW_COL_MAX) {
        result.error = QStringLiteral("当前视图有 %1 行、%2 列，超出 Excel 工作表的容量（%3 行、%4 列）；"
                                      "请先过滤，或导出为 CSV 文件。")
                           .arg(total)
                           .arg(view.columns.size())
                           .arg(LXW_ROW_MAX - 1)
                           .arg(LXW_COL_MAX);
        return result;
    }
    const int every = options.progressEvery > 0 ? options.progressEvery : 1000;
    const QString temp = export_detail::temporaryBeside(path);
    Workbook book(temp);
    auto fail = [&](const QString &reason) {
        result.error = cannotWrite(path, reason);
        book.close();
        QFile::remove(temp);
        return result;
    };
    if (!book.get())
        return fail(QStringLiteral("无法创建工作簿。"));

    lxw_worksheet *sheet = workbook_add_worksheet(book.get(), sheetNameFrom(options.sheetName).toUtf8().constData());
    if (!sheet)
        return fail(QStringLiteral("无法创建工作表。"));
    lxw_format *bold = workbook_add_format(book.get());
    format_set_bold(bold);
    lxw_format *dateOnly = workbook_add_format(book.get());
    format_set_num_format(dateOnly, "yyyy-mm-dd");
    lxw_format *dateTime = workbook_add_format(book.get());
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");

    for (size_t i = 0; i < view.columns.size(); ++i)
        worksheet_set_column(sheet, lxw_col_t(i), lxw_col_t(i),
                             columnWidthOf(grid, view.columns[i], view.headers[qsizetype(i)], view.kinds[i]), nullptr);
    worksheet_freeze_panes(sheet, 1, 0);

    qint64 cutCells = 0;
    auto writeText = [&](lxw_row_t row, lxw_col_t col, const QString &text, lxw_format *format) {
        bool cut = false;
        QString t = cellTextOf(text, cut);
        if (t.contains(QLatin1String("_x"), Qt::CaseInsensitive))
            t = withEscapesKept(t);
        cutCells += cut ? 1 : 0;
        return worksheet_write_string(sheet, row, col, t.toUtf8().constData(), format);
    };

    for (size_t i = 0; i < view.columns.size(); ++i) {
        const QString &h = view.headers[qsizetype(i)];
        if (!h.isEmpty())
            if (lxw_error e = writeText(0, lxw_col_t(i), h, bold); e != LXW_NO_ERROR)
                return fail(QString::fromUtf8(lxw_strerror(e)));
    }

    qint64 done = 0;
    for (int r : view.rows) {
        const lxw_row_t row = lxw_row_t(done + 1);
        for (size_t i = 0; i < view.columns.size(); ++i) {
            const int c = view.columns[i];
            if (grid.isNull(r, c))
                continue;
            const QString text = grid.textMatrix(r, c);
            if (text.isEmpty())
                continue;
            const lxw_col_t col = lxw_col_t(i);
            lxw_error e = LXW_NO_ERROR;
            switch (view.kinds[i]) {
            case ExportKind::Number:
                if (const auto n = numberOf(text))
                    e = worksheet_write_number(sheet, row, col, *n, nullptr);
                else
                    e = writeText(row, col, text, nullptr);
                break;
            case ExportKind::Date:
                if (auto d = dateOf(text))
                    e = worksheet_write_number(sheet, row, col, serialOf(d->dt), d->hasTime ? dateTime : dateOnly);
                else
                    e = writeText(row, col, text, nullptr);
                break;
            case ExportKind::Text:
                e = writeText(row, col, text, nullptr);
                break;
            }
            if (e != LXW_NO_ERROR)
                return fail(QString::fromUtf8(lxw_strerror(e)));
        }
        ++done;
        if (done % every == 0 && options.progress && !options.progress(done, total)) {
            book.close();
            QFile::remove(temp);
            result.cancelled = true;
            return result;
        }
    }

    if (const lxw_error e = book.close(); e != LXW_NO_ERROR) {
        QFile::remove(temp);
        result.error = cannotWrite(path, QString::fromUtf8(lxw_strerror(e)));
        return result;
    }
    if (const QString reason = export_detail::replaceWith(temp, path); !reason.isEmpty()) {
        result.error = cannotWrite(path, reason);
        return result;
    }
    result.ok = true;
    result.rows = done;
    if (cutCells > 0)
        result.warning = QStringLiteral("有 %1 个单元格的文本超过 %2 个字符，导出的工作簿中只保留了前 %2 个字符。")
                             .arg(cutCells)
                             .arg(MaxCellText);
    if (options.progress)
        options.progress(done, total);
    return result;
}

} // namespace nv

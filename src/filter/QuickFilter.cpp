/*
 * Works out which filter commands a view grid cell offers and the condition text each would set.
 * quickFilterCommands takes the column's kind from its type row, has quickFilterValue bring the
 * cell text into the form a condition uses, and keeps the commands whose word fits the kind.
 */
#include "filter/QuickFilter.h"

#include "grid/FlexGrid.h"

#include <QDateTime>
#include <QRegularExpression>

namespace nv {

QString quickFilterValue(const QString &cellText, ValueKind kind)
{
    const QString text = cellText.trimmed();
    if (kind != ValueKind::Date)
        return text;
    // A day, with a time of day only when it is midnight.
    static const QRegularExpression day(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T]00:00(?::00(?:\\.0+)?)?)?$"));
    const QRegularExpressionMatch m = day.match(text);
    // The pattern checks only the shape, so 2024-02-30 gets past it and is stopped by isValid.
    // 2024-03-05 00:00:00 gives 2024-03-05, while 2024-03-05 08:30 gives an empty value.
    if (!m.hasMatch() || !QDate::fromString(m.captured(1), Qt::ISODate).isValid())
        return {};
    return m.captured(1);
}

QList<QuickFilterCommand> quickFilterCommands(const FlexGrid &data, int row, int col)
{
    QList<QuickFilterCommand> commands;
    // Fewer than three fixed rows would make row 2 a record, not the type names read below.
    if (row < data.fixedRows() || row >= data.rows() || col < 0 || col >= data.cols() || data.fixedRows() < 3)
        return commands;
    const ValueKind kind = columnKind(data.textMatrix(2, col));
    const QString value = quickFilterValue(data.textMatrix(row, col), kind);
    static const QList<QPair<QString, QString>> captions = {
        {QStringLiteral("等于"), QStringLiteral("按此值过滤(&V)")},
        {QStringLiteral("不等于"), QStringLiteral("不等于(&N)")},
        {QStringLiteral("包含"), QStringLiteral("包含(&I)")},
        {QStringLiteral("开头是"), QStringLiteral("开头是(&B)")},
        {QStringLiteral("结尾是"), QStringLiteral("结尾是(&E)")},
        {QStringLiteral("为空"), QStringLiteral("为空(&K)")},
        {QStringLiteral("不为空"), QStringLiteral("不为空(&O)")},
    };
    const QStringList offered = operatorWords(kind);
    for (const auto &[word, caption] : captions) {
        if (!offered.contains(word))
            continue;
        // The cell starts empty and the command is listed even if it stays so; checkCondition
        // returns an empty text when the value is acceptable.
        QuickFilterCommand c{word, caption, {}};
        if (takesNoValue(word))
            c.cell = u'[' + word + u']';
        else if (!value.isEmpty() && checkCondition(word, value).isEmpty())
            c.cell = u'[' + word + u']' + value;
        commands << c;
    }
    return commands;
}

} // namespace nv

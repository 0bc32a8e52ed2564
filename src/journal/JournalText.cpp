// How the journal window and its export show an entry.
#include "journal/Journal.h"

#include <algorithm>
#include <map>

namespace nv {

namespace {

// Each byte takes two hex digits, so at most 64 digits follow the 0x.
constexpr qsizetype ShownBytes = 32;

/// A List entry's rows as key text (first column) -> the other columns' text.
std::vector<std::pair<QString, QString>> listRows(const JournalEntry &e, JournalCell::Role role,
                                                  const QStringList &columns)
{
    // Keyed by row number, then by lower-cased column name, so cells may come in any order and a
    // column's spelling may differ in case between them.
    std::map<int, std::map<QString, QVariant>> rows;
    for (const JournalCell *c : e.cellsOf(role))
        rows[c->row][c->column.toLower()] = role == JournalCell::Role::Was ? c->before : c->after;
    std::vector<std::pair<QString, QString>> out;
    for (const auto &[row, values] : rows) {
        QStringList rest;
        // Column 0 is the key and is skipped here; a column the row has no cell for reads as NULL.
        for (qsizetype i = 1; i < columns.size(); ++i) {
            const auto it = values.find(columns[i].toLower());
            rest << journalValueText(it == values.end() ? QVariant() : it->second);
        }
        const auto key = values.find(columns.value(0).toLower());
        out.emplace_back(journalValueText(key == values.end() ? QVariant() : key->second), rest.join(u' '));
    }
    return out;
}

// Rows are matched by the text of their first column. With old rows (1, A), (2, B) and new rows
// (1, X), (3, C) under ID and Name, the parts are "ID 1: A → X", "删除 ID 2: B" and "新增 ID 3: C", in
// that order.
QString listChangeText(const JournalEntry &e)
{
    QStringList columns;
    // Columns keep the order in which their cells first appear, so the column of the first cell
    // becomes the key.
    for (const JournalCell *c : e.cellsOf(JournalCell::Role::Is))
        if (!columns.contains(c->column))
            columns << c->column;
    // A list that was emptied has no Is cells; the Was cells then name the columns, so that the
    // removed rows can still be told.
    if (columns.isEmpty())
        for (const JournalCell *c : e.cellsOf(JournalCell::Role::Was))
            if (!columns.contains(c->column))
                columns << c->column;
    const auto was = listRows(e, JournalCell::Role::Was, columns);
    const auto is = listRows(e, JournalCell::Role::Is, columns);
    const QString key = columns.value(0);
    QStringList parts;
    for (const auto &[k, v] : was) {
        const auto it = std::find_if(is.begin(), is.end(), [&k](const auto &p) { return p.first == k; });
        if (it == is.end())
            parts << QStringLiteral("删除 %1 %2: %3").arg(key, k, v);
        else if (it->second != v)
            parts << QStringLiteral("%1 %2: %3 → %4").arg(key, k, v, it->second);
    }
    // The loop above walks the old rows only, so keys that are new need a pass of their own.
    for (const auto &[k, v] : is)
        if (std::none_of(was.begin(), was.end(), [&k](const auto &p) { return p.first == k; }))
            parts << QStringLiteral("新增 %1 %2: %3").arg(key, k, v);
    return parts.isEmpty() ? QStringLiteral("没有变化") : parts.join(QStringLiteral("；"));
}

} // namespace

QString journalValueText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    // Bytes are caught before toString(), which would decode them as UTF-8 text.
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        return QStringLiteral("0x") + QString::fromLatin1(bytes.left(ShownBytes).toHex().toUpper()) +
               (bytes.size() > ShownBytes ? QStringLiteral("…") : QString());
    }
    const QString text = value.toString();
    // The quotes keep empty text apart from NULL and from nothing at all.
    return text.isEmpty() ? QStringLiteral("\"\"") : text;
}

QString journalChangeText(const JournalEntry &e)
{
    QString text;
    switch (e.kind) {
    case JournalKind::Script:
        // simplified() folds line breaks and runs of blanks into single spaces, which keeps the
        // script on one line. A row count of 0 is shown, -1 is not.
        text = e.script.simplified();
        if (e.rows >= 0)
            text += QStringLiteral("（%1 行）").arg(e.rows);
        break;
    case JournalKind::List:
        text = listChangeText(e);
        break;
    case JournalKind::Row: {
        // A column written with the value it had (a save writes all its
        // columns) is left out, unless nothing else changed.
        QStringList parts, same;
        // A cell counts as unchanged only if the values are equal and both or neither are null, so
        // NULL turned into empty text is listed as a change.
        for (const JournalCell *c : e.cellsOf(JournalCell::Role::Change)) {
            // This arg() fills its three places in one pass, so a value that itself contains "%1"
            // is left as it stands.
            const QString part =
                QStringLiteral("%1: %2 → %3").arg(c->column, journalValueText(c->before), journalValueText(c->after));
            (c->before == c->after && c->before.isNull() == c->after.isNull() ? same : parts) << part;
        }
        text = (parts.isEmpty() ? same : parts).join(QStringLiteral("；"));
        break;
    }
    }
    // The number is filled in before the text is appended, so percent signs in the text are not
    // taken for places.
    return e.undoes ? QStringLiteral("撤销 #%1：").arg(e.undoes) + text : text;
}

QString journalKeyText(const JournalEntry &e)
{
    QStringList parts;
    // Either side of a Key cell would do, as both hold the same value; an entry without Key cells
    // gives empty text.
    for (const JournalCell *c : e.cellsOf(JournalCell::Role::Key))
        parts << c->column + u'=' + journalValueText(c->before);
    return parts.join(QStringLiteral(", "));
}

QString journalStatusText(const JournalEntry &e)
{
    switch (e.status) {
    case JournalStatus::Done:
        if (e.undoneBy)
            return QStringLiteral("已写入，已撤销（#%1）").arg(e.undoneBy);
        return QStringLiteral("已写入") + (e.message.isEmpty() ? QString() : u'：' + e.message);
    case JournalStatus::Failed:
        // A failed script cannot be called unwritten as a row or list can, since it may hold
        // several statements.
        if (e.kind == JournalKind::Script)
            return QStringLiteral("出错（出错前的语句可能已生效）") +
                   (e.message.isEmpty() ? QString() : u'：' + e.message);
        return QStringLiteral("未写入") + (e.message.isEmpty() ? QString() : u'：' + e.message);
    case JournalStatus::Unknown:
        return QStringLiteral("结果不明") + (e.message.isEmpty() ? QString() : u'：' + e.message);
    default:
        // Pending lands here: no outcome was recorded, so no reason is added.
        return QStringLiteral("结果不明");
    }
}

} // namespace nv

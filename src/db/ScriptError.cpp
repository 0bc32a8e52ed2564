/*
 * Builds the messages for a script that failed partway, telling which changes stay in effect. The
 * constructor appends to the failure's description what ran before and after the failing statement
 * and, for two or more batches, the outcome of each. A failure with nothing run around it is
 * thrown as it came.
 */
#include "db/DbLoad.h"

#include "db/ResultSet.h"

#include <QStringList>
#include <algorithm>

namespace nv {

namespace {

// Needs at least one of the two to hold something: with neither, only the closing sentence is
// left, starting with its full stop.
QString ranText(const ScriptError::Ran &before, const ScriptError::Ran &after)
{
    // Rows changed are told when the server counted the statements (not under SET NOCOUNT ON).
    auto changed = [](const ScriptError::Ran &r) {
        return r.statements > 0 ? QStringLiteral("，修改了 %1 行数据").arg(r.changed) : QString();
    };
    QString t;
    if (before.any())
        t = QStringLiteral("出错语句之前的语句已经执行") + changed(before);
    if (after.any())
        t += (t.isEmpty() ? QString() : QStringLiteral("；")) + QStringLiteral("出错语句之后的语句也已执行") +
             changed(after);
    return t + QStringLiteral("。这些修改已经生效，没有撤销。");
}

} // namespace

ScriptError::ScriptError(const DbError &failure, Ran before, Ran after, const std::vector<BatchOutcome> &batches)
    : DbError(failure.description() +
                  (before.any() || after.any() ? QStringLiteral("\r\n") + ranText(before, after) : QString()) +
                  (batches.size() > 1 ? QStringLiteral("\r\n") + batchOutcomeText(batches) : QString()),
              failure.sqlState()),
      m_failure(failure), m_before(before), m_after(after)
{
    // The base is built from text and state alone, so the line is carried over separately.
    setLine(failure.line());
}

QString batchOutcomeText(const std::vector<BatchOutcome> &batches)
{
    if (batches.size() < 2)
        return {};
    QStringList parts;
    for (size_t i = 0; i < batches.size(); ++i) {
        const BatchOutcome &b = batches[i];
        // Empty when no statement was counted, so an unknown number is not told as 0; a completed
        // batch with counted statements but no changes does say 0.
        const QString rows = b.statements > 0 ? QStringLiteral("修改了 %1 行").arg(b.changed) : QString();
        // Of a batch that did not run to its end, only rows it did change.
        const QString some = b.changed > 0 ? rows : QString();
        QString what;
        switch (b.state) {
        case BatchOutcome::State::Ran:
            what = QStringLiteral("已执行") + (rows.isEmpty() ? QString() : u'，' + rows);
            break;
        case BatchOutcome::State::Failed:
            what = QStringLiteral("出错") +
                   (some.isEmpty() ? QString() : QStringLiteral("（其中已执行的语句") + some + u'）');
            break;
        case BatchOutcome::State::Stopped:
            what =
                QStringLiteral("读取时停止") + (some.isEmpty() ? QString() : QStringLiteral("（停止前") + some + u'）');
            break;
        case BatchOutcome::State::NotRun:
            what = QStringLiteral("没有执行");
            break;
        }
        parts << QStringLiteral("第 %1 批：").arg(i + 1) + what;
    }
    return QStringLiteral("各批的结果：") + parts.join(QStringLiteral("；")) + QStringLiteral("。");
}

// Gives -1 when no batch counted a statement, as distinct from 0 when counted statements changed
// nothing. The max lifts -1 to 0 before the first sum: counted batches of 3 and 2 rows give 3,
// then 5, not 4.
qint64 batchRowsChanged(const std::vector<BatchOutcome> &batches)
{
    qint64 rows = -1;
    for (const BatchOutcome &b : batches)
        if (b.statements > 0)
            rows = std::max<qint64>(rows, 0) + b.changed;
    return rows;
}

void throwScriptFailure(const DbError &failure, ScriptError::Ran before, ScriptError::Ran after)
{
    if (!before.any() && !after.any())
        throw failure;
    throw ScriptError(failure, before, after);
}

} // namespace nv

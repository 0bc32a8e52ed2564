/*
 * Reports a script that failed partway: the driver's description is followed by a sentence telling
 * which statements around the failing one ran and that their changes stand. The original failure
 * is kept beside the combined text.
 */
#include "db/DbLoad.h"

namespace nv {

namespace {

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
        t += (t.isEmpty() ? QString() : QStringLiteral("；")) + QStringLiteral("出错语句之后的语句也已执行") + changed(after);
    return t + QStringLiteral("。这些修改已经生效，没有撤销。");
}

} // namespace

ScriptError::ScriptError(const DbError &failure, Ran before, Ran after)
    : DbError(failure.description() + QStringLiteral("\r\n") + ranText(before, after), failure.sqlState()),
      m_failure(failure), m_before(before), m_after(after)
{
}

void throwScriptFailure(const DbError &failure, ScriptError::Ran before, ScriptError::Ran after)
{
    // With nothing run on either side there is nothing to add, so the plain error goes out;
    // ranText therefore has at least one part to tell.
    if (!before.any() && !after.any())
        throw failure;
    throw ScriptError(failure, before, after);
}

} // namespace nv

#include "tableview/LoadSummary.h"

#include "db/ResultSet.h"

namespace nv {

namespace {

QString seconds(qint64 ms)
{
    return QString::number(double(qMax<qint64>(ms, 0)) / 1000.0, 'f', 2);
}

} // namespace

QString loadSummaryText(qint64 rows, qint64 ms, bool partial)
{
    // The note on a stopped read comes before the time, so that a short strip cuts the time first.
    return QStringLiteral("共 %1 行%2，用时 %3 秒")
        .arg(rows)
        .arg(partial ? QStringLiteral("（只显示了部分数据：已取消读取）") : QString())
        .arg(seconds(ms));
}

QString loadSummaryText(const ResultSet *rs, qint64 ms)
{
    if (!rs)
        return {};
    if (rs->fieldCount() == 0 && !rs->isPartial())
        return QStringLiteral("脚本已执行，用时 %1 秒").arg(seconds(ms));
    return loadSummaryText(rs->recordCount(), ms, rs->isPartial());
}

} // namespace nv

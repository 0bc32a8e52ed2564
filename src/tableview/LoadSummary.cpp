/*
 * Words the outcome of a load or script for the user. The overload taking a result settles the
 * cases without rows to count and passes the figures of the rest to the other overload.
 */
#include "tableview/LoadSummary.h"

#include "db/ResultSet.h"

namespace nv {

namespace {

QString seconds(qint64 ms)
{
    // A negative time counts as zero; 420 ms gives 0.42.
    return QString::number(double(qMax<qint64>(ms, 0)) / 1000.0, 'f', 2);
}

} // namespace

QString loadSummaryText(qint64 rows, qint64 ms, bool partial, const QString &partialReason)
{
    // The note on a stopped read comes before the time, so that a short strip cuts the time first.
    const QString why = partialReason.isEmpty() ? QStringLiteral("已取消读取") : QStringLiteral("连接已断开");
    return QStringLiteral("共 %1 行%2，用时 %3 秒")
        .arg(rows)
        .arg(partial ? QStringLiteral("（只显示了部分数据：%1）").arg(why) : QString())
        .arg(seconds(ms));
}

QString scriptNotes(const ResultSet &rs)
{
    constexpr int MaxLines = 50;
    QStringList lines;
    // The count leaves out the result shown, so 2 further ones are told as 3. An empty
    // moreResults() means there are none to choose from.
    if (rs.moreResultCount() > 0)
        lines << (rs.moreResults().empty()
                      ? QStringLiteral("脚本返回了 %1 个结果集，这里只显示第一个。").arg(rs.moreResultCount() + 1)
                      : QStringLiteral("脚本返回了 %1 个结果集，这里显示第一个，其余的可以在“结果”框中选择。")
                            .arg(rs.moreResultCount() + 1));
    if (!rs.messages().isEmpty()) {
        lines << QStringLiteral("服务器的消息：");
        lines += rs.messages().mid(0, MaxLines);
        // With 53 messages, 50 are listed and this line counts the other 3.
        if (rs.messages().size() > MaxLines)
            lines << QStringLiteral("……（另有 %1 条消息）").arg(rs.messages().size() - MaxLines);
    }
    return lines.join(QStringLiteral("\r\n"));
}

QString brokenReadText(const ResultSet &rs)
{
    return QStringLiteral("读取数据时与服务器的连接断开了，只显示了已经读出的 %1 行。下一次操作时会重新连接服务器。")
               .arg(rs.recordCount()) +
           QStringLiteral("\r\n") + rs.partialReason();
}

QString loadSummaryText(const ResultSet *rs, qint64 ms)
{
    if (!rs)
        return {};
    // A stopped read without columns goes on to the row text, so it is not reported as executed.
    if (rs->fieldCount() == 0 && !rs->isPartial())
        return QStringLiteral("脚本已执行，用时 %1 秒").arg(seconds(ms));
    return loadSummaryText(rs->recordCount(), ms, rs->isPartial(), rs->partialReason());
}

} // namespace nv

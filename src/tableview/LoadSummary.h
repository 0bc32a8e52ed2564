#pragma once

#include <QString>
#include <QtGlobal>

namespace nv {

class ResultSet;

/// What the table view says beside the table name after a load:
/// "共 120000 行，用时 0.42 秒"; "共 5000 行（只显示了部分数据：已取消读取），
/// 用时 0.42 秒" when the read was stopped before its end; "脚本已执行，用时 0.01 秒" for a
/// statement that returns no rows (and was not stopped). Empty without a result (a failed load).
QString loadSummaryText(const ResultSet *rs, qint64 ms);

/// The figures alone: rows, milliseconds, whether the read was stopped.
QString loadSummaryText(qint64 rows, qint64 ms, bool partial);

} // namespace nv

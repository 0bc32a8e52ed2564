#pragma once

#include <QString>
#include <QtGlobal>

namespace nv {

class ResultSet;

/// What the table view says beside the table name after a load:
/// "共 120000 行，用时 0.42 秒"; "共 5000 行（只显示了部分数据：已取消读取），
/// 用时 0.42 秒" when the read was stopped before its end ("连接已断开" in place
/// of "已取消读取" when the link to the server broke); "脚本已执行，用时 0.01 秒" for a
/// statement that returns no rows (and was not stopped). Empty without a result (a failed load).
QString loadSummaryText(const ResultSet *rs, qint64 ms);

/// The figures alone: rows, milliseconds, whether the read was stopped.
QString loadSummaryText(qint64 rows, qint64 ms, bool partial, const QString &partialReason = {});

/// What a script's run told beside its rows, for the message shown after the
/// result: that it returned more result sets than the one shown, and the
/// server's messages (PRINT and the like). Empty when there is nothing.
QString scriptNotes(const ResultSet &rs);

/// The message after a load whose read the server's link broke off: the
/// rows read are shown, the connection opens again for the next action.
QString brokenReadText(const ResultSet &rs);

} // namespace nv

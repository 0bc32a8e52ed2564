#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace nv {

// What the script window reads from a script's text and files, without a window.

/// How a script file's text is stored.
enum class ScriptEncoding { Utf8, Utf8Bom, Gbk };

/// A script file's bytes as text: UTF-8 when they carry its byte-order mark
/// or are valid UTF-8, code page 936 (GBK) otherwise.
QString decodeScript(const QByteArray &bytes, ScriptEncoding *encoding = nullptr);
/// The text as bytes in the encoding (GBK: characters it lacks become '?',
/// see canEncode).
QByteArray encodeScript(const QString &text, ScriptEncoding encoding);
/// Whether the encoding holds every character of the text.
bool canEncode(const QString &text, ScriptEncoding encoding);

/// A statement that changes every row of its table: UPDATE or DELETE without WHERE.
struct UnguardedWrite {
    QString verb;  ///< "UPDATE" or "DELETE"
    QString table; ///< the table as the script names it
};
/// The UPDATE and DELETE statements of a script that have no WHERE clause,
/// in order (comments and quoted texts are skipped; a WHERE inside
/// brackets, a sub-query's, does not count).
std::vector<UnguardedWrite> unguardedWrites(const QString &script);

/// The editor line (0-based) a server's error names, when it names one
/// ("Line 3" of SQL Server's messages, or "第 3 行"): the line counts from
/// the start of the batch that failed (failedBatch, 0-based, of the script's
/// GO batches). serverLine, when above 0, is the line the driver's
/// diagnostic record gave (SQL Server's own), taken before the text.
/// -1 when the error names no line.
int scriptErrorLine(const QString &error, const QString &script, int failedBatch, int serverLine = 0);

} // namespace nv

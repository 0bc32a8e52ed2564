#pragma once

#include <QList>
#include <QString>

namespace nv {

/// One batch of a script and how many times it runs.
struct ScriptBatch {
    QString sql;
    int count = 1;
};

/// A script split into batches at the lines that hold only GO, as SQL
/// Server's own tools do: GO in any case, alone on its line (blanks around
/// it allowed), optionally followed by a run count ("GO 3") and a "--"
/// comment. A GO inside a /* */ comment or a quoted text that spans lines
/// does not split. Batches of nothing but blanks are left out; a text
/// without GO lines is one batch, unchanged.
QList<ScriptBatch> splitBatches(const QString &script);

} // namespace nv

#pragma once

#include <QStringList>
#include <QTextStream>

namespace nv::bench {

/// Resident memory of this process in bytes.
qint64 ResidentBytes();

/// Child modes; each prints its figures on one line of `out`.
/// load FILE DICT: "seconds rss_growth"; sort FILE DICT: "load_s rss text_sort_s numeric_sort_s".
int LoadAndSort(const QStringList &args, QTextStream &out);
/// picker DICT: "worst_keystroke_s worst_with_paint_s tables_listed query_s bind_s" for
/// keystrokes in the picker's filter text.
int PickerKeystroke(const QStringList &args, QTextStream &out);
/// odbc: "seconds" to load T from the PostgreSQL server through psqlODBC.
int OdbcLoad(const QStringList &args, QTextStream &out);

} // namespace nv::bench

#pragma once

#include <QStringList>
#include <QTextStream>

namespace nv::bench {

/// Resident memory of this process in bytes.
qint64 ResidentBytes();

/// Child modes; each prints its figures on one line of `out`.
/// load FILE DICT: "seconds rss_growth"; sort FILE DICT: "load_s rss text_sort_s numeric_sort_s".
int LoadAndSort(const QStringList &args, QTextStream &out);
/// picker DICT: "seconds" for one keystroke in the picker's filter text.
int PickerKeystroke(const QStringList &args, QTextStream &out);
/// odbc: "seconds" to load T from the PostgreSQL server through psqlODBC.
int OdbcLoad(const QStringList &args, QTextStream &out);

} // namespace nv::bench

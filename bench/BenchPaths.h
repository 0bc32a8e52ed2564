#pragma once

#include <QStringList>
#include <QTextStream>

namespace nv::bench {

/// The statement the table view runs for T, which the ODBC floor runs too.
inline constexpr const char *ViewStatement = "select * from T where 1=1 ";
/// Run on a server's session before anything is timed, by the program's
/// children and the floor alike: the first statement with a condition in a
/// Babelfish session takes it tens of milliseconds longer.
inline constexpr const char *WarmStatement = "select * from T where 1=0";

/// Resident memory of this process in bytes.
qint64 residentBytes();

/// Child modes; each prints its figures on one line of `out`.
/// The table view's load (TableView::loadTableData of table T, with the
/// dictionary's captions, fit, edit grid and a paint of the grid).
/// load FILE DICT: "seconds rss_growth rows cell_store_bytes"; sort FILE DICT: "load_s rss text_sort_s numeric_sort_s"
/// (the sorts are header double-clicks on the loaded view).
int loadAndSort(const QStringList &args, QTextStream &out);
/// shot FILE DICT PNG: a picture of the progress window over the table view
/// during the load of T; prints the file written.
int progressShot(const QStringList &args, QTextStream &out);
/// picker DICT: "worst_keystroke_s worst_with_paint_s tables_listed query_s bind_s" for
/// keystrokes in the picker's filter text.
int pickerKeystroke(const QStringList &args, QTextStream &out);
/// fieldpicker DICT: "worst_keystroke_s worst_with_paint_s most_listed index_load_s" for keystrokes in
/// the picker's field search (借方金额 and md0 typed and deleted again) on a
/// dictionary of 20 001 tables with 12 fields each (written to DICT when missing).
int pickerFieldKeystroke(const QStringList &args, QTextStream &out);
/// odbc DICT: "seconds rows rss_growth" for the table view's load of T from the
/// PostgreSQL server (NORVANE_PG_*) through psqlODBC.
int odbcLoad(const QStringList &args, QTextStream &out);
/// tds DICT: the same from database nv_bench of the SQL Server named by
/// NORVANE_TDS_HOST/PORT/USER/PASSWORD, through FreeTDS.
int tdsLoad(const QStringList &args, QTextStream &out);
/// respond FILE DICT (SQLite), respond-odbc DICT, respond-tds DICT: "first_screen_ms
/// cancel_ms rows_kept" for the table view's load of T: the first screen of rows
/// painted, and 停止读取 pressed once it is there (on a server, after its
/// session was stopped with SIGSTOP) until control is back.
int respondSqlite(const QStringList &args, QTextStream &out);
int respondOdbc(const QStringList &args, QTextStream &out);
int respondTds(const QStringList &args, QTextStream &out);
/// The connection string of the PostgreSQL server named by NORVANE_PG_*
/// (psqlODBC), as the program is given it.
QString pgString();
/// The account-set connection string for a database of that server.
QString tdsAccountString(const QString &database);

} // namespace nv::bench

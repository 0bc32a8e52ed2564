/*
 * Builds the data that the benchmarks run on: two SQLite files written through the sqlite3 C
 * interface, and a SQL Server table filled from a text dump. Both SQLite writers start from a
 * fresh file, create their tables, then do all inserts in one transaction, reusing a prepared
 * statement by bind, step and reset. Varying values come from a generator with a constant seed or
 * from the row index, so nothing depends on the clock. The server table has the SQLite table's
 * columns in the same order, because the dump's cells are matched to them by position alone.
 */
#include "BenchData.h"

#include "db/Connection.h"

#include <QFile>
#include <QStringList>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace nv::bench {

namespace {

void exec(sqlite3 *db, const char *sql)
{
    char *err = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed; the exception then
        // carries the copy.
        std::string m = err ? err : "sqlite error";
        sqlite3_free(err);
        throw std::runtime_error(m);
    }
}

sqlite3 *openFresh(const QString &file)
{
    // A file left from an earlier run would make the create table statements fail. The result is
    // ignored because a missing file is the normal first case.
    QFile::remove(file);
    sqlite3 *db = nullptr;
    if (sqlite3_open(file.toUtf8().constData(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + file.toStdString());
    // Without a journal or disk syncs the bulk insert is fast, but there is no rollback, and a run
    // cut short can leave a damaged file that has to be generated again.
    exec(db, "pragma journal_mode=off; pragma synchronous=off;");
    return db;
}

// Small deterministic generator (xorshift).
struct Rng {
    // The seed must not be zero: shifts and xors of zero give zero for ever. Each new Rng repeats
    // the same sequence.
    uint64_t s = 88172645463325252ull;
    uint64_t next()
    {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    // The remainder is taken unsigned and only then narrowed, so the result lies in 0 to n - 1 and
    // is not negative. n must be positive.
    int below(int n) { return int(next() % uint64_t(n)); }
};

// The draws below use the literal sizes 10 for this array and 6 for the next two; change them
// together, or an index can run past the end.
const char *const kNames[] = {"北京华联商贸有限公司", "上海金桥实业", "广州南方电器", "深圳海天科技", "杭州西湖茶业",
                              "成都天府粮油",         "武汉长江物流", "南京紫金建材", "天津港湾贸易", "重庆山城食品"};
const char *const kUnits[] = {"个", "箱", "千克", "件", "台", "套"};
const char *const kMemos[] = {"月末结转", "采购入库", "销售出库", "盘点调整", "退货", "调拨"};

} // namespace

void generateBigTable(const QString &file, int rows)
{
    sqlite3 *db = openFresh(file);
    exec(db, "create table T (iID integer primary key, cCode varchar(20), cName nvarchar(60), iQty int, "
             "dPrice decimal(18,2), dAmount float, dDate datetime, cUnit nvarchar(10), cMemo nvarchar(60), "
             "iFlag smallint, cBatch varchar(20), dRate real)");
    // One transaction around all rows; otherwise each insert would be a transaction of its own.
    exec(db, "begin");
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "insert into T values (?,?,?,?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
    Rng rng;
    char buf[64];
    for (int i = 1; i <= rows; ++i) {
        sqlite3_bind_int(st, 1, i);
        for (int c = 2; c <= 12; ++c) {
            // Draws 0 to 4 of 0 to 99 give the Nulls. A Null cell takes no further draw, so adding
            // a column or a draw shifts every value after it. The key in column 1 is outside this
            // loop and is never Null.
            if (rng.below(100) < 5) {
                sqlite3_bind_null(st, c);
                continue;
            }
            switch (c) {
            case 2:
                snprintf(buf, sizeof buf, "C%06d", rng.below(1000000));
                // SQLite must copy the text here: columns 2, 7 and 11 share buf, which is
                // overwritten before the row is stepped.
                sqlite3_bind_text(st, c, buf, -1, SQLITE_TRANSIENT);
                break;
            case 3:
                sqlite3_bind_text(st, c, kNames[rng.below(10)], -1, SQLITE_STATIC);
                break;
            case 4:
                // Gives -100 to 9899, so some quantities are negative.
                sqlite3_bind_int(st, c, rng.below(10000) - 100);
                break;
            case 5:
                sqlite3_bind_double(st, c, rng.below(1000000) / 100.0);
                break;
            case 6:
                sqlite3_bind_double(st, c, rng.below(100000000) / 100.0);
                break;
            case 7:
                // Years run from 2010 to 2024; days stop at 28 so that the date exists in every
                // month.
                snprintf(buf, sizeof buf, "20%02d-%02d-%02d", 10 + rng.below(15), 1 + rng.below(12), 1 + rng.below(28));
                sqlite3_bind_text(st, c, buf, -1, SQLITE_TRANSIENT);
                break;
            case 8:
                sqlite3_bind_text(st, c, kUnits[rng.below(6)], -1, SQLITE_STATIC);
                break;
            case 9:
                sqlite3_bind_text(st, c, kMemos[rng.below(6)], -1, SQLITE_STATIC);
                break;
            case 10:
                sqlite3_bind_int(st, c, rng.below(3));
                break;
            case 11:
                snprintf(buf, sizeof buf, "B%08x", unsigned(rng.next()));
                sqlite3_bind_text(st, c, buf, -1, SQLITE_TRANSIENT);
                break;
            case 12:
                sqlite3_bind_double(st, c, rng.below(10000) / 10000.0);
                break;
            }
        }
        sqlite3_step(st);
        // Reset keeps the old bindings, which does no harm because every column is bound again, if
        // only to Null, for the next row.
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "commit");
    sqlite3_close(db);
}

void generateDictionary(const QString &file, int extraTables, int fieldsEach)
{
    sqlite3 *db = openFresh(file);
    exec(db, "create table [数据库表文档] ([表名] text, [表中文名] text, [数据库] text, [类型] integer)");
    exec(db, "create table [数据表分类] ([ID] integer, [Type] text)");
    exec(db,
         "create table [数据库字段文档] ([表名] text, [字段名] text, [字段中文名] text, [类型] text, [序号] integer)");
    exec(
        db,
        "create table [数据库表字段文档] ([表名] text, [字段名] text, [字段中文名] text, [类型] text, [序号] integer)");
    exec(db, "begin");
    exec(db, "insert into [数据表分类] values (1,'基础档案'),(2,'总账'),(3,'存货'),(4,'往来')");
    exec(db, "insert into [数据库表文档] values ('T','大数据测试表','',3)");
    // Name, caption and type of T's columns, in the order generateBigTable creates them; the
    // position becomes 序号, counted from 1.
    const char *fields[][3] = {
        {"iID", "编号", "int"},        {"cCode", "编码", "varchar"},      {"cName", "名称", "nvarchar"},
        {"iQty", "数量", "int"},       {"dPrice", "单价", "float"},       {"dAmount", "金额", "float"},
        {"dDate", "日期", "datetime"}, {"cUnit", "计量单位", "nvarchar"}, {"cMemo", "摘要", "nvarchar"},
        {"iFlag", "标志", "smallint"}, {"cBatch", "批号", "varchar"},     {"dRate", "税率", "real"}};
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "insert into [数据库字段文档] values ('T',?,?,?,?)", -1, &st, nullptr);
    for (int i = 0; i < 12; ++i) {
        sqlite3_bind_text(st, 1, fields[i][0], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 2, fields[i][1], -1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, fields[i][2], -1, SQLITE_STATIC);
        sqlite3_bind_int(st, 4, i + 1);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(db, "insert into [数据库表文档] values (?,?,?,?)", -1, &st, nullptr);
    Rng rng;
    char name[64], cn[96];
    for (int i = 0; i < extraTables; ++i) {
        snprintf(name, sizeof name, "Table_%05d_%s", i, i % 2 ? "Voucher" : "Inventory");
        // For example, i = 3 gives Table_00003_Voucher with the caption 盘点调整表00003.
        snprintf(cn, sizeof cn, "%s表%05d", kMemos[i % 6], i);
        sqlite3_bind_text(st, 1, name, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, cn, -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, i % 10 == 0 ? "UFSystem" : "", -1, SQLITE_STATIC);
        // Every seventh table, starting with the first, has a Null 类型; the others get 1 to 4, the
        // IDs inserted into 数据表分类.
        if (i % 7 == 0)
            sqlite3_bind_null(st, 4);
        else
            sqlite3_bind_int(st, 4, 1 + rng.below(4));
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    if (fieldsEach > 0) {
        static const char *captions[] = {"借方金额", "贷方金额", "科目编码", "摘要",     "凭证号",   "制单日期",
                                         "数量",     "单价",     "部门编码", "客户编码", "备注",     "外币借方金额",
                                         "本币名称", "存货编码", "仓库名称", "汇率",     "结算方式", "供应商名称"};
        // Runs parallel to captions: entry n here is captioned by entry n there, and both must
        // keep the same length, since kinds is taken from captions only.
        static const char *names[] = {"md",    "mc",       "ccode",    "cdigest", "ino_id",  "dbill_date",
                                      "iqty",  "iprice",   "cdept_id", "ccus_id", "cmemo",   "md_f",
                                      "cname", "cinvcode", "cwhname",  "nrate",   "csettle", "cvenname"};
        constexpr int kinds = int(std::size(captions));
        sqlite3_prepare_v2(db, "insert into [数据库字段文档] values (?,?,?,'varchar',?)", -1, &st, nullptr);
        char field[64];
        for (int i = 0; i < extraTables; ++i) {
            // Must be the same format as in the loop above, or the fields would belong to tables
            // that are not listed.
            snprintf(name, sizeof name, "Table_%05d_%s", i, i % 2 ? "Voucher" : "Inventory");
            for (int k = 0; k < fieldsEach; ++k) {
                // For i = 1, k = 0 this is 7, giving the field iprice0 with the caption 单价. As 5
                // and 18 share no factor, a table repeats a kind only after 18 fields, and the
                // suffix k keeps the names distinct even then.
                const int kind = (i * 7 + k * 5) % kinds;
                snprintf(field, sizeof field, "%s%d", names[kind], k);
                sqlite3_bind_text(st, 1, name, -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, field, -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 3, captions[kind], -1, SQLITE_STATIC);
                sqlite3_bind_int(st, 4, k + 1);
                sqlite3_step(st);
                sqlite3_reset(st);
            }
        }
        sqlite3_finalize(st);
    }
    exec(db, "commit");
    sqlite3_close(db);
}

void fillSqlServerTable(Connection &conn, const QString &dumpFile)
{
    conn.execute("create table T (iID int primary key, cCode varchar(20), cName nvarchar(60), iQty int, "
                 "dPrice numeric(18,2), dAmount float, dDate date, cUnit nvarchar(10), cMemo nvarchar(60), "
                 "iFlag smallint, cBatch varchar(20), dRate real)");
    QFile f(dumpFile);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + dumpFile.toStdString());
    // Text columns in N'' quotes, the others as they stand.
    const bool text[] = {false, true, true, false, false, false, true, true, true, false, true, false};
    QStringList rows;
    // Sends the collected rows as one insert. The empty check matters for an empty dump, or one
    // whose row count is a multiple of 1000, where the last call has nothing to send.
    auto flush = [&] {
        if (!rows.isEmpty())
            conn.execute("insert into T values " + rows.join(u','));
        rows.clear();
    };
    while (!f.atEnd()) {
        // Drops the line feed, so every line of the dump, the last included, must end in exactly
        // one.
        const QStringList cells = QString::fromUtf8(f.readLine()).chopped(1).split(u'\t');
        QStringList values;
        for (qsizetype c = 0; c < 12; ++c) {
            const QString v = cells.value(c);
            // Tested before the column's kind, so that the marker becomes a real null in text
            // columns too instead of a quoted string.
            if (v == QLatin1String("\\N"))
                values << QStringLiteral("null");
            else if (text[c])
                values << "N'" + QString(v).replace(u'\'', QStringLiteral("''")) + u'\'';
            else
                values << v;
        }
        rows << u'(' + values.join(u',') + u')';
        // SQL Server takes at most 1000 rows in one values list.
        if (rows.size() == 1000)
            flush();
    }
    // Sends the remainder: 2500 lines make two full statements and this one of 500.
    flush();
}

} // namespace nv::bench

/*
 * Generates a complete set of demo files: SQLite databases in a server folder, one dictionary per
 * product, and two profile files beside the dictionaries. generateDemo drives it all and passes
 * each file to produce, which skips what exists, builds under a temporary name and renames at the
 * end. Databases and dictionaries draw on the same table definitions, so a dictionary describes
 * the tables the databases contain. A folder, rename or profile write that fails ends the run with
 * a std::runtime_error; files finished before that stay.
 */
#include "DemoData.h"

#include "DemoTables.h"
#include "SqliteWriter.h"
#include "session/Notice.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <stdexcept>

namespace nv::demo {

namespace {

// Ties a product's name to its dictionary file and to the line that decides which tables that
// dictionary describes. Several products may share a line while each has a file of its own.
struct Product {
    const char *name;
    const char *dictionary;
    Line line;
};
// The order counts: Server.INI numbers names and paths by position, and the first entry is written
// there as the selected product.
const Product Products[] = {
    {"用友通", "Dict_UFT.sqlite", Line::Uft},
    {"T3", "Dict_T3.sqlite", Line::Uft},
    {"T6", "Dict_T6.sqlite", Line::Uft},
    {"U6", "Dict_U6.sqlite", Line::Uft},
    {"商贸通标准版", "Dict_SMT.sqlite", Line::Smt},
    {"商贸通服装版", "Dict_SMTFZ.sqlite", Line::Smt},
    {"商贸通10.0", "Dict_SMT10.sqlite", Line::Smt10},
};

// The two names under which the field list can stand. Every dictionary gets both tables, but only
// the one for its line is filled.
const QString FieldDocUft = QStringLiteral("数据库字段文档");
const QString FieldDocSmt = QStringLiteral("数据库表字段文档");

void createTable(SqliteWriter &db, const TableDef &t)
{
    QStringList cols, keys;
    for (const ColumnDef &c : t.columns) {
        cols << quoteName(c.name) + u' ' + c.declaration();
        if (c.primaryKey)
            keys << quoteName(c.name);
    }
    // The key is a clause of the table, not of a column, so several key columns make one joint
    // key: A and B give PRIMARY KEY (A,B). Without key columns the clause must be left out, since
    // empty brackets are a syntax error in SQLite.
    if (!keys.isEmpty())
        cols << QStringLiteral("PRIMARY KEY (%1)").arg(keys.join(u','));
    db.exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(t.name), cols.join(u',')));
    QStringList names;
    for (const ColumnDef &c : t.columns)
        names << c.name;
    // names follows t.columns, so rowAt has to give its values in that same order.
    db.insert(t.name, names, t.rows, t.rowAt);
}

// Writes one file through a temporary name, unless it is already there.
void produce(const QString &file, bool fresh, QStringList &written, const std::function<void(const QString &)> &make)
{
    // A file that is kept is not added to written. Deleting a single file is thus enough to have
    // just that one made again.
    if (!fresh && QFileInfo::exists(file))
        return;
    // If make throws, the finished file from before is still in place, and the half-made one does
    // not count as existing at the next run, because only the final name is tested. A leftover
    // part file is removed first, so that make starts from nothing.
    const QString part = file + QStringLiteral(".part");
    QFile::remove(part);
    make(part);
    QFile old(file);
    if (old.exists()) {
        // QFile::rename does not replace an existing file, so the old one has to go first. Windows
        // refuses to delete a read-only file, hence the write permission.
        old.setPermissions(old.permissions() | QFileDevice::WriteOwner);
        old.remove();
    }
    if (!QFile::rename(part, file))
        throw std::runtime_error(("cannot rename into " + file).toStdString());
    written << QFileInfo(file).fileName();
}

void writeDatabase(const QString &file, const std::vector<TableDef> &tables)
{
    // The writer lives only as long as this function, so it is gone before produce renames the
    // file.
    SqliteWriter db(file);
    for (const TableDef &t : tables)
        createTable(db, t);
}

// Fills a dictionary in the order categories, tables, fields. The file describes tables only; none
// of their records are stored in it.
void writeDictionary(const QString &file, Line line)
{
    SqliteWriter db(file);
    db.exec(QStringLiteral("CREATE TABLE \"数据表分类\" (ID INTEGER PRIMARY KEY, Type nvarchar(50))"));
    // Table and field names compare without regard to case, as in Jet; the
    // indexes of that collation serve the dictionary's lookups by name.
    db.exec(
        QStringLiteral("CREATE TABLE \"数据库表文档\" (\"表名\" nvarchar(100) COLLATE NOCASE PRIMARY KEY, "
                       "\"表中文名\" nvarchar(100), \"数据库\" nvarchar(50), \"类型\" int, \"说明\" nvarchar(255))"));
    for (const QString &f : {FieldDocUft, FieldDocSmt}) {
        db.exec(QStringLiteral(
                    "CREATE TABLE %1 (\"表名\" nvarchar(100) COLLATE NOCASE, \"字段名\" nvarchar(100) COLLATE NOCASE, "
                    "\"字段中文名\" nvarchar(100), \"类型\" nvarchar(30), \"序号\" int)")
                    .arg(quoteName(f)));
        // The first index gives the fields of one table in their order, the second finds a field
        // name across all tables.
        db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (\"表名\", \"序号\")")
                    .arg(quoteName(f + QStringLiteral("_表名")), quoteName(f)));
        db.exec(QStringLiteral("CREATE INDEX %1 ON %2 (\"字段名\")")
                    .arg(quoteName(f + QStringLiteral("_字段名")), quoteName(f)));
    }

    const auto categories = demoCategories();
    db.insert(QStringLiteral("数据表分类"), {QStringLiteral("ID"), QStringLiteral("Type")}, qint64(categories.size()),
              [&](qint64 i) {
                  return Row{qint64(categories[size_t(i)].first), categories[size_t(i)].second};
              });

    // Asked for 0 rows, because only the definitions are used here. The system tables are added
    // for Line::Uft alone.
    std::vector<TableDef> tables = accountTables(line, QString(), 2024, 0, 1);
    if (line == Line::Uft)
        for (TableDef &t : ufSystemTables())
            tables.push_back(t);
    db.insert(QStringLiteral("数据库表文档"),
              {QStringLiteral("表名"), QStringLiteral("表中文名"), QStringLiteral("数据库"), QStringLiteral("类型"),
               QStringLiteral("说明")},
              qint64(tables.size()), [&](qint64 i) {
                  // A table without a category gets a null value instead of a number. Only the
                  // first table carries the remark.
                  const TableDef &t = tables[size_t(i)];
                  return Row{t.name, t.chineseName, t.database, t.category ? Value{qint64(*t.category)} : Value{},
                             i == 0 ? Value{QStringLiteral("默认打开的表")} : Value{}};
              });

    std::vector<Row> fields;
    for (const TableDef &t : tables)
        for (size_t k = 0; k < t.columns.size(); ++k) {
            const ColumnDef &c = t.columns[k];
            // Positions start at 1 and begin anew with each table: a table of three columns gives
            // 1, 2 and 3.
            fields.push_back(Row{t.name, c.name, c.caption, c.type, qint64(k + 1)});
        }
    // Line::Smt10 has no test of its own and so shares the table of Line::Smt.
    const QString fieldTable = line == Line::Uft ? FieldDocUft : FieldDocSmt;
    db.insert(fieldTable,
              {QStringLiteral("表名"), QStringLiteral("字段名"), QStringLiteral("字段中文名"), QStringLiteral("类型"),
               QStringLiteral("序号")},
              qint64(fields.size()), [&](qint64 i) { return fields[size_t(i)]; });
}

// Each entry holds section, key and value, in this order. The first write that fails throws, and
// produce then never reaches its rename.
void writeProfile(const QString &file, const std::vector<std::array<QString, 3>> &values)
{
    for (const auto &v : values)
        if (!writeProfileValue(file, v[0], v[1], v[2]))
            throw std::runtime_error(("cannot write " + file).toStdString());
}

} // namespace

QString demoServerFolder(const QString &appFolder)
{
    return QDir(appFolder).absoluteFilePath(QStringLiteral("demo-server"));
}

QStringList demoProducts()
{
    QStringList out;
    for (const Product &p : Products)
        out << QString::fromUtf8(p.name);
    return out;
}

QStringList demoDictionaries()
{
    QStringList out;
    for (const Product &p : Products)
        out << QString::fromUtf8(p.dictionary);
    return out;
}

// Gives back the bare names of the files written in this run; the list is empty when everything
// was there already and fresh is off.
QStringList generateDemo(const QString &appFolder, const DemoOptions &options)
{
    QStringList written;
    const QDir app(appFolder);
    const QString server = demoServerFolder(appFolder);
    // mkpath also succeeds when the folder exists, so a repeated run passes here.
    if (!QDir().mkpath(server))
        throw std::runtime_error(("cannot create " + server).toStdString());
    const QDir srv(server);
    const bool fresh = options.fresh;

    produce(srv.filePath(QStringLiteral("UFSystem.sqlite")), fresh, written,
            [](const QString &f) { writeDatabase(f, ufSystemTables()); });
    produce(srv.filePath(QStringLiteral("master.sqlite")), fresh, written,
            [](const QString &f) { writeDatabase(f, masterTables()); });
    produce(srv.filePath(QStringLiteral("uf_ndj_sys.sqlite")), fresh, written,
            [](const QString &f) { writeDatabase(f, ndjSysTables()); });

    // The seed moves on for every entry, even one that is skipped or whose file exists. A file
    // made again later therefore gets the same seed as in a full run, as long as the account lists
    // stay the same. The first account year gets 2.
    quint32 seed = 1;
    for (const UfAccount &a : ufAccounts())
        for (int year : a.years) {
            ++seed;
            // Year 9999 gets no database, but has already used up its seed.
            if (year == 9999)
                continue;
            // Just one database gets the large row count: account 001 in 2024, written as
            // ufdata_001_2024.sqlite.
            const bool large = a.id == u"001" && year == 2024;
            const qint64 rows = large ? options.largeRows : options.smallRows;
            // Capturing by reference is fine here, as produce calls the lambda before it returns
            // and does not keep it.
            produce(srv.filePath(QStringLiteral("ufdata_%1_%2.sqlite").arg(a.id).arg(year)), fresh, written,
                    [&](const QString &f) { writeDatabase(f, accountTables(Line::Uft, a.name, year, rows, seed)); });
        }
    for (const SubListEntry &e : subListEntries()) {
        ++seed;
        produce(srv.filePath(e.database + QStringLiteral(".sqlite")), fresh, written, [&](const QString &f) {
            writeDatabase(f, accountTables(Line::Smt, e.name, 2024, options.smallRows, seed));
        });
    }
    for (const NdjAccount &a : ndjAccounts()) {
        ++seed;
        produce(srv.filePath(QStringLiteral("uf_ndj_%1.sqlite").arg(a.id)), fresh, written, [&](const QString &f) {
            writeDatabase(f, accountTables(Line::Smt10, a.name, 2024, options.smallRows, seed));
        });
    }

    // Dictionaries go into the program's folder, not the server folder, and Server.INI names them
    // without a path.
    for (const Product &p : Products)
        produce(app.filePath(QString::fromUtf8(p.dictionary)), fresh, written,
                [&](const QString &f) { writeDictionary(f, p.line); });

    produce(app.filePath(QStringLiteral("Server.INI")), fresh, written, [&](const QString &f) {
        std::vector<std::array<QString, 3>> v = {
            {QStringLiteral("ServerName"), QStringLiteral("Server"), server},
            {QStringLiteral("UserName"), QStringLiteral("User"), QStringLiteral("sa")},
            {QStringLiteral("Password"), QStringLiteral("Pwd"), QString()},
            {QStringLiteral("Soft"), QStringLiteral("Soft"), QString::fromUtf8(Products[0].name)},
            {QStringLiteral("ZTName"), QStringLiteral("ZT"), u'[' + ufAccounts()[0].id + u']' + ufAccounts()[0].name},
            {QStringLiteral("Year"), QStringLiteral("Year"), QStringLiteral("2024")},
            {QStringLiteral("Count"), QStringLiteral("Count"), QString::number(std::size(Products))},
        };
        // Keys count from 1: the product at index 0 becomes Name1, and its dictionary Path1 in the
        // loop below. Both loops run over the same array, so equal numbers belong together and
        // Count holds for both.
        for (size_t i = 0; i < std::size(Products); ++i)
            v.push_back({QStringLiteral("SoftNames"), QStringLiteral("Name%1").arg(i + 1),
                         QString::fromUtf8(Products[i].name)});
        for (size_t i = 0; i < std::size(Products); ++i)
            v.push_back({QStringLiteral("MdbPath"), QStringLiteral("Path%1").arg(i + 1),
                         QString::fromUtf8(Products[i].dictionary)});
        writeProfile(f, v);
    });

    produce(app.filePath(QStringLiteral("Readme.txt")), fresh, written, [](const QString &f) {
        namespace d = notice_defaults;
        const QString s = QStringLiteral("说明");
        writeProfile(f, {{s, QStringLiteral("公司"), d::Company},
                         {s, QStringLiteral("作者"), d::Author},
                         {s, QStringLiteral("QQ"), d::QQ},
                         {s, QStringLiteral("QQ群"), d::QQGroup},
                         {s, QStringLiteral("电话"), d::Phone},
                         {s, QStringLiteral("邮箱"), d::Email},
                         {s, QStringLiteral("网址"), d::WebAddress},
                         {s, QStringLiteral("简介"), d::Intro}});
        // The notice is refreshed from the vendor's folder at every start: leave it writable.
        QFile::setPermissions(f, QFile::permissions(f) | QFileDevice::WriteOwner);
    });
    return written;
}

} // namespace nv::demo

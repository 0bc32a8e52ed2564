#include "db/AccessImport.h"

#include "db/DbError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QUuid>

#include "db/WinApi.h"
#include <mdbtools.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace nv {

namespace {

// Text columns longer than this (in UTF-8 bytes) cannot be read whole.
constexpr size_t kBindSize = 256 * 1024;
// Row offsets on a data page carry flags in their high bits.
constexpr int kRowOffsetMask = 0x1fff;

QByteArray fileHead(const QString &path, int bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.read(bytes);
}

struct MdbCloser {
    void operator()(MdbHandle *m) const { mdb_close(m); }
};
struct TableFree {
    void operator()(MdbTableDef *t) const { mdb_free_tabledef(t); }
};
using MdbPtr = std::unique_ptr<MdbHandle, MdbCloser>;
using TablePtr = std::unique_ptr<MdbTableDef, TableFree>;

QString quoteName(const QString &name)
{
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString fromMdb(const char *s)
{
    return QString::fromUtf8(s);
}

// The SQLite column type that keeps an Access column's values. Text compares
// without regard to case, as Jet compares it.
QString sqliteType(int colType)
{
    switch (colType) {
    case MDB_BOOL:
    case MDB_BYTE:
    case MDB_INT:
    case MDB_LONGINT:
    case MDB_COMPLEX:
        return QStringLiteral("INTEGER");
    case MDB_MONEY:
    case MDB_FLOAT:
    case MDB_DOUBLE:
    case MDB_NUMERIC:
        return QStringLiteral("REAL");
    case MDB_DATETIME:
        return QStringLiteral("DATETIME");
    case MDB_BINARY:
    case MDB_OLE:
        return QStringLiteral("BLOB");
    default: // TEXT, MEMO, REPID and anything newer
        return QStringLiteral("TEXT COLLATE NOCASE");
    }
}

// Sets libmdb's text conversion to UTF-8 from the file's own encoding,
// whatever the process environment says.
#if MDBTOOLS_H_HAVE_ICONV_H
void setTextConversion(MdbHandle *mdb, int jet3CodePage)
{
    QByteArray from;
    if (IS_JET3(mdb)) {
        const int cp = jet3CodePage > 0 ? jet3CodePage : jet3TextCodePage(mdb->f->code_page, mdb->f->lang_id);
        from = "CP" + QByteArray::number(cp);
    } else {
        // UTF-16 rather than UCS-2, so that characters beyond the BMP survive.
        from = "UTF-16LE";
    }
    mdb_iconv_close(mdb);
    mdb->iconv_in = iconv_open("UTF-8", from.constData());
    mdb->iconv_out = iconv_open(from.constData(), "UTF-8");
    if (mdb->iconv_in == iconv_t(-1) || mdb->iconv_out == iconv_t(-1))
        throw DbError(QStringLiteral("不支持 Access 数据库的代码页 %1。").arg(QString::fromLatin1(from)));
}
#elif defined(_WIN32)
// The Windows libmdb has no iconv: it converts with the system's code page
// functions, Jet 4 text from UTF-16 and Jet 3 text from the code page the
// file records (f->code_page, read at every conversion), which is where the
// code page chosen here goes.
void setTextConversion(MdbHandle *mdb, int jet3CodePage)
{
    if (!IS_JET3(mdb))
        return;
    const int cp = jet3CodePage > 0 ? jet3CodePage : jet3TextCodePage(mdb->f->code_page, mdb->f->lang_id);
    if (cp <= 0 || cp > 0xffff || !IsValidCodePage(UINT(cp)))
        throw DbError(QStringLiteral("不支持 Access 数据库的代码页 CP%1。").arg(cp));
    mdb->f->code_page = guint16(cp);
}
#else
#error "libmdb without iconv converts text right only in its Windows build"
#endif

// libmdb's name of the file: the Windows build reads it as UTF-8 (and opens
// it with the wide-character functions), others take the system's encoding.
QByteArray mdbFileName(const QString &path)
{
#ifdef _WIN32
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

// An OLE (long binary) value whole, read the way mdb_ole_read_full reads it
// (the column's bound buffer holds the value's header), but refused when its
// chain of pages runs in a circle or past the value's own length, which
// libmdb would follow for ever.
std::optional<QByteArray> readOleWhole(MdbHandle *mdb, MdbColumn *col)
{
    char head[MDB_MEMO_OVERHEAD];
    std::memcpy(head, col->bind_ptr, MDB_MEMO_OVERHEAD);
    const quint32 lengthAndFlags = quint32(mdb_get_int32(head, 0));
    const bool onePiece = lengthAndFlags & 0xc0000000; // in the row, or on one page
    if (!onePiece && (lengthAndFlags & 0x30000000))
        return std::nullopt; // no kind of value libmdb knows
    const char *chunk = static_cast<const char *>(col->bind_ptr);
    QByteArray value(chunk, qsizetype(mdb_ole_read(mdb, col, head, kBindSize)));
    if (onePiece)
        return value;
    // page and row of every piece read, the first one named in the header
    std::set<guint32> pages = {guint32(mdb_get_int32(head, 4))};
    const size_t declared = lengthAndFlags;
    while (col->cur_blob_pg_row != 0) {
        if (!pages.insert(col->cur_blob_pg_row).second)
            return std::nullopt;
        const size_t n = mdb_ole_read_next(mdb, col, head);
        if (n == 0)
            break;
        value.append(chunk, qsizetype(n));
        if (size_t(value.size()) > declared)
            return std::nullopt;
    }
    return value;
}

quint32 le16(const QByteArray &b, qsizetype at)
{
    return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8;
}
quint32 le32(const QByteArray &b, qsizetype at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Whether libmdb can take a property block (KKD or MR2, the LvProp value of
// a catalog row) apart: it follows every length in it unchecked, and loops
// for ever on a record of length 0. Where libmdb itself stops reading (an
// unknown property name, a value longer than its record), so does this.
bool propertyBlockSound(const QByteArray &kkd)
{
    if (kkd.size() < 4)
        return false; // compared with "KKD" as a C string
    if (!kkd.startsWith(QByteArray("KKD\0", 4)) && !kkd.startsWith(QByteArray("MR2\0", 4)))
        return true; // refused as a whole by libmdb
    const qsizetype n = kkd.size();
    quint32 names = 0;
    bool haveNames = false;
    for (qsizetype pos = 4; pos < n;) {
        if (pos + 6 > n)
            return false;
        const qsizetype length = qsizetype(le32(kkd, pos));
        const quint32 type = le16(kkd, pos + 4);
        if (length < 6 || length > n - pos)
            return false;
        const qsizetype end = pos + length;
        if (type == 0x80) { // property names: a length and the name, each
            names = 0;
            haveNames = true;
            for (qsizetype p = pos + 6; p < end; ++names) {
                if (p + 2 > end || p + 2 + qsizetype(le16(kkd, p)) > end)
                    return false;
                p += 2 + qsizetype(le16(kkd, p));
            }
        } else if (type <= 2 && haveNames) { // properties of one object
            qsizetype p = pos + 6;
            if (p + 6 > end || p + 6 + qsizetype(le16(kkd, p + 4)) > end)
                return false;
            p += 6 + qsizetype(le16(kkd, p + 4));
            while (p < end) {
                if (p + 8 > end)
                    return false;
                const qsizetype record = qsizetype(le16(kkd, p));
                const int dataType = uchar(kkd[p + 3]);
                const qsizetype size = qsizetype(le16(kkd, p + 6));
                if (le16(kkd, p + 4) >= names || p + 8 + size > end)
                    break;
                // Numbers and dates are read whole whatever their size says.
                qsizetype fixed = 0;
                switch (dataType) {
                case MDB_BOOL:
                case MDB_BYTE:
                    fixed = 1;
                    break;
                case MDB_INT:
                    fixed = 2;
                    break;
                case MDB_LONGINT:
                case MDB_COMPLEX:
                case MDB_FLOAT:
                    fixed = 4;
                    break;
                case MDB_DOUBLE:
                case MDB_DATETIME:
                case MDB_MONEY:
                    fixed = 8;
                    break;
                case MDB_REPID:
                    fixed = 16;
                    break;
                default:
                    break;
                }
                if (record < 8 || record > end - p || p + 8 + fixed > end)
                    return false;
                p += record;
            }
        }
        pos = end;
    }
    return true;
}

// libmdb takes apart the property block of every catalog row of a table,
// following its pages and lengths unchecked, as it reads the catalog: they
// are checked here first, on a reading of the catalog table of its own.
bool catalogPropertiesSound(MdbHandle *mdb)
{
    MdbCatalogEntry catalog{};
    catalog.mdb = mdb;
    catalog.object_type = MDB_TABLE;
    catalog.table_pg = 2;
    std::snprintf(catalog.object_name, sizeof catalog.object_name, "%s", "MSysObjects");
    TablePtr table(mdb_read_table(&catalog));
    if (!table || !mdb_read_columns(table.get()))
        return true; // libmdb cannot read the catalog at all, and says so
    std::vector<char> bound(kBindSize + 1, '\0'), type(kBindSize + 1, '\0');
    int length = 0;
    char propsName[] = "LvProp", typeName[] = "Type";
    const int col = mdb_bind_column_by_name(table.get(), propsName, bound.data(), &length);
    if (col < 1 || mdb_bind_column_by_name(table.get(), typeName, type.data(), nullptr) < 1)
        return true;
    auto *props = static_cast<MdbColumn *>(g_ptr_array_index(table->columns, unsigned(col - 1)));
    mdb_rewind_table(table.get());
    while (mdb_fetch_row(table.get())) {
        if (length == 0 || std::atoi(type.data()) != MDB_TABLE)
            continue; // properties libmdb does not read
        const std::optional<QByteArray> kkd = readOleWhole(mdb, props);
        if (!kkd || !propertyBlockSound(*kkd))
            return false;
    }
    return true;
}

// libmdb skips catalog pages it cannot read; the catalog table's own row
// count tells whether every row of it was there.
bool catalogReadWhole(MdbHandle *mdb)
{
    MdbCatalogEntry *entry = mdb_get_catalogentry_by_name(mdb, "MSysObjects");
    if (!entry)
        return false;
    TablePtr table(mdb_read_table(entry));
    if (!table || !mdb_read_columns(table.get()))
        return false;
    mdb_rewind_table(table.get());
    qint64 rows = 0;
    while (mdb_fetch_row(table.get()))
        ++rows;
    return rows >= qint64(table->num_rows);
}

MdbPtr openAccess(const QString &mdbFile, int jet3CodePage)
{
    const QFileInfo info(mdbFile);
    if (!info.exists())
        throw DbError(QStringLiteral("找不到 Access 数据库文件“%1”。").arg(mdbFile));
    if (!info.isFile() || !info.isReadable())
        throw DbError(QStringLiteral("无法读取文件“%1”。").arg(mdbFile));
    if (!isAccessFile(mdbFile))
        throw DbError(QStringLiteral("文件“%1”不是 Access 数据库。").arg(mdbFile));

    MdbPtr mdb(mdb_open(mdbFileName(mdbFile).constData(), MDB_NOFLAGS));
    if (!mdb)
        throw DbError(QStringLiteral("无法打开 Access 数据库“%1”。").arg(mdbFile));
    // A file cut short cannot be whole pages; libmdb would read what is
    // there and quietly miss the rest.
    const qint64 pageSize = mdb->fmt->pg_size;
    if (pageSize <= 0 || info.size() % pageSize != 0)
        throw DbError(QStringLiteral("Access 数据库“%1”不完整（文件可能被截断）。").arg(mdbFile));
    setTextConversion(mdb.get(), jet3CodePage);
    mdb_set_bind_size(mdb.get(), kBindSize);
    mdb_set_boolean_fmt_numbers(mdb.get());
    // Every Access database lists its own system tables; a catalog without
    // them, or naming pages past the end of the file, was not read whole.
    bool whole = catalogPropertiesSound(mdb.get()) && mdb_read_catalog(mdb.get(), MDB_TABLE) != nullptr;
    for (const char *system : {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"})
        whole = whole && mdb_get_catalogentry_by_name(mdb.get(), system);
    for (unsigned i = 0; whole && i < mdb->num_catalog; ++i) {
        const auto *entry = static_cast<const MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
        whole = qint64(entry->table_pg) < info.size() / pageSize;
    }
    whole = whole && catalogReadWhole(mdb.get());
    if (!whole)
        throw DbError(QStringLiteral("无法读取 Access 数据库“%1”的表目录。").arg(mdbFile));
    return mdb;
}

bool isUserTable(MdbCatalogEntry *entry)
{
    return entry->object_type == MDB_TABLE && mdb_is_user_table(entry) &&
           !fromMdb(entry->object_name).startsWith(QLatin1String("MSys"), Qt::CaseInsensitive);
}

// One column's bound text buffer.
struct Bound {
    std::vector<char> text;
    int length = 0;
};

class TableCopier {
public:
    TableCopier(MdbHandle *mdb, MdbCatalogEntry *entry, QSqlDatabase &target, const QString &mdbFile)
        : m_mdb(mdb), m_target(target), m_mdbFile(mdbFile)
    {
        m_name = fromMdb(entry->object_name);
        m_table.reset(mdb_read_table(entry));
        if (!m_table || !mdb_read_columns(m_table.get()))
            fail(QStringLiteral("无法读取表的结构"));
    }

    qint64 copy()
    {
        createTable();
        if (m_table->num_cols == 0)
            return 0;
        bindColumns();
        QSqlQuery insert(m_target);
        QStringList marks;
        for (unsigned i = 0; i < m_table->num_cols; ++i)
            marks << QStringLiteral("?");
        if (!insert.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(quoteName(m_name), marks.join(','))))
            fail(insert.lastError().text());

        std::vector<MdbField> fields(MDB_MAX_COLS);
        qint64 rows = 0;
        mdb_rewind_table(m_table.get());
        while (mdb_fetch_row(m_table.get())) {
            const QVariantList values = rowValues(fields);
            for (int i = 0; i < values.size(); ++i)
                insert.bindValue(i, values[i]);
            if (!insert.exec())
                fail(insert.lastError().text());
            ++rows;
        }
        // The table records its row count; fewer rows read means pages were lost.
        if (rows < qint64(m_table->num_rows))
            fail(QStringLiteral("只读到 %1 行，表中记录有 %2 行").arg(rows).arg(m_table->num_rows));
        return rows;
    }

    const QString &name() const { return m_name; }

private:
    [[noreturn]] void fail(const QString &why) const
    {
        throw DbError(QStringLiteral("无法复制 Access 数据库“%1”的表“%2”：%3").arg(m_mdbFile, m_name, why));
    }

    MdbColumn *column(unsigned i) const { return static_cast<MdbColumn *>(g_ptr_array_index(m_table->columns, i)); }

    void createTable()
    {
        QStringList defs;
        for (unsigned i = 0; i < m_table->num_cols; ++i) {
            const MdbColumn *col = column(i);
            defs << quoteName(fromMdb(col->name)) + QLatin1Char(' ') + sqliteType(col->col_type);
        }
        QSqlQuery create(m_target);
        if (!create.exec(
                QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(m_name), defs.join(QStringLiteral(", ")))))
            fail(create.lastError().text());
    }

    void bindColumns()
    {
        m_bound.resize(m_table->num_cols);
        for (unsigned i = 0; i < m_table->num_cols; ++i) {
            m_bound[i].text.assign(kBindSize + 1, '\0');
            mdb_bind_column(m_table.get(), int(i) + 1, m_bound[i].text.data(), &m_bound[i].length);
        }
    }

    // The values of the row just fetched. The row is taken apart a second
    // time for what the bound texts cannot tell: Null against empty text,
    // and the exact binary values of numbers and dates.
    QVariantList rowValues(std::vector<MdbField> &fields)
    {
        int start = 0;
        size_t size = 0;
        if (mdb_find_row(m_mdb, int(m_table->cur_row) - 1, &start, &size) != 0)
            fail(QStringLiteral("数据页损坏"));
        const int count = mdb_crack_row(m_table.get(), start & kRowOffsetMask, size, fields.data());
        std::vector<const MdbField *> byColumn(m_table->num_cols, nullptr);
        for (int f = 0; f < count && f < int(fields.size()); ++f) {
            if (fields[f].colnum >= 0 && unsigned(fields[f].colnum) < m_table->num_cols)
                byColumn[size_t(fields[f].colnum)] = &fields[f];
        }

        QVariantList values;
        values.reserve(int(m_table->num_cols));
        for (unsigned i = 0; i < m_table->num_cols; ++i)
            values << value(column(i), m_bound[i], byColumn[i]);
        return values;
    }

    QVariant value(MdbColumn *col, const Bound &bound, const MdbField *field)
    {
        const int type = col->col_type;
        const char *text = bound.text.data();
        if (type == MDB_BOOL) // kept in the row's null bits; never Null
            return QVariant(qlonglong(std::strtol(text, nullptr, 10) != 0 ? 1 : 0));
        // A column added after the row was written has no value in it.
        if (!field || field->is_null) {
            if (bound.length != 0)
                fail(QStringLiteral("无法判断字段“%1”是否为空").arg(fromMdb(col->name)));
            return QVariant();
        }
        // field->value points at the value itself (field->start is its page offset).
        const auto *raw = static_cast<const unsigned char *>(field->value);
        switch (type) {
        case MDB_BYTE:
        case MDB_INT:
        case MDB_LONGINT:
        case MDB_COMPLEX:
            return QVariant(QByteArray(text).toLongLong());
        case MDB_FLOAT:
            if (field->siz != 4)
                break;
            return QVariant(double(mdb_get_single(const_cast<unsigned char *>(raw), 0)));
        case MDB_DOUBLE:
            if (field->siz != 8)
                break;
            return QVariant(mdb_get_double(const_cast<unsigned char *>(raw), 0));
        case MDB_MONEY:
        case MDB_NUMERIC:
            return QVariant(QByteArray(text).toDouble());
        case MDB_DATETIME: {
            if (field->siz != 8)
                break;
            const double days = mdb_get_double(const_cast<unsigned char *>(raw), 0);
            const QString date = accessDateText(days);
            // A value outside Access's own range is kept as the number it is.
            return date.isEmpty() ? QVariant(days) : QVariant(date);
        }
        case MDB_BINARY:
            return QVariant(QByteArray(reinterpret_cast<const char *>(raw), field->siz));
        case MDB_OLE:
            return oleValue(col);
        case MDB_MEMO:
            // libmdb cuts a longer text at the buffer's end, possibly a few
            // bytes short of it to keep whole characters.
            if (size_t(bound.length) + 8 >= kBindSize || std::strlen(text) + 8 >= kBindSize)
                fail(QStringLiteral("备注字段“%1”的内容过长").arg(fromMdb(col->name)));
            return QVariant(fromMdb(text));
        default:
            return QVariant(fromMdb(text));
        }
        fail(QStringLiteral("字段“%1”的值长度不对").arg(fromMdb(col->name)));
    }

    QVariant oleValue(MdbColumn *col)
    {
        const std::optional<QByteArray> bytes = readOleWhole(m_mdb, col);
        if (!bytes)
            fail(QStringLiteral("字段“%1”的数据页损坏").arg(fromMdb(col->name)));
        return QVariant(bytes->isNull() ? QByteArray("") : *bytes); // an empty object, not Null
    }

    MdbHandle *m_mdb;
    QSqlDatabase &m_target;
    QString m_mdbFile;
    QString m_name;
    TablePtr m_table;
    std::vector<Bound> m_bound;
};

} // namespace

bool isAccessFile(const QString &path)
{
    const QByteArray head = fileHead(path, 20);
    if (head.size() < 20 || !head.startsWith(QByteArray("\x00\x01\x00\x00", 4)))
        return false;
    const QByteArray kind = head.mid(4, 16);
    return kind == QByteArray("Standard Jet DB\0", 16) || kind == QByteArray("Standard ACE DB\0", 16);
}

bool isSqliteFile(const QString &path)
{
    return fileHead(path, 16) == QByteArray("SQLite format 3\0", 16);
}

int jet3TextCodePage(int codePage, int langId)
{
    if (codePage > 0)
        return codePage;
    switch (langId) {
    case 2052: // Chinese (PRC)
    case 4100: // Chinese (Singapore)
        return 936;
    case 1028: // Chinese (Taiwan)
    case 3076: // Chinese (Hong Kong)
    case 5124: // Chinese (Macao)
        return 950;
    case 1041:
        return 932;
    case 1042:
        return 949;
    default:
        return 1252;
    }
}

QString accessDateText(double value)
{
    // 1899-12-30 is day 0; 100-01-01 and 9999-12-31 bound Access's range.
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6)
        return {};
    const double whole = std::trunc(value);
    qint64 day = qint64(whole);
    // For a date before day 0 the fraction still counts forward from midnight.
    qint64 seconds = qRound64(std::fabs(value - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        ++day;
    }
    const QDate date = QDate(1899, 12, 30).addDays(day);
    if (!date.isValid() || date.year() < 100 || date.year() > 9999)
        return {};
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", date.year(), date.month(), date.day(),
                             int(seconds / 3600), int(seconds / 60 % 60), int(seconds % 60));
}

QList<QPair<QString, qint64>> importAccessDatabase(const QString &mdbFile, QSqlDatabase &target, int jet3CodePage)
{
    MdbPtr mdb = openAccess(mdbFile, jet3CodePage);
    if (!target.isOpen())
        throw DbError(QStringLiteral("目标数据库没有打开。"));
    if (!target.transaction())
        throw DbError(target.lastError().text());

    AccessTableCounts counts;
    try {
        for (unsigned i = 0; i < mdb->num_catalog; ++i) {
            auto *entry = static_cast<MdbCatalogEntry *>(g_ptr_array_index(mdb->catalog, i));
            if (!isUserTable(entry))
                continue;
            TableCopier copier(mdb.get(), entry, target, mdbFile);
            counts.append({copier.name(), copier.copy()});
        }
        if (!target.commit())
            throw DbError(target.lastError().text());
    } catch (...) {
        target.rollback();
        throw;
    }
    return counts;
}

AccessTableCounts convertAccessToSqlite(const QString &mdbFile, const QString &sqliteFile, int jet3CodePage)
{
    const QFileInfo out(sqliteFile);
    if (out.exists() || out.isSymLink())
        throw DbError(QStringLiteral("输出文件“%1”已经存在，不会覆盖它。").arg(sqliteFile));
    if (!out.absoluteDir().exists())
        throw DbError(QStringLiteral("输出文件夹“%1”不存在。").arg(out.absolutePath()));
    // Check the input before anything is written.
    openAccess(mdbFile, jet3CodePage);

    // Written beside the output and renamed at the end, so that a failure
    // leaves no half-written file under the output's name.
    QTemporaryFile temp(out.absoluteDir().filePath(QStringLiteral(".norvane-dict-XXXXXX.sqlite")));
    if (!temp.open())
        throw DbError(QStringLiteral("无法在“%1”中写文件：%2").arg(out.absolutePath(), temp.errorString()));
    temp.close();

    AccessTableCounts counts;
    const QString connName = QStringLiteral("norvane-dict-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        db.setDatabaseName(temp.fileName());
        try {
            if (!db.open())
                throw DbError(db.lastError().text());
            counts = importAccessDatabase(mdbFile, db, jet3CodePage);
        } catch (...) {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(connName);
            throw;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connName);

    // rename() never replaces an existing file.
    if (!temp.rename(sqliteFile))
        throw DbError(QFileInfo::exists(sqliteFile)
                          ? QStringLiteral("输出文件“%1”已经存在，不会覆盖它。").arg(sqliteFile)
                          : QStringLiteral("无法写输出文件“%1”：%2").arg(sqliteFile, temp.errorString()));
    temp.setAutoRemove(false);
    QFile::setPermissions(sqliteFile, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return counts;
}

} // namespace nv

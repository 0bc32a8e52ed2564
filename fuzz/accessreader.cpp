// Access reader: importAccessDatabase on damaged Access files. An input is
// either a whole file (the seed corpus holds the sample files of
// tests/fixtures/jet) or, so that small inputs reach deep into the files, a
// list of patches to one of those samples: one byte choosing the sample (a
// multiple of 4 the Jet 3 one, else the Jet 4 one), then for each patch four bytes of offset (little-endian, taken
// modulo the file's size), one of length and the bytes written there. Any file is read without a crash, a leak or a
// read out of bounds, in bounded time; it either imports, leaving in the target exactly the tables it reports with the
// row counts it reports, or fails with a DbError and leaves the target empty; an undamaged sample reads as its known
// content.
#include "FuzzSupport.h"

#include "db/AccessImport.h"
#include "db/DbError.h"

#include <QCryptographicHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

#include <chrono>
#include <vector>

using namespace nv;
using namespace nv::fuzz;

namespace {

struct Sample {
    const char *file;
    // What the reader gives for the file as it stands: tables and row
    // counts (those of mdb-tables and mdb-export), and a digest of every
    // value in file order (the values AccessImportTest compares one by one
    // with mdb-export's).
    AccessTableCounts tables;
    const char *digest;
};

const Sample Samples[] = {
    {"jet3-northwind.mdb",
     {{"Order Details", 2155},
      {"Orders", 830},
      {"Products", 77},
      {"Shippers", 3},
      {"Categories", 8},
      {"Customers", 91},
      {"Employees", 9},
      {"Suppliers", 29},
      {QString::fromUtf8("Umsätze"), 830}},
     "73466a15db712f04e2c97d180f030c588d18313e9eb86d44218c899450c932ef"},
    {"jet4-dates.mdb", {{"DateTest", 6}}, "9bc1b8867bb551d6d126030b5a689dbe9aa6bc6b247dd9a3a11c64c46a5e056f"},
};

const QByteArray &sampleBytes(int k)
{
    static const std::vector<QByteArray> bytes = [] {
        std::vector<QByteArray> all;
        for (const Sample &s : Samples) {
            QFile f(QStringLiteral(NORVANE_FIXTURES "/jet/") + QLatin1String(s.file));
            if (!f.open(QIODevice::ReadOnly))
                std::abort();
            all.push_back(f.readAll());
        }
        return all;
    }();
    return bytes[size_t(k)];
}

QSqlDatabase &target()
{
    static QSqlDatabase db = [] {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-access"));
        d.setDatabaseName(QStringLiteral(":memory:"));
        if (!d.open())
            std::abort();
        return d;
    }();
    return db;
}

QStringList targetTables()
{
    QSqlQuery q(target());
    q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    return names;
}

QString quoted(const QString &name)
{
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

/// Every value of the target's tables in order, with its SQLite type.
QByteArray digest(const QStringList &tables)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &t : tables) {
        QSqlQuery q(target());
        q.setForwardOnly(true);
        q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoted(t)));
        h.addData(t.toUtf8());
        while (q.next()) {
            for (int c = 0; c < q.record().count(); ++c) {
                const QVariant v = q.value(c);
                h.addData(QByteArray(1, char(v.isNull() ? 0 : 1 + v.typeId() % 250)));
                h.addData(v.typeId() == QMetaType::QByteArray ? v.toByteArray() : v.toString().toUtf8());
                h.addData(QByteArray(1, '\x1f'));
            }
            h.addData(QByteArray(1, '\x1e'));
        }
    }
    return h.result().toHex();
}

void dropAll()
{
    for (const QString &t : targetTables())
        QSqlQuery(target()).exec(QStringLiteral("DROP TABLE ") + quoted(t));
}

/// The file an input stands for, and which sample it is when undamaged.
QByteArray fileOf(const uint8_t *data, size_t size, int &sample)
{
    sample = -1;
    const QByteArray raw(reinterpret_cast<const char *>(data), qsizetype(size));
    if (raw.startsWith(QByteArray("\x00\x01\x00\x00", 4)) || size == 0) {
        for (int k = 0; k < int(std::size(Samples)); ++k)
            if (raw == sampleBytes(k))
                sample = k;
        return raw;
    }
    // The Jet 3 sample (0) takes many times as long to read: one input in four.
    const int k = data[0] % 4 == 0 ? 0 : 1;
    QByteArray file = sampleBytes(k);
    size_t i = 1;
    bool patched = false;
    while (i + 5 <= size) {
        const quint32 offset =
            quint32(data[i]) | quint32(data[i + 1]) << 8 | quint32(data[i + 2]) << 16 | quint32(data[i + 3]) << 24;
        const size_t n = std::min<size_t>(data[i + 4], size - i - 5);
        i += 5;
        const qsizetype at = qsizetype(offset % quint32(file.size()));
        for (size_t b = 0; b < n && at + qsizetype(b) < file.size(); ++b)
            file[at + qsizetype(b)] = char(data[i + b]);
        i += n;
        patched = true;
    }
    if (!patched || file == sampleBytes(k))
        sample = k;
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    int sample = -1;
    const QByteArray file = fileOf(data, size, sample);
    const QString path = scratchFile(QStringLiteral("fuzz.mdb"), file);
    dropAll();

    const auto start = std::chrono::steady_clock::now();
    AccessTableCounts counts;
    bool ok = true;
    QString error;
    try {
        counts = importAccessDatabase(path, target());
    } catch (const DbError &e) {
        ok = false;
        error = e.description();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Far more than an undamaged sample takes even under the sanitizers.
    FUZZ_CHECK(seconds < 10.0, "%.1f s to read a file of %lld bytes", seconds, (long long)file.size());

    const QStringList tables = targetTables();
    if (!ok) {
        FUZZ_CHECK(tables.isEmpty(), "the failed import (%s) left %d tables", show(error).c_str(), int(tables.size()));
        FUZZ_CHECK(!error.isEmpty(), "a failure without a message");
        FUZZ_CHECK(sample < 0, "an undamaged sample refused: %s", show(error).c_str());
        return 0;
    }
    QStringList names;
    for (const auto &[name, rows] : counts) {
        names << name;
        QSqlQuery q(target());
        q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + quoted(name));
        FUZZ_CHECK(q.next() && q.value(0).toLongLong() == rows, "table %s reported with %lld rows", show(name).c_str(),
                   (long long)rows);
    }
    FUZZ_CHECK(names == tables, "reported tables %s, the target holds %s", show(names.join(u'|')).c_str(),
               show(tables.join(u'|')).c_str());
    if (sample >= 0) {
        FUZZ_CHECK(counts == Samples[sample].tables, "%s: tables %s", Samples[sample].file,
                   show(names.join(u'|')).c_str());
        const QByteArray d = digest(tables);
        FUZZ_CHECK(d == Samples[sample].digest, "%s reads as digest %s", Samples[sample].file, d.constData());
    }
    return 0;
}

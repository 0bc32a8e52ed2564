// Inputs the Access reader's fuzz harness found: catalogs whose property
// blocks (the LvProp values of MSysObjects) make libmdb loop for ever.
#include "db/AccessImport.h"
#include "db/DbError.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int k = bytes - 1; k >= 0; --k)
        v = v << 8 | uchar(b[at + k]);
    return v;
}

QByteArray sample(const char *name)
{
    QFile in(nv::test::fixturesDir() + QStringLiteral("/jet/") + QLatin1String(name));
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
}

QString written(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    QFile out(dir.filePath(name));
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return out.fileName();
}

// The Jet 4 sample with the first property block of its catalog changed.
QString damagedCopy(const QTemporaryDir &dir, const QString &name,
                    const std::function<void(QByteArray &, qsizetype)> &damage)
{
    QByteArray bytes = sample("jet4-dates.mdb");
    const qsizetype block = bytes.indexOf(QByteArray("MR2\0", 4));
    EXPECT_GT(block, 0);
    damage(bytes, block);
    return written(dir, name, bytes);
}

/// Runs the converter on a file; false when it was still running after 30 s (and was stopped).
bool convert(const QString &file, const QString &out, QString &errors)
{
    QProcess tool;
    tool.start(nv::test::builtProgram(QStringLiteral(NORVANE_DICT_FILE_NAME)), {file, out});
    const bool finished = tool.waitForFinished(30000);
    if (!finished) {
        tool.kill();
        tool.waitForFinished();
    }
    errors = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_TRUE(!finished || tool.exitCode() != 0) << "converted";
    return finished;
}

// A record of length 0, among the block's records or among the properties
// of one of them, made libmdb (and so the reader) go round the same record
// for ever. The block is checked before libmdb reads it: the file is
// refused as having an unreadable catalog, at once, and nothing is written.
TEST(FuzzAccessReaderRegression, PropertyRecordOfLengthZeroIsRefused)
{
    QTemporaryDir dir;
    const struct {
        const char *name;
        std::function<void(QByteArray &, qsizetype)> damage;
    } cases[] = {
        {"block-record.mdb", [](QByteArray &b, qsizetype at) { b.replace(at + 4, 4, QByteArray(4, '\0')); }},
        {"property-record.mdb",
         [](QByteArray &b, qsizetype at) {
             // After the names record: the properties record, its header
             // (6 bytes and the object's name), then the first property.
             const qsizetype props = at + 4 + qsizetype(le(b, at + 4, 4));
             ASSERT_LE(le(b, props + 4, 2), 2u); // a properties record
             const qsizetype first = props + 6 + 6 + qsizetype(le(b, props + 6 + 4, 2));
             ASSERT_GE(le(b, first, 2), 8u);
             b.replace(first, 2, QByteArray(2, '\0'));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = damagedCopy(dir, QString::fromLatin1(c.name), c.damage);
        const QString out = dir.filePath(QStringLiteral("out.sqlite"));
        // Through the converter first: a reader that loops is stopped.
        QString errors;
        ASSERT_TRUE(convert(file, out, errors)) << "the converter is still reading after 30 s";
        EXPECT_TRUE(errors.contains(QString::fromUtf8("表目录"))) << errors.toStdString();
        EXPECT_FALSE(QFile::exists(out));

        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fuzz-access"));
        db.setDatabaseName(QStringLiteral(":memory:"));
        ASSERT_TRUE(db.open());
        try {
            nv::importAccessDatabase(file, db);
            ADD_FAILURE() << "imported";
        } catch (const nv::DbError &e) {
            EXPECT_TRUE(e.description().contains(QString::fromUtf8("表目录"))) << e.description().toStdString();
        }
        EXPECT_TRUE(db.tables().isEmpty());
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("fuzz-access"));
    }
}

// An OLE value's pages form a chain, each piece naming the next; one naming
// itself made libmdb read the same piece for ever (into an ever larger
// buffer). The chain is followed with a record of the pieces read: the table
// is refused, naming the field, and nothing is written.
TEST(FuzzAccessReaderRegression, OleChainInACircleIsRefused)
{
    QByteArray bytes = sample("jet3-northwind.mdb");
    constexpr qsizetype page = 2048;
    qsizetype link = -1;
    quint32 self = 0;
    auto isLval = [&](qsizetype p) {
        return p > 0 && p < bytes.size() / page && bytes[p * page] == 1 && bytes.mid(p * page + 4, 4) == "LVAL";
    };
    // The first piece of a long value (a row of an LVAL page) that names a
    // next one on an LVAL page (a value on one page holds no such link).
    for (qsizetype p = 0; p < bytes.size() / page && link < 0; ++p) {
        const qsizetype at = p * page;
        if (!isLval(p))
            continue;
        for (quint32 r = 0; r < le(bytes, at + 8, 2) && link < 0; ++r) {
            const qsizetype row = at + (le(bytes, at + 10 + 2 * r, 2) & 0x1fff);
            if (le(bytes, row, 4) != 0 && isLval(qsizetype(le(bytes, row, 4) >> 8))) {
                link = row;
                self = quint32(p) << 8 | r;
            }
        }
    }
    ASSERT_GT(link, 0);
    for (int k = 0; k < 4; ++k)
        bytes[link + k] = char(self >> (8 * k));
    QTemporaryDir dir;
    const QString file = written(dir, QStringLiteral("ole-circle.mdb"), bytes);
    const QString out = dir.filePath(QStringLiteral("out.sqlite"));
    QString errors;
    ASSERT_TRUE(convert(file, out, errors)) << "the converter is still reading after 30 s";
    EXPECT_TRUE(errors.contains(QString::fromUtf8("“Picture”的数据页损坏"))) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(out));
}

} // namespace

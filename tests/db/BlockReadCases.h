#pragma once

// A table of many blocks read through the ODBC reader, the same on every
// back end: every cell of every row holds exactly the text it was written
// with (Chinese text with characters of GBK only and beyond the BMP,
// numbers, dates, binary data, Nulls in every column at rows of their own, a
// long text in a block in the middle that does not fit the buffer the driver's
// column size gives), in the table's order; and a load stopped part way
// keeps the first rows, whole.
//
// Each back end instantiates the cases once in its own test program
// (INSTANTIATE_TYPED_TEST_SUITE_P(Backend, BlockRead, Fixture)), with a
// fixture that provides:
//   Connection &connection();        open on the back end's test database
//   QString table();                 a table name of the test's own
//   void run(const QStringList &);   statements on the connection, each must succeed
//   static QString text(int n);      a column type for n characters of any kind
//   static QString gbkText(int n);   a column type for n characters of GBK
//   static QString longText();       a text column type whose values can be longer
//                                    than the size the driver gives for it (up to 3000)
//   static QString bytes(int n);     a binary column type for n bytes; empty when the
//                                    back end's binary columns are not read in blocks
//   static QString literal(const QString &);  a text literal of the dialect

#include "db/CellStore.h"
#include "db/Connection.h"
#include "db/LoadProgress.h"
#include "db/OdbcFetch.h"
#include "db/ResultSet.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace nv::test {

template <class Backend> class BlockRead : public Backend {
protected:
    static constexpr int Rows = 5000;
    static constexpr int LongRow = 2500; // in a block in the middle

    /// One column of the table: its type, and each row's value (none: Null)
    /// as the cell holds it and as a literal.
    struct ColumnCase {
        const char *name;
        QString type;
        std::function<std::optional<QByteArray>(int row)> cell;
        std::function<QString(const QByteArray &)> literal;
    };

    static QString longValue()
    {
        QString s;
        for (int i = 0; i < 1000; ++i)
            s += QString::fromUtf8(i % 3 ? "长" : "𝄞镕");
        return s + QStringLiteral("尾");
    }

    std::vector<ColumnCase> columns() const
    {
        auto asText = [](const QByteArray &v) { return Backend::literal(QString::fromUtf8(v)); };
        auto plain = [](const QByteArray &v) { return QString::fromLatin1(v); };
        // Column k is Null at rows of its own.
        auto nullAt = [](int row, int k) { return row % (7 + k) == k; };
        std::vector<ColumnCase> c{
            {"name", Backend::text(20),
             [=](int r) -> std::optional<QByteArray> {
                 if (nullAt(r, 1))
                     return std::nullopt;
                 return QString::fromUtf8("镕堃喆%1𠀀").arg(r).toUtf8();
             },
             asText},
            {"gbk", Backend::gbkText(40),
             [=](int r) -> std::optional<QByteArray> {
                 if (nullAt(r, 2))
                     return std::nullopt;
                 return QString::fromUtf8("用友%1镕堃").arg(r).toUtf8();
             },
             asText},
            {"amount", QStringLiteral("numeric(12,2)"),
             [=](int r) -> std::optional<QByteArray> {
                 if (nullAt(r, 3))
                     return std::nullopt;
                 return QByteArray::number(r * 125 / 100) + '.' +
                        QByteArray::number(r * 125 % 100).rightJustified(2, '0');
             },
             plain},
            {"ratio", QStringLiteral("float"),
             [=](int r) -> std::optional<QByteArray> {
                 if (nullAt(r, 4))
                     return std::nullopt;
                 return QByteArray::number(-r / 8.0, 'g', QLocale::FloatingPointShortest);
             },
             plain},
            {"day", QStringLiteral("date"),
             [=](int r) -> std::optional<QByteArray> {
                 if (nullAt(r, 5))
                     return std::nullopt;
                 return QDate(2024, 2, 29).addDays(r - 2000).toString(Qt::ISODate).toLatin1();
             },
             [](const QByteArray &v) { return "'" + QString::fromLatin1(v) + "'"; }},
            {"memo", Backend::longText(),
             [=](int r) -> std::optional<QByteArray> {
                 if (nullAt(r, 6))
                     return std::nullopt;
                 if (r == LongRow)
                     return longValue().toUtf8();
                 return QString::fromUtf8("备注%1").arg(r).toUtf8();
             },
             asText},
        };
        if (!Backend::bytes(4).isEmpty())
            c.push_back({"bin", Backend::bytes(4),
                         [=](int r) -> std::optional<QByteArray> {
                             if (nullAt(r, 7))
                                 return std::nullopt;
                             return QByteArray::fromHex(QByteArray::number(r % 256 * 65537, 16).rightJustified(6, '0'));
                         },
                         [](const QByteArray &v) { return "0x" + QString::fromLatin1(v.toHex()); }});
        return c;
    }

    /// Makes the table: id 1 to Rows and the columns.
    void makeTable(const std::vector<ColumnCase> &cols)
    {
        QStringList defs{QStringLiteral("id int primary key")};
        for (const ColumnCase &c : cols)
            defs << QString::fromLatin1(c.name) + u' ' + c.type;
        QStringList statements{"create table " + this->table() + " (" + defs.join(", ") + ")"};
        QStringList values;
        for (int r = 1; r <= Rows; ++r) {
            QStringList row{QString::number(r)};
            for (const ColumnCase &c : cols) {
                const std::optional<QByteArray> v = c.cell(r);
                row << (v ? c.literal(*v) : QStringLiteral("null"));
            }
            values << "(" + row.join(", ") + ")";
            if (values.size() == 1000 || r == Rows) {
                statements << "insert into " + this->table() + " values " + values.join(", ");
                values.clear();
            }
        }
        this->run(statements);
    }

    /// Rows 0 to rows - 1 of the store are rows 1 to rows of the table, cell by cell.
    static void expectRows(const CellStore &cells, const std::vector<ColumnCase> &cols, qint64 rows)
    {
        ASSERT_EQ(cells.columnCount(), int(cols.size()) + 1);
        for (qint64 i = 0; i < rows; ++i) {
            const int r = int(i + 1);
            ASSERT_EQ(cells.utf8(i, 0), QByteArray::number(r)) << "row " << i;
            for (size_t k = 0; k < cols.size(); ++k) {
                const std::optional<QByteArray> v = cols[k].cell(r);
                bool null = false;
                const QByteArrayView got = cells.utf8(i, int(k + 1), null);
                ASSERT_EQ(null, !v) << "row " << r << " column " << cols[k].name;
                if (v) {
                    ASSERT_EQ(got, *v) << "row " << r << " column " << cols[k].name;
                }
            }
        }
    }
};

TYPED_TEST_SUITE_P(BlockRead);

TYPED_TEST_P(BlockRead, EveryCellOfManyBlocksReadsAsWrittenInOrder)
{
    const auto cols = this->columns();
    this->makeTable(cols);
    if (this->HasFatalFailure())
        return;
    ResultSet rs;
    rs.open("select * from " + this->table() + " order by id", &this->connection());
    EXPECT_FALSE(rs.isPartial());
    ASSERT_EQ(rs.recordCount(), TestFixture::Rows);
    this->expectRows(*rs.cells(), cols, TestFixture::Rows);
    // The long value whole, also when it is the only row.
    rs.open("select memo from " + this->table() + " where id = " + QString::number(TestFixture::LongRow),
            &this->connection());
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs.textAt(0, 0), TestFixture::longValue());
}

TYPED_TEST_P(BlockRead, ALoadStoppedInAMiddleBlockKeepsTheFirstRowsWhole)
{
    const auto cols = this->columns();
    this->makeTable(cols);
    if (this->HasFatalFailure())
        return;
    // Stops: at the first screen, inside the second block, past the long row.
    for (const qint64 stopAt : {qint64(FirstFetchRows), qint64(1100), qint64(TestFixture::LongRow + 300)}) {
        SCOPED_TRACE(stopAt);
        struct Stop : LoadProgress {
            qint64 at;
            explicit Stop(qint64 a) : at(a) {}
            bool rowsFetched(qint64 rows) override { return rows < at; }
            qint64 interval() const override { return 50; }
        } stop(stopAt - stopAt % 50);
        ResultSet rs;
        rs.setProgress(&stop);
        rs.open("select * from " + this->table() + " order by id", &this->connection());
        EXPECT_TRUE(rs.isPartial());
        ASSERT_EQ(rs.recordCount(), stop.at);
        this->expectRows(*rs.cells(), cols, stop.at);
        if (this->HasFatalFailure())
            return;
    }
    // The connection reads on.
    ResultSet count;
    count.open("select count(*) from " + this->table(), &this->connection());
    EXPECT_EQ(count.textAt(0, 0), QString::number(TestFixture::Rows));
}

REGISTER_TYPED_TEST_SUITE_P(BlockRead, EveryCellOfManyBlocksReadsAsWrittenInOrder,
                            ALoadStoppedInAMiddleBlockKeepsTheFirstRowsWhole);

} // namespace nv::test

// Property: whatever a row holds (keys and values at the edges of their
// types, Null, empty and Chinese text, quotes, decimals, dates with
// milliseconds, invalid UTF-8 where the server keeps it), one cell edited
// through the edit grid changes exactly that cell of that row, to the value
// typed, and nothing else in the table (a date finer than milliseconds
// too, beside one that differs from it only there). Checked against a twin table that
// the test changes itself with a literal, on tables with and without a key.
#include "EditGridServerFixture.h"

using namespace nv;
using namespace nv::test;

namespace {

struct Column {
    const char *name;
    const char *sqliteType, *pgType;
    bool quoted;                     // literals in quotes
    std::vector<const char *> typed; // what is typed, row after row (null: the cell made Null)
};

const std::vector<Column> &columns()
{
    static const std::vector<Column> c = {
        {"id",
         "integer",
         "bigint",
         false,
         {"-9223372036854775808", "9223372036854775806", "2147483649", "-2147483649", "4294967296", "10", "-10", "11",
          "12"}},
        {"i", "int", "int", false, {"2147483647", "-2147483648", "0", "-1", "", nullptr, "123", "-7"}},
        {"b",
         "bigint",
         "bigint",
         false,
         {"9223372036854775807", "-9223372036854775808", "2147483648", "-2147483649", "4294967297", "0", nullptr,
          "-1"}},
        {"t",
         "text",
         "varchar(60)",
         true,
         {"", "王五", "O'Neil \"x\"", "a;b -- c /* d */", "' or '1'='1", "[x]`y`", nullptr, "  两头空格  "}},
        {"d",
         "decimal(19,4)",
         "numeric(19,4)",
         false,
         {"12345.6789", "-0.0001", "0", "-99999999.9999", "1.5", nullptr, "", "0.1234"}},
        {"f", "float", "float8", false, {"0.1", "-2.5", "1e-5", "123456789.125", nullptr, "0", "-0.5", "3.14159"}},
        {"dt",
         "datetime",
         "timestamp",
         true,
         {"2024-02-29 23:59:59.999", "1999-12-31 00:00:00", "2000-01-01 00:00:00.001", nullptr, "",
          "2038-01-19 03:14:08", "1970-01-01 00:00:00", "2024-12-31 12:34:56.789", "2024-06-30 08:15:30.123457"}},
    };
    return c;
}

class EditGridProperty : public EditGridOnServer {
protected:
    /// The columns' names in the table, as SQL (quoted by the test itself).
    QStringList names;

    void SetUp() override
    {
        EditGridOnServer::SetUp();
        for (const Column &c : columns())
            names << QString::fromLatin1(c.name);
    }

    /// Gives the columns names that need quoting: a quote, a semicolon, brackets, a dot, a blank, a back quote.
    void useHostileNames() { names = {"i\"d", "i;i", "b]b", "t t", "d.d", "f`f", "[dt]"}; }

    static QString quoted(const QString &name)
    {
        return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }

    /// The hostile rows (rowno, then the columns above).
    QStringList rows() const
    {
        QStringList r = {
            "(1, 0, 0, 0, '', 0, 0, '2024-01-01 00:00:00')",
            "(2, -1, -1, -1, '张三', -1.0000, -1, '1900-01-01 00:00:00.001')",
            "(3, 2147483648, 2147483647, 2147483648, 'O''Brien \"q\" [b] `c` ;-- /*', 12345.6789, 1.5, "
            "'2024-02-29 23:59:59.999')",
            "(4, -2147483648, -2147483648, -2147483648, '李四', -12345.6789, -2.25, '1999-12-31 23:59:59.5')",
            "(5, 9223372036854775807, null, 9223372036854775807, null, null, null, null)",
            "(6, -9223372036854775807, 1, -9223372036854775807, ' 空格 ', 0.0001, 1e300, '2000-02-29 12:00:00.010')",
        };
        if (pg()) {
            r << "(7, 4294967297, 2147483646, 4294967297, '''', -0.0001, 1e-300, '2024-06-30 08:15:30.123')"
              << "(8, 8, -2147483647, -9223372036854775808, '\\', 99999999999999.9999, -1e-300, "
                 "'0001-01-01 00:00:00')";
        } else {
            // SQLite keeps 64 bits in any integer column, bytes that are no UTF-8, and infinities.
            r << "(7, 4294967297, 4294967297, 4294967297, cast(x'E4B8FF41' as text), -0.0001, 1e-300, "
                 "'2024-06-30 08:15:30.123')"
              << "(8, 8, -9223372036854775808, -9223372036854775808, cast(x'C0AF27' as text), 99999999.9999, 9e999, "
                 "'0001-01-01 00:00:00')";
        }
        // Beside row 7, a date that differs from its own only below the millisecond.
        r << "(9, 9, 9, 9, 'nine', 9, 9, '2024-06-30 08:15:30.123456')";
        return r;
    }

    QString columnsSql(bool key) const
    {
        QStringList c = {"rowno int"};
        for (size_t i = 0; i < columns().size(); ++i) {
            const Column &col = columns()[i];
            c << QStringLiteral("%1 %2%3").arg(quoted(names[int(i)]), pg() ? col.pgType : col.sqliteType,
                                               key && QLatin1String(col.name) == u"id" ? " primary key" : "");
        }
        return c.join(", ");
    }

    static QString literal(const Column &c, const char *typed)
    {
        if (!typed || (!*typed && QLatin1String(c.name) != u"t"))
            return QStringLiteral("null"); // empty text in a column of another type writes Null
        QString v = QString::fromUtf8(typed);
        return c.quoted ? u'\'' + v.replace(u'\'', QStringLiteral("''")) + u'\'' : v;
    }

    /// Edits every row of each column in turn, comparing the whole table with its twin after each edit.
    void editEveryCell(bool key)
    {
        const QString t = makeTable(key ? "nvprop_key" : "nvprop_plain", columnsSql(key), columnsSql(key), rows());
        const QString twin =
            makeTable(key ? "nvprop_key_twin" : "nvprop_plain_twin", columnsSql(false), columnsSql(false), rows());
        QStringList all = {"rowno"};
        for (const QString &n : names)
            all << quoted(n);
        ASSERT_EQ(dump(t, all, "rowno"), dump(twin, all, "rowno"));
        const int n = int(rows().size());
        for (int col = 0; col < int(columns().size()); ++col) {
            const Column &c = columns()[size_t(col)];
            bind("select * from " + t + " order by rowno");
            for (int row = 0; row < n; ++row) {
                const char *typed = c.typed[size_t((row + col) % int(c.typed.size()))];
                SCOPED_TRACE(QStringLiteral("%1 table, row %2, column %3, typed %4")
                                 .arg(key ? "keyed" : "keyless")
                                 .arg(row + 1)
                                 .arg(c.name, typed ? QString::fromUtf8(typed) : QStringLiteral("<Null>"))
                                 .toStdString());
                seam.messages.clear();
                enter(row, col + 1, typed);
                leaveRow(row);
                if (!seam.messages.empty()) {
                    ADD_FAILURE() << "refused: " << seam.lastText().toStdString();
                    grid.gridModel().cancelRow();
                    continue;
                }
                conn.execute(QStringLiteral("update %1 set %2 = %3 where rowno = %4")
                                 .arg(twin, quoted(names[col]), literal(c, typed))
                                 .arg(row + 1));
                const QStringList got = dump(t, all, "rowno"), want = dump(twin, all, "rowno");
                ASSERT_EQ(got, want) << got.join("\n").toStdString() << "\n---\n" << want.join("\n").toStdString();
            }
        }
    }
};

TEST_P(EditGridProperty, OneCellEditedChangesThatCellToTheValueTypedAndNothingElse_Keyed)
{
    editEveryCell(true);
}

TEST_P(EditGridProperty, OneCellEditedChangesThatCellToTheValueTypedAndNothingElse_Keyless)
{
    editEveryCell(false);
}

// Columns named x[1], [br], "lead, trail" and a.b: the row writer delimits
// every name for its back end.
TEST_P(EditGridProperty, HostileColumnNames_Keyed)
{
    useHostileNames();
    editEveryCell(true);
}

TEST_P(EditGridProperty, HostileColumnNames_Keyless)
{
    useHostileNames();
    editEveryCell(false);
}

INSTANTIATE_TEST_SUITE_P(Servers, EditGridProperty, ::testing::Values(Server::Sqlite, Server::Postgres), serverName);

} // namespace

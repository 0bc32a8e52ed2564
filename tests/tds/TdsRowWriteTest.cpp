// The row write's promise on SQL Server, type by type: in a table without a
// key, two rows that differ only in one column, however finely, are told
// apart, so an edit of one lands on it and never on the other; a value
// typed into a keyed table's column is stored with every digit typed and
// the row is found again for the next edit.
#include "TdsFixture.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"

#include <random>

using namespace nv;

namespace {

class TdsRowWrite : public test::TdsSuite {};

struct Case {
    const char *type;
    const char *first, *second; // T-SQL literals of two values that differ only finely
    bool seventhDigit = false;  // they differ in the seventh digit of the seconds
};

// The literal of the same column read back as text, exactly as stored.
QString stored(const QString &table, const QString &where)
{
    return test::TdsDatabase::scalar(
        QStringLiteral("select convert(nvarchar(60), v, 121) from %1 where %2").arg(table, where));
}

// Every pair of close values in a keyless table: the edit of each row goes
// to that row only, and the journal-less write reports no conflict.
TEST_F(TdsRowWrite, RowsThatDifferOnlyFinelyAreToldApart)
{
    std::vector<Case> cases = {
        {"datetime2(7)", "'2024-03-01 10:00:00.1234567'", "'2024-03-01 10:00:00.1230000'"},
        {"datetime2(7)", "'2024-03-01 10:00:00.0000001'", "'2024-03-01 10:00:00'", true},
        {"datetime2(7)", "'2024-03-01 10:00:00.000001'", "'2024-03-01 10:00:00'"},
        {"datetime2(6)", "'2024-03-01 10:00:00.123456'", "'2024-03-01 10:00:00.123'"},
        {"datetime2(3)", "'2024-03-01 10:00:00.124'", "'2024-03-01 10:00:00.123'"},
        {"datetime2", "'9999-12-31 23:59:59.9999999'", "'9999-12-31 23:59:59.999'"},
        {"time(7)", "'10:30:15.1234567'", "'10:30:15.123'"},
        {"time(7)", "'10:30:15.0000001'", "'10:30:15'", true},
        {"time(7)", "'10:30:15.000001'", "'10:30:15'"},
        {"time(3)", "'23:59:59.999'", "'23:59:59.998'"},
        {"datetimeoffset(7)", "'2024-03-01 10:00:00.1234567 +08:00'", "'2024-03-01 10:00:00.123 +08:00'"},
        {"datetimeoffset", "'2024-03-01 10:00:00 +08:00'", "'2024-03-01 10:00:00 +00:00'"},
        {"datetime", "'2024-03-01 10:00:00.003'", "'2024-03-01 10:00:00.000'"},
        {"datetime", "'2024-03-01 10:00:00.997'", "'2024-03-01 10:00:00.993'"},
        {"smalldatetime", "'2024-03-01 10:01'", "'2024-03-01 10:00'"},
        {"date", "'2024-03-02'", "'2024-03-01'"},
        {"float", "0.30000000000000004", "0.3"},
        {"real", "0.1", "0.10000001"},
        {"decimal(38,10)", "1234567890123456789012345678.0000000001", "1234567890123456789012345678"},
        {"money", "0.0001", "0"},
        {"bigint", "9007199254740993", "9007199254740992"},
        {"nvarchar(20)", "N'中文a'", "N'中文b'"},
        {"varbinary(8)", "0x0102", "0x0103"},
        {"uniqueidentifier", "'6F9619FF-8B86-D011-B42D-00C04FC964FF'", "'6F9619FF-8B86-D011-B42D-00C04FC964FE'"},
    };
    // Random sub-second fractions of datetime2(7) and time(7), fixed seed.
    std::mt19937 random(20240301);
    std::uniform_int_distribution<int> fraction(1, 9999999);
    static std::vector<std::string> texts;
    for (int k = 0; k < 6; ++k) {
        // The peer keeps microseconds only (see README).
        const int step = onPeer() ? 10 : 1;
        const int f = fraction(random) / step * step + step;
        const int g = f - step * (1 + int(random() % 5));
        texts.push_back(QStringLiteral("'2024-03-01 10:00:00.%1'").arg(f, 7, 10, QChar(u'0')).toStdString());
        texts.push_back(
            QStringLiteral("'2024-03-01 10:00:00.%1'").arg(std::max(g, 0), 7, 10, QChar(u'0')).toStdString());
        texts.push_back(QStringLiteral("'10:00:00.%1'").arg(f, 7, 10, QChar(u'0')).toStdString());
        texts.push_back(QStringLiteral("'10:00:00.%1'").arg(std::max(g, 0), 7, 10, QChar(u'0')).toStdString());
    }
    for (size_t k = 0; k + 3 < texts.size(); k += 4) {
        cases.push_back({"datetime2(7)", texts[k].c_str(), texts[k + 1].c_str()});
        cases.push_back({"time(7)", texts[k + 2].c_str(), texts[k + 3].c_str()});
    }
    int n = 0;
    for (const Case &c : cases) {
        const QString table = QStringLiteral("rw_%1").arg(++n);
        const QString first = QString::fromUtf8(c.first), second = QString::fromUtf8(c.second);
        SCOPED_TRACE(QStringLiteral("%1: %2 / %3").arg(QLatin1String(c.type), first, second).toStdString());
        if (c.seventhDigit && onPeer())
            continue;
        exec({QStringLiteral("create table %1 (v %2, c nvarchar(10))").arg(table, QLatin1String(c.type)),
              QStringLiteral("insert into %1 values (%2, N'a')").arg(table, first),
              QStringLiteral("insert into %1 values (%2, N'b')").arg(table, second)});
        const QString isFirst = "v = " + first, isSecond = "v = " + second;
        ASSERT_EQ(scalar("select count(*) from " + table + " where " + isFirst), "1") << "the server holds them alike";
        ASSERT_EQ(scalar("select count(*) from " + table + " where " + isSecond), "1") << "the server holds them alike";

        ResultSet rs;
        rs.open("select * from " + table + " order by c", &conn(), ResultMode::Editable);
        ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
        ASSERT_EQ(rs.recordCount(), 2);
        // Each row in turn, twice (the second edit finds the row by what the first wrote).
        for (const auto &[row, typed] : {std::pair{0, "p"}, {1, "q"}, {0, "r"}, {1, "s"}}) {
            rs.move(row);
            rs.setValue(1, QString::fromLatin1(typed));
            try {
                rs.update();
            } catch (const DbError &e) {
                ADD_FAILURE() << "row " << row << ": " << e.description().toStdString();
                rs.cancelUpdate();
            }
        }
        EXPECT_EQ(scalar("select c from " + table + " where " + isFirst), QStringLiteral("r"));
        EXPECT_EQ(scalar("select c from " + table + " where " + isSecond), QStringLiteral("s"));
    }
}

// A value typed into a keyed table's column keeps every digit of its
// fraction, and the row is found by it for the next edit.
TEST_F(TdsRowWrite, TypedTimesKeepTheirWholeFraction)
{
    const struct {
        const char *type, *typed;
        bool seventhDigit = false;
    } cases[] = {
        {"datetime2(7)", "2024-03-01 10:00:00.1234567", true},
        {"datetime2(7)", "2024-03-01 10:00:00.123456"},
        {"datetime2(6)", "2024-03-01 10:00:00.000001"},
        {"time(7)", "10:30:15.1234567", true},
        {"time(7)", "23:59:59.9999999", true},
        {"time(7)", "23:59:59.999999"},
        {"datetimeoffset(7)", "2024-03-01 10:00:00.1234567 +08:00", true},
        {"datetimeoffset(7)", "2024-03-01 10:00:00.123456 +08:00"},
        {"datetime", "2024-03-01 10:00:00.997"},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString table = QStringLiteral("typed_%1").arg(++n);
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.type), QLatin1String(c.typed)).toStdString());
        if (c.seventhDigit && onPeer())
            continue;
        exec({QStringLiteral("create table %1 (id int primary key, v %2, c nvarchar(10))")
                  .arg(table, QLatin1String(c.type)),
              QStringLiteral("insert into %1 (id, c) values (1, N'a')").arg(table),
              QStringLiteral("insert into %1 (id, c) values (2, N'b')").arg(table)});
        ResultSet rs;
        rs.open("select * from " + table + " order by id", &conn(), ResultMode::Editable);
        ASSERT_TRUE(rs.isUpdatable()) << rs.notUpdatableReason().toStdString();
        rs.moveFirst();
        rs.setValue(1, QString::fromLatin1(c.typed));
        ASSERT_NO_THROW(rs.update());
        // Stored with every digit typed (as the server itself reads the text).
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where id = 1 and v = cast(N'%2' as %3)")
                             .arg(table, QLatin1String(c.typed), QLatin1String(c.type))),
                  "1")
            << stored(table, "id = 1").toStdString();
        EXPECT_EQ(scalar("select count(*) from " + table + " where v is null"), "1");
        // The next edit of the row finds it by the value just written.
        rs.setValue(2, QStringLiteral("再改"));
        try {
            rs.update();
        } catch (const DbError &e) {
            ADD_FAILURE() << e.description().toStdString();
        }
        EXPECT_EQ(scalar("select c from " + table + " where id = 1"), QStringLiteral("再改"));
    }
}

} // namespace

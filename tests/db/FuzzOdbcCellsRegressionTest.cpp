// Inputs the ODBC cell fuzz harness found: lengths a driver may put into
// the length buffer that the reader took at their word.
#include "db/DbError.h"
#include "db/OdbcCells.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>

using namespace nv;
using namespace nv::odbc;

namespace {

// A bound cell whose length is negative but not SQL_NULL_DATA (a driver's
// SQL_DATA_AT_EXEC, say) was read as that many bytes, far past the buffer:
// it is read again whole, as a cut-off one is.
TEST(FuzzOdbcCellsRegression, NegativeLengthInTheBoundBufferIsReadAgain)
{
    for (const Column &c : {planColumn(SQL_WVARCHAR, 20, false), planColumn(SQL_VARCHAR, 20, true),
                            planColumn(SQL_VARBINARY, 8, false), planColumn(SQL_DECIMAL, 18, false)}) {
        for (SQLLEN ind : {SQLLEN(SQL_NO_TOTAL), SQLLEN(SQL_DATA_AT_EXEC), SQLLEN(-3), SQLLEN(-100)})
            EXPECT_TRUE(truncated(c, ind)) << c.cType << " " << ind;
        EXPECT_FALSE(truncated(c, 0));
        EXPECT_FALSE(truncated(c, SQL_NULL_DATA));
    }
    // formatCell takes no negative length as a size.
    const Column bytes = planColumn(SQL_VARBINARY, 8, false);
    std::string out = "stale";
    formatCell(bytes, "abcdefgh", -3, out);
    EXPECT_EQ(out, "");
}

/// A driver giving one piece after another as listed: bytes written, the
/// length it reports, and the return code.
struct Piece {
    std::string bytes;
    SQLLEN ind;
    SQLRETURN rc;
};

bool readPieces(const Column &c, std::deque<Piece> pieces, std::string &out, size_t bufferSize)
{
    std::vector<char> scratch(bufferSize);
    return readInPieces(
        c,
        [&](char *buf, SQLLEN cap, SQLLEN *ind) -> SQLRETURN {
            if (pieces.empty())
                return SQL_NO_DATA;
            const Piece p = pieces.front();
            pieces.pop_front();
            std::memcpy(buf, p.bytes.data(), std::min(p.bytes.size(), size_t(cap)));
            *ind = p.ind;
            return p.rc;
        },
        out, scratch);
}

// A complete piece whose length says more than the buffer holds was read
// past the buffer's end; a complete piece of no given length was read as
// minus four bytes (everything after it). Both now stay in the buffer: the
// text up to its terminator, bytes refused.
TEST(FuzzOdbcCellsRegression, PieceLengthsStayWithinTheBuffer)
{
    const std::string wideAbc("a\0b\0c\0\0\0", 8);
    const struct {
        const char *what;
        Column column;
        std::deque<Piece> pieces;
        const char *want;
    } cases[] = {
        {"narrow, length beyond the buffer",
         planColumn(SQL_DECIMAL, 38, false),
         {{std::string("abcdefg\0", 8), 1000, SQL_SUCCESS}},
         "abcdefg"},
        {"binary, length beyond the buffer",
         planColumn(SQL_LONGVARBINARY, 0, false),
         {{"01234567", 1 << 30, SQL_SUCCESS}},
         "01234567"},
        {"wide, no length, complete",
         planColumn(SQL_WLONGVARCHAR, 0, false),
         {{wideAbc, SQL_NO_TOTAL, SQL_SUCCESS}},
         "abc"},
        {"narrow, odd negative length",
         planColumn(SQL_DECIMAL, 38, false),
         {{std::string("xy\0", 3), -3, SQL_SUCCESS}},
         "xy"},
        {"wide, odd byte count", planColumn(SQL_WLONGVARCHAR, 0, false), {{wideAbc, 5, SQL_SUCCESS}}, "ab"},
        {"wide, pieces of no total",
         planColumn(SQL_WLONGVARCHAR, 0, false),
         {{std::string("a\0b\0c\0\0\0", 8), SQL_NO_TOTAL, SQL_SUCCESS_WITH_INFO},
          {std::string("d\0\0\0", 4), 2, SQL_SUCCESS}},
         "abcd"},
    };
    for (const auto &c : cases) {
        std::string out = "stale";
        EXPECT_TRUE(readPieces(c.column, c.pieces, out, 8)) << c.what;
        EXPECT_EQ(out, c.want) << c.what;
    }
    std::string out;
    EXPECT_THROW(readPieces(planColumn(SQL_LONGVARBINARY, 0, false), {{"0123", SQL_NO_TOTAL, SQL_SUCCESS}}, out, 8),
                 DbError);
    EXPECT_FALSE(readPieces(planColumn(SQL_LONGVARBINARY, 0, false), {{"", SQL_NULL_DATA, SQL_SUCCESS}}, out, 8));
}

} // namespace

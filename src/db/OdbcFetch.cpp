#include "db/OdbcFetch.h"

#include "db/Connection.h"
#include "db/DbJob.h"
#include "db/DbTypes.h"
#include "db/FetchAhead.h"
#include "db/LoadProgress.h"
#include "db/OdbcBlocks.h"
#include "db/OdbcCells.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Rows are fetched a block at a time into buffers bound per column (a
// thousand rows per call instead of one call per cell), and each cell's
// text goes straight into the CellStore; the next block is fetched while
// the last one is stored (OdbcBlocks.h). Columns without a useful size
// (text, memo, image) are read cell by cell; a bound cell that comes back cut
// off is read again whole.

namespace nv {

using namespace odbc;

namespace {

SQLUSMALLINT getDataExtensions(SQLHDBC dbc)
{
    SQLUINTEGER v = 0;
    if (!SQL_SUCCEEDED(api().SQLGetInfo(dbc, SQL_GETDATA_EXTENSIONS, &v, sizeof v, nullptr)))
        return 0;
    return SQLUSMALLINT(v);
}

class RowReader {
public:
    RowReader(SQLHDBC dbc, SQLHSTMT st, LoadedResult &r, ProgressTicker &ticker, bool blocks, bool utf8Text)
        : m_dbc(dbc), m_st(st), m_r(r), m_ticker(ticker), m_blocks(blocks), m_utf8Text(utf8Text)
    {
    }

    /// Reads every row of the current result; false when the read was stopped.
    /// The caller's progress is told of the rows of an announced result
    /// (the first) as they come; later ones only tick it.
    bool read(SQLSMALLINT n, bool announce = true)
    {
        m_cols.clear();
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(n); ++c) {
            SQLWCHAR name[256];
            SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
            SQLULEN size = 0;
            if (!SQL_SUCCEEDED(api().SQLDescribeColW(m_st, c, name, SQLSMALLINT(std::size(name)), &nameLen, &type,
                                                     &size, &digits, &nullable)))
                throw diagError(m_st);
            FieldInfo f;
            f.name = fromWide(name, std::clamp<qsizetype>(nameLen, 0, qsizetype(std::size(name)) - 1));
            f.type = typeCodeFromOdbc(type);
            m_r.fields.push_back(f);
            m_cols.push_back(planColumn(type, size, utf8Bytes() && isPgText(c), m_utf8Text));
        }
        m_r.cells = std::make_shared<CellStore>(n);
        if (announce)
            m_ticker.begin(m_r.fields, m_r.cells);
        else
            m_ticker.restart();
        bool allBounded = true;
        for (const Column &c : m_cols)
            allBounded = allBounded && c.bounded;
        const SQLUSMALLINT ext = getDataExtensions(m_dbc);
        if (allBounded && (ext & SQL_GD_BLOCK) && m_blocks)
            return readBound(blockRows());
        if (allBounded && (ext & SQL_GD_BOUND))
            return readBound(1);
        return readUnbound();
    }

private:
    // The server's messages that came with the rows (a PRINT after the
    // select) would be gone with the next call on the statement.
    void keepMessages(SQLRETURN rc)
    {
        if (rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA)
            m_r.messages += infoMessages(m_st);
    }

    // psqlODBC's Unicode driver sets the session's client encoding to UTF-8,
    // and gives the bytes of text columns unchanged as binary data.
    bool utf8Bytes()
    {
        if (m_utf8Bytes < 0)
            m_utf8Bytes = infoText(m_dbc, SQL_DRIVER_NAME).startsWith(QLatin1String("psqlodbcw"), Qt::CaseInsensitive);
        return m_utf8Bytes > 0;
    }

    // The server's own type of a column is one of its character types (a
    // boolean, for one, is reported as character data but is not).
    bool isPgText(SQLUSMALLINT col)
    {
#ifdef _WIN32
        // The wide form: the narrow one of Wine's odbc32 gives UTF-16 text.
        SQLWCHAR wide[64] = {0};
        SQLSMALLINT bytes = 0;
        if (!SQL_SUCCEEDED(
                SQLColAttributeW(m_st, col, SQL_DESC_TYPE_NAME, wide, SQLSMALLINT(sizeof wide), &bytes, nullptr)))
            return false;
        const QString type = fromWide(wide, std::clamp<qsizetype>(bytes / qsizetype(sizeof(SQLWCHAR)), 0, 63));
        for (const char *t : {"varchar", "bpchar", "char", "text", "name"})
            if (type.compare(QLatin1String(t), Qt::CaseInsensitive) == 0)
                return true;
        return false;
#else
        char name[64] = {0};
        SQLSMALLINT len = 0;
        if (!SQL_SUCCEEDED(
                api().SQLColAttribute(m_st, col, SQL_DESC_TYPE_NAME, name, SQLSMALLINT(sizeof name), &len, nullptr)))
            return false;
        for (const char *t : {"varchar", "bpchar", "char", "text", "name"})
            if (qstricmp(name, t) == 0)
                return true;
        return false;
#endif
    }

    SQLULEN blockRows() const
    {
        SQLLEN rowBytes = 0;
        for (const Column &c : m_cols)
            rowBytes += c.width + SQLLEN(sizeof(SQLLEN));
        return std::clamp<SQLULEN>(SQLULEN((4 << 20) / std::max<SQLLEN>(rowBytes, 1)), 1, BlockRows);
    }

    void setAttr(SQLINTEGER attr, SQLPOINTER value)
    {
        if (!SQL_SUCCEEDED(api().SQLSetStmtAttr(m_st, attr, value, 0)))
            throw diagError(m_st);
    }

    // A row at a time into the bound buffers.
    bool readBound(SQLULEN rows)
    {
        if (rows > 1)
            return readBlocks(rows);
        SQLULEN fetched = 0;
        setAttr(SQL_ATTR_ROWS_FETCHED_PTR, &fetched);
        for (size_t c = 0; c < m_cols.size(); ++c) {
            Column &col = m_cols[c];
            col.buf.resize(size_t(col.width));
            col.ind.resize(1);
            if (!SQL_SUCCEEDED(
                    api().SQLBindCol(m_st, SQLUSMALLINT(c + 1), col.cType, col.buf.data(), col.width, col.ind.data())))
                throw diagError(m_st);
        }
        CellStore &cells = *m_r.cells;
        std::string text;
        std::vector<char> scratch;
        bool complete = true;
        for (;;) {
            const SQLRETURN rc = api().SQLFetch(m_st);
            keepMessages(rc);
            if (rc == SQL_NO_DATA)
                break;
            if (!SQL_SUCCEEDED(rc))
                throw diagError(m_st);
            if (fetched == 0)
                continue;
            if (!m_ticker.row(cells.rowCount())) {
                complete = false;
                break;
            }
            for (size_t c = 0; c < m_cols.size(); ++c) {
                const Column &col = m_cols[c];
                const SQLLEN ind = col.ind[0];
                if (ind == SQL_NULL_DATA) {
                    cells.appendNull();
                } else if (!truncated(col, ind)) {
                    appendBoundCell(cells, col, col.buf.data(), ind, text);
                } else if (getCell(m_st, SQLUSMALLINT(c + 1), col, text, scratch)) {
                    // Cut off in the buffer: the whole value, from the row.
                    cells.appendCell(QByteArrayView(text.data(), qsizetype(text.size())));
                } else {
                    cells.appendNull();
                }
            }
        }
        api().SQLFreeStmt(m_st, SQL_UNBIND);
        api().SQLSetStmtAttr(m_st, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
        return complete;
    }

    // Blocks of rows into two sets of bound buffers, the statement left as
    // it was found on every way out.
    bool readBlocks(SQLULEN rows)
    {
        struct Unbind {
            SQLHSTMT st;
            ~Unbind()
            {
                api().SQLFreeStmt(st, SQL_UNBIND);
                api().SQLSetStmtAttr(st, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
                api().SQLSetStmtAttr(st, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
                api().SQLSetStmtAttr(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(1)), 0);
            }
        } unbind{m_st};
        m_target.st = m_st;
        m_target.cols = &m_cols;
        m_target.status.assign(rows, SQL_ROW_SUCCESS);
        m_target.bound = nullptr;
        m_sets.resize(2);
        for (BoundBlock &b : m_sets)
            b.allocate(m_cols, rows);
        // The first fetch asks for a screenful, the later ones for whole blocks.
        const SQLULEN asked = std::min<SQLULEN>(rows, FirstFetchRows);
        setAttr(SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_BIND_BY_COLUMN)));
        setAttr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(asked));
        setAttr(SQL_ATTR_ROW_STATUS_PTR, m_target.status.data());
        setAttr(SQL_ATTR_ROWS_FETCHED_PTR, &m_target.fetched);
        CellStore &cells = *m_r.cells;
        BoundBlock &first = m_sets[0];
        fetchBlock(m_target, first);
        if (!storeBlock(first, m_cols, cells, m_ticker, m_r.messages))
            return false;
        if (first.end)
            return true;
        if (asked < rows)
            setAttr(SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows));
        if (first.rows < asked) {
            // Fewer rows than asked for: the end is near, not worth a thread.
            for (;;) {
                fetchBlock(m_target, first);
                if (!storeBlock(first, m_cols, cells, m_ticker, m_r.messages))
                    return false;
                if (first.end)
                    return true;
            }
        }
        // From the second block on, the statement fetches the next block on
        // a thread of its own while the last one is stored here (the ticker
        // and the store stay on this thread). Only that thread uses the
        // statement until it has ended.
        FetchAhead ahead(int(m_sets.size()), [this](int slot) {
            BoundBlock &b = m_sets[slot];
            b.claim();
            fetchBlock(m_target, b);
            return !b.end && !b.error;
        });
        for (;;) {
            const BoundBlock &b = m_sets[ahead.next()];
            if (!storeBlock(b, m_cols, cells, m_ticker, m_r.messages))
                return false;
            if (b.end)
                return true;
            ahead.release();
        }
    }

    bool readUnbound()
    {
        CellStore &cells = *m_r.cells;
        std::string text;
        std::vector<char> scratch;
        for (;;) {
            const SQLRETURN rc = api().SQLFetch(m_st);
            keepMessages(rc);
            if (rc == SQL_NO_DATA)
                return true;
            if (!SQL_SUCCEEDED(rc))
                throw diagError(m_st);
            if (!m_ticker.row(cells.rowCount()))
                return false;
            for (size_t c = 0; c < m_cols.size(); ++c) {
                if (getCell(m_st, SQLUSMALLINT(c + 1), m_cols[c], text, scratch))
                    cells.appendCell(QByteArrayView(text.data(), qsizetype(text.size())));
                else
                    cells.appendNull();
            }
        }
    }

    SQLHDBC m_dbc;
    SQLHSTMT m_st;
    LoadedResult &m_r;
    ProgressTicker &m_ticker;
    std::vector<Column> m_cols;
    FetchTarget m_target;
    std::vector<BoundBlock> m_sets;
    int m_utf8Bytes = -1;
    bool m_blocks;
    bool m_utf8Text;
};

} // namespace

LoadedResult runOdbc(void *dbc, const QString &sql, LoadProgress *progress, bool blocks, bool utf8Text, bool keepAll)
{
    if (!api().ok)
        throw DbError(QStringLiteral("The ODBC driver manager is not available."));
    LoadedResult r;
    ProgressTicker ticker(progress);
    if (!ticker.start()) {
        r.partial = true;
        return r;
    }
    Statement st;
    if (!st.allocate(dbc))
        throw DbError(QStringLiteral("Unable to allocate statement."));
    // Forward-only and read-only: FreeTDS would otherwise use slow server cursors.
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CURSOR_FORWARD_ONLY)), 0);
    api().SQLSetStmtAttr(st.h, SQL_ATTR_CONCURRENCY, reinterpret_cast<SQLPOINTER>(SQLULEN(SQL_CONCUR_READ_ONLY)), 0);
    std::u16string text = sql.toStdU16String();
    SQLRETURN rc;
    {
        Executing executing(st);
        rc = api().SQLExecDirectW(st.h, reinterpret_cast<SQLWCHAR *>(text.data()), SQLINTEGER(text.size()));
    }
    // Every result of the text is gone through, as SQL Server goes on with a
    // batch after most errors: the statements after a failing one run too,
    // and what they changed is told with the error.
    std::optional<DbError> failure;
    ScriptError::Ran before, after;
    bool anyChange = false;
    RowReader reader(dbc, st.h, r, ticker, blocks, utf8Text);
    for (int errors = 0; rc != SQL_NO_DATA;) {
        if (rc == SQL_ERROR && DbJob::currentCancelled()) {
            // Cancelled before its rows came: nothing of the text after it runs.
            r.partial = true;
            break;
        }
        if (rc == SQL_ERROR) {
            const DbError e = linkAware(dbc, diagError(st.h));
            if (!failure)
                failure = e;
            if (++errors > 1000 || Connection::isConnectionLost(e))
                break;
        } else {
            if (rc == SQL_SUCCESS_WITH_INFO)
                r.messages += infoMessages(st.h);
            SQLSMALLINT cols = 0;
            if (!SQL_SUCCEEDED(api().SQLNumResultCols(st.h, &cols)))
                throw diagError(st.h);
            ScriptError::Ran &ran = failure ? after : before;
            if (cols > 0 && !r.hasRows && !failure) {
                r.hasRows = true;
                bool complete = false;
                try {
                    complete = reader.read(cols);
                } catch (const DbError &thrown) {
                    const DbError e = linkAware(dbc, thrown);
                    // Cancelled while the rows came (the driver's cancel, or
                    // the link cut when the server did not answer it): those
                    // read stay, as when the read is stopped between rows.
                    if (DbJob::currentCancelled()) {
                        r.partial = true;
                        break;
                    }
                    // The link to the server broke while the rows came: those read stay, said to be partial.
                    if (!Connection::isConnectionLost(e) || !r.cells || r.cells->rowCount() == 0) {
                        if (e.sqlState() == thrown.sqlState())
                            throw;
                        throw e;
                    }
                    r.partial = true;
                    r.lostConnection = e;
                    break;
                }
                ++ran.statements;
                if (!complete) {
                    // Stopped: the rest of the text's results are dropped with the statement.
                    api().SQLCancel(st.h);
                    r.partial = true;
                    break;
                }
            } else if (cols > 0 && keepAll && !failure) {
                // A later result of the user's script: kept in a store of its own.
                ++r.moreResults;
                ++ran.statements;
                LoadedResult more;
                RowReader extra(dbc, st.h, more, ticker, blocks, utf8Text);
                bool complete = false;
                try {
                    complete = extra.read(cols, false);
                } catch (const DbError &thrown) {
                    const DbError e = linkAware(dbc, thrown);
                    if (!DbJob::currentCancelled() && !Connection::isConnectionLost(e)) {
                        if (e.sqlState() == thrown.sqlState())
                            throw;
                        throw e;
                    }
                    r.partial = true;
                    if (!DbJob::currentCancelled())
                        r.lostConnection = e;
                }
                r.messages += more.messages;
                if (more.cells)
                    r.more.push_back({std::move(more.fields), std::move(more.cells)});
                if (r.partial)
                    break;
                if (!complete) {
                    api().SQLCancel(st.h);
                    r.partial = true;
                    break;
                }
            } else if (cols > 0) {
                if (!failure)
                    ++r.moreResults;
                ++ran.statements;
            } else {
                SQLLEN n = -1;
                if (SQL_SUCCEEDED(api().SQLRowCount(st.h, &n)) && n >= 0) {
                    ran.changed += n;
                    ++ran.statements;
                    anyChange = anyChange || !failure;
                }
            }
        }
        rc = api().SQLMoreResults(st.h);
        if (rc == SQL_ERROR && firstState(st.h) == u"IM001") // the driver has no further results to give
            break;
    }
    if (failure)
        throwScriptFailure(*failure, before, after);
    r.statementsRun = before.statements;
    r.changed = before.changed;
    if (!r.hasRows)
        r.rowsAffected = anyChange ? int(before.changed) : -1;
    return r;
}

} // namespace nv

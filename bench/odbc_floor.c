/* The floor of an ODBC read: the same SELECT through the same driver and
 * connection string (so the same packet size), every column bound in blocks
 * in the form the driver hands over at least cost (numbers and dates
 * binary, text as SQL_C_CHAR), and nothing done with the rows but SQLFetch.
 *
 *   norvane_odbc_floor CONNECTION SQL SCREEN_ROWS [cancel] [--warm WARM_SQL]
 *
 * With --warm, WARM_SQL runs on the connection first, untimed, as the
 * program's session has run statements before its load (a Babelfish session
 * takes tens of milliseconds over the first statement with a condition).
 *
 * Prints "load_s first_screen_ms rows": from SQLExecDirect to the last
 * block, and to the first SCREEN_ROWS rows (its first fetch asks for as
 * many). With "cancel": "cancel_ms close_ms rows": from a stop asked by
 * another thread (a flag, 100 ms after the first screen) to the fetch loop
 * left with the rows so far (after the block being fetched), and from there
 * to the statement cancelled and closed (SQLCancel, SQLFreeStmt: the driver
 * drains what the server has sent; called on the fetching thread, since a
 * SQLCancel from another thread holds that thread's SQLFetch until then). */
#include <pthread.h>
#include <sql.h>
#include <sqlext.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static void fail(SQLSMALLINT type, SQLHANDLE h, const char *what)
{
    SQLCHAR state[6] = {0}, msg[512] = {0};
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    SQLGetDiagRec(type, h, 1, state, &native, msg, sizeof msg, &len);
    fprintf(stderr, "odbc_floor: %s: %s %s\n", what, state, msg);
    exit(1);
}

static SQLHSTMT g_st;
static volatile int g_screen, g_stop;
static double g_cancelAt;

static void *canceller(void *arg)
{
    (void)arg;
    while (!g_screen)
        usleep(100);
    usleep(100 * 1000);
    g_cancelAt = now();
    g_stop = 1;
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const SQLULEN screen = (SQLULEN)atoi(argv[3]);
    int cancel = 0;
    const char *warm = NULL;
    for (int i = 4; i < argc; ++i) {
        if (strcmp(argv[i], "cancel") == 0)
            cancel = 1;
        else if (strcmp(argv[i], "--warm") == 0 && i + 1 < argc)
            warm = argv[++i];
    }
    SQLHENV env;
    SQLHDBC dbc;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, (SQLPOINTER)SQL_OV_ODBC3, 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    if (!SQL_SUCCEEDED(SQLDriverConnect(dbc, NULL, (SQLCHAR *)argv[1], SQL_NTS, NULL, 0, NULL, SQL_DRIVER_NOPROMPT)))
        fail(SQL_HANDLE_DBC, dbc, "connect");
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &g_st);
    if (warm) {
        if (!SQL_SUCCEEDED(SQLExecDirect(g_st, (SQLCHAR *)warm, SQL_NTS)))
            fail(SQL_HANDLE_STMT, g_st, "warm");
        while (SQL_SUCCEEDED(SQLFetch(g_st)))
            ;
        SQLFreeStmt(g_st, SQL_CLOSE);
    }
    SQLSetStmtAttr(g_st, SQL_ATTR_CURSOR_TYPE, (SQLPOINTER)SQL_CURSOR_FORWARD_ONLY, 0);
    SQLSetStmtAttr(g_st, SQL_ATTR_CONCURRENCY, (SQLPOINTER)SQL_CONCUR_READ_ONLY, 0);
    pthread_t thread;
    if (cancel)
        pthread_create(&thread, NULL, canceller, NULL);
    const double t0 = now();
    if (!SQL_SUCCEEDED(SQLExecDirect(g_st, (SQLCHAR *)argv[2], SQL_NTS)))
        fail(SQL_HANDLE_STMT, g_st, "execute");
    SQLSMALLINT cols = 0;
    SQLNumResultCols(g_st, &cols);
    const SQLULEN block = 1024;
    char **buf = calloc((size_t)cols, sizeof *buf);
    SQLLEN **ind = calloc((size_t)cols, sizeof *ind);
    SQLULEN fetched = 0;
    SQLSetStmtAttr(g_st, SQL_ATTR_ROW_BIND_TYPE, (SQLPOINTER)SQL_BIND_BY_COLUMN, 0);
    SQLSetStmtAttr(g_st, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)screen, 0);
    SQLSetStmtAttr(g_st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    for (SQLUSMALLINT c = 1; c <= (SQLUSMALLINT)cols; ++c) {
        SQLCHAR name[128];
        SQLSMALLINT nameLen, type, digits, nullable;
        SQLULEN size = 0;
        SQLDescribeCol(g_st, c, name, sizeof name, &nameLen, &type, &size, &digits, &nullable);
        /* Each type as the driver hands it over at least cost: numbers and
         * dates in their binary forms, text (and decimals) as characters. */
        SQLSMALLINT ctype = SQL_C_CHAR;
        SQLLEN width = (SQLLEN)(size > 0 && size < 4000 ? size * 3 + 4 : 256);
        switch (type) {
        case SQL_INTEGER: case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIT:
            ctype = SQL_C_SBIGINT; width = sizeof(SQLBIGINT); break;
        case SQL_FLOAT: case SQL_DOUBLE:
            ctype = SQL_C_DOUBLE; width = sizeof(SQLDOUBLE); break;
        case SQL_REAL:
            ctype = SQL_C_FLOAT; width = sizeof(SQLREAL); break;
        case SQL_TYPE_DATE: case SQL_DATE:
            ctype = SQL_C_TYPE_DATE; width = sizeof(DATE_STRUCT); break;
        case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP:
            ctype = SQL_C_TYPE_TIMESTAMP; width = sizeof(TIMESTAMP_STRUCT); break;
        default:
            if (width < 48)
                width = 48; /* decimals */
            break;
        }
        buf[c - 1] = malloc((size_t)width * block);
        ind[c - 1] = malloc(sizeof(SQLLEN) * block);
        SQLBindCol(g_st, c, ctype, buf[c - 1], width, ind[c - 1]);
    }
    double firstMs = -1;
    long rows = 0;
    SQLRETURN rc = SQL_SUCCESS;
    while (!g_stop && SQL_SUCCEEDED(rc = SQLFetch(g_st))) {
        rows += (long)fetched;
        if (firstMs < 0) {
            firstMs = (now() - t0) * 1000;
            g_screen = 1;
            SQLSetStmtAttr(g_st, SQL_ATTR_ROW_ARRAY_SIZE, (SQLPOINTER)block, 0);
        }
    }
    const double end = now();
    if (cancel) {
        pthread_join(thread, NULL);
        SQLCancel(g_st);
        SQLFreeStmt(g_st, SQL_CLOSE);
        const double closed = now();
        printf("%.3f %.3f %ld\n", g_cancelAt > 0 ? (end - g_cancelAt) * 1000 : -1.0, (closed - end) * 1000, rows);
    } else {
        if (rc != SQL_NO_DATA)
            fail(SQL_HANDLE_STMT, g_st, "fetch");
        printf("%.6f %.3f %ld\n", end - t0, firstMs, rows);
    }
    return 0;
}

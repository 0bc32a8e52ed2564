/* The floor of a SQLite read: sqlite3_step over "select * from T" and each
 * column read by its storage class (integer, double, text or blob), nothing
 * kept.
 *
 *   norvane_sqlite_floor FILE SCREEN_ROWS [cancel]
 *
 * Prints "load_s first_screen_ms rows" (from sqlite3_prepare to the last
 * row, and to the first SCREEN_ROWS rows); with "cancel": "cancel_ms rows",
 * from a stop asked by another thread 100 ms after the first screen (a flag
 * looked at after each row, and sqlite3_interrupt) to the loop left. */
#include <pthread.h>
#include <sqlite3.h>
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

static sqlite3 *g_db;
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
    sqlite3_interrupt(g_db);
    return NULL;
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const long screen = atol(argv[2]);
    const int cancel = argc > 3 && strcmp(argv[3], "cancel") == 0;
    if (sqlite3_open_v2(argv[1], &g_db, SQLITE_OPEN_READONLY, NULL) != SQLITE_OK)
        return 1;
    pthread_t thread;
    if (cancel)
        pthread_create(&thread, NULL, canceller, NULL);
    const double t0 = now();
    sqlite3_stmt *st = NULL;
    if (sqlite3_prepare_v2(g_db, "select * from T", -1, &st, NULL) != SQLITE_OK)
        return 1;
    const int cols = sqlite3_column_count(st);
    long rows = 0;
    double firstMs = -1;
    size_t sink = 0;
    int rc;
    while (!g_stop && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: sink += (size_t)sqlite3_column_int64(st, c); break;
            case SQLITE_FLOAT: sink += (size_t)(sqlite3_column_double(st, c) > 0); break;
            case SQLITE_TEXT: sink += (size_t)(sqlite3_column_text(st, c) != NULL) + (size_t)sqlite3_column_bytes(st, c); break;
            case SQLITE_BLOB: sink += (size_t)(sqlite3_column_blob(st, c) != NULL) + (size_t)sqlite3_column_bytes(st, c); break;
            default: break;
            }
        }
        if (++rows == screen) {
            firstMs = (now() - t0) * 1000;
            g_screen = 1;
        }
    }
    const double end = now();
    sqlite3_finalize(st);
    if (cancel) {
        pthread_join(thread, NULL);
        printf("%.3f %ld\n", g_cancelAt > 0 ? (end - g_cancelAt) * 1000 : -1.0, rows);
    } else {
        if (rc != SQLITE_DONE)
            return 1;
        printf("%.6f %.3f %ld\n", end - t0, firstMs, rows + (long)(sink & 0));
    }
    sqlite3_close(g_db);
    return 0;
}

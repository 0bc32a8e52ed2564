// Soak: the table view on the demo installation cycles load, header sort,
// filter, an edit written back and a reload a few hundred times. No message
// may appear, every edit must reach the table, and the memory in use must
// level off after a warm-up.

#include "DemoData.h"
#include "db/Connection.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "support/DemoInstall.h"
#include "support/TestSeam.h"
#include "tableview/TableView.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
// (psapi.h needs windows.h first)
#include <psapi.h>
#else
#include <unistd.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define NV_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NV_SOAK_ASAN 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define NV_SOAK_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NV_SOAK_TSAN 1
#endif
#endif
#ifdef NV_SOAK_ASAN
// From the sanitizer's allocator interface (not every compiler ships its header).
extern "C" size_t __sanitizer_get_current_allocated_bytes(void);
extern "C" void __sanitizer_purge_allocator(void);
#endif

using namespace nv;

namespace {

constexpr int kWarmUp = 40;
const int kCycles = qEnvironmentVariableIntValue("NV_SOAK_CYCLES") > 0 ? qEnvironmentVariableIntValue("NV_SOAK_CYCLES")
                                                                       : 300;
constexpr qint64 kMiB = 1024 * 1024;

/// Resident memory of this process (/proc/self/statm; on Windows its
/// working set). Under the sanitizer its quarantine of freed blocks is
/// emptied first, as it would otherwise grow the figure by up to its size.
qint64 residentBytes()
{
#ifdef NV_SOAK_ASAN
    __sanitizer_purge_allocator();
#endif
#ifdef _WIN32
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return qint64(counters.WorkingSetSize);
#else
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
#endif
}

/// Heap bytes in use: the sanitizer's own count where it runs (freed blocks
/// it holds back in quarantine are not in use), else -1.
qint64 heapInUse()
{
#ifdef NV_SOAK_ASAN
    return qint64(__sanitizer_get_current_allocated_bytes());
#else
    return -1;
#endif
}

int columnOf(const FlexGrid &g, const QString &field)
{
    for (int c = 0; c < g.cols(); ++c)
        if (g.textMatrix(1, c) == field)
            return c;
    return -1;
}

} // namespace

TEST(Soak, LoadSortFilterEditReloadCycles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    demo::DemoOptions options;
    options.largeRows = 3000;
    options.smallRows = 40;
    demo::generateDemo(dir.path(), options);

    test::TestSeam seam;
    std::unique_ptr<Session> session = test::openDemoLogin(dir.path());

    auto scalar = [&](const QString &sql) {
        ResultSet rs;
        rs.open(sql, session->accountSet.get());
        return rs.recordCount() ? rs.textAt(0, 0) : QStringLiteral("<none>");
    };
    const qint64 all = scalar(QStringLiteral("select count(*) from GL_accvouch")).toLongLong();
    ASSERT_EQ(all, 3000);

    {
        TableView view(*session);
        ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
        view.setTableName(QStringLiteral("GL_accvouch"));
        FlexGrid &g = view.viewGrid();
        EditGrid &edit = view.editGrid();
        qint64 rssWarm = 0, heapWarm = 0;

        for (int i = 0; i < kCycles; ++i) {
            SCOPED_TRACE(i);
            // Load: the whole table, or one period of it.
            const int period = 1 + i % 12;
            view.setCondition(i % 3 == 0 ? QString() : QStringLiteral(" And (iperiod = %1)").arg(period));
            ASSERT_TRUE(view.loadTableData()) << seam.lastText().toStdString();
            const qint64 expected =
                i % 3 == 0 ? all
                           : scalar(QStringLiteral("select count(*) from GL_accvouch where iperiod = %1").arg(period))
                                 .toLongLong();
            ASSERT_EQ(g.rows() - 3, expected);
            const int digest = columnOf(g, QStringLiteral("cdigest"));
            const int id = columnOf(g, QStringLiteral("i_id"));
            ASSERT_GE(digest, 0);
            ASSERT_GE(id, 0);

            // Sort by a header double-click (the caption row, a column that moves).
            g.setMouseCell(i % 2, i % g.cols());
            view.viewGridDoubleClicked();

            // Edit: one record's digest, written back when edit mode is left.
            view.toggleEditMode();
            ASSERT_TRUE(view.isEditMode());
            auto rs = edit.dataSource();
            ASSERT_TRUE(rs && rs->isUpdatable()) << (rs ? rs->notUpdatableReason().toStdString() : "no result");
            const int row = int(i % edit.model()->rowCount());
            const QString key = edit.model()->index(row, id).data().toString();
            const QString text = QStringLiteral("巡检 %1").arg(i);
            ASSERT_TRUE(edit.model()->setData(edit.model()->index(row, digest), text));
            view.toggleEditMode();
            ASSERT_FALSE(view.isEditMode()) << seam.lastText().toStdString();
            ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
            ASSERT_EQ(scalar(QStringLiteral("select cdigest from GL_accvouch where i_id = %1").arg(key)), text);

            // Reload (刷新): the edit shows in the view grid.
            view.refresh();
            ASSERT_EQ(g.rows() - 3, expected);
            bool seen = false;
            for (int r = 3; r < g.rows() && !seen; ++r)
                seen = g.textMatrix(r, id) == key && g.textMatrix(r, digest) == text;
            ASSERT_TRUE(seen) << key.toStdString();
            ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();

            QCoreApplication::processEvents();
            if (qEnvironmentVariableIsSet("NV_SOAK_TRACE") && i % 50 == 0)
                std::cout << "  cycle " << i << ": resident " << residentBytes() / kMiB << " MiB, heap "
                          << heapInUse() / kMiB << " MiB\n";
            if (i == kWarmUp) {
                rssWarm = residentBytes();
                heapWarm = heapInUse();
            }
        }
        const qint64 rssEnd = residentBytes(), heapEnd = heapInUse();
        std::cout << "  resident after warm-up " << rssWarm / kMiB << " MiB, at the end " << rssEnd / kMiB << " MiB";
        if (heapEnd >= 0)
            std::cout << "; heap in use " << heapWarm / kMiB << " MiB -> " << heapEnd / kMiB << " MiB";
        std::cout << "\n";
        ASSERT_GT(rssWarm, 0);
#ifndef NV_SOAK_TSAN
        // (The thread sanitizer's own memory grows with the accesses it records: not measured there.)
        EXPECT_LT(rssEnd - rssWarm, 30 * kMiB);
#endif
        if (heapEnd >= 0) {
            EXPECT_LT(heapEnd - heapWarm, 10 * kMiB);
        }
    }
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
}

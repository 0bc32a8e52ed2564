// An account-set file (SQLite) removed, replaced or made read-only while it
// is open: reads go on from the file that was opened, every change is
// refused with a message and the edit is kept.

#include "DbTestSupport.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "grid/EditGrid.h"
#include "support/TestSeam.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace nv;

namespace {

class DbFileFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath("acc.sqlite");
        test::makeSqliteFile(file, {"create table T (id int primary key, name nvarchar(20))",
                                    "insert into T values (1, '北京')", "insert into T values (2, '上海')"});
        conn.open(test::embeddedString(dir.path(), "acc"));
        rs = std::make_shared<ResultSet>();
        rs->open("select * from T order by id", &conn, ResultMode::Editable);
        ASSERT_TRUE(rs->isUpdatable()) << rs->notUpdatableReason().toStdString();
    }
    void TearDown() override { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }

    // Declared first and so destroyed last: rs and conn let go of the file before the folder is
    // deleted.
    QTemporaryDir dir;
    QString file;
    Connection conn;
    std::shared_ptr<ResultSet> rs;
};

TEST_F(DbFileFault, RemovedFileRefusesChangesAndKeepsTheEdit)
{
    test::TestSeam seam;
    EditGrid grid;
    grid.setDataSource(rs);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EditGridModel &m = grid.gridModel();
    grid.setCurrentIndex(m.index(0, 1));
    ASSERT_TRUE(m.setData(m.index(0, 1), QStringLiteral("天津")));

#ifdef _WIN32
    // Windows does not let a file that is open be removed: the fault cannot happen there.
    EXPECT_FALSE(QFile::remove(file)) << "an open file was removed";
    EXPECT_TRUE(QFile::exists(file));
    GTEST_SKIP() << "Windows does not let an open file be removed";
#endif
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_TRUE(conn.isReadOnly());
    grid.setCurrentIndex(m.index(1, 1));
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("acc.sqlite"))) << seam.lastText().toStdString();
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("无法保存")));
    EXPECT_EQ(m.pendingRow(), 0);
    EXPECT_EQ(grid.currentIndex().row(), 0);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), QStringLiteral("天津"));

    // Reads go on from the open file; a new result cannot be changed, a statement is refused.
    ResultSet again;
    again.open("select count(*) from T", &conn, ResultMode::Editable);
    EXPECT_EQ(again.value(0).toInt(), 2);
    EXPECT_FALSE(again.isUpdatable());
    EXPECT_THROW(conn.execute("delete from T"), DbError);
    // A statement as the script window runs it is refused by the connection itself.
    try {
        again.open("update T set name = 'x'", &conn, ResultMode::Editable);
        ADD_FAILURE() << "the statement ran";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("无法保存"))) << e.description().toStdString();
    }
    again.open("select count(*) from T where name = 'x'", &conn);
    EXPECT_EQ(again.value(0).toInt(), 0);
    again.open("select count(*) from T", &conn);
    EXPECT_EQ(again.value(0).toInt(), 2);
    EXPECT_FALSE(QFile::exists(file)); // nothing made a new, empty file in its place
}

TEST_F(DbFileFault, ReadOnlyOrReplacedFileRefusesTheWrite)
{
    struct Case {
        const char *name;
        std::function<void()> apply;
        std::function<void()> undo;
    } cases[] = {
        {"read-only", [&] { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup); },
         [&] { QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner); }},
        {"replaced",
         [&] {
             QFile::copy(file, file + ".new");
             QFile::rename(file, file + ".old");
             QFile::rename(file + ".new", file);
         },
         [&] {
             QFile::remove(file);
             QFile::rename(file + ".old", file);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
#ifdef _WIN32
        // Windows does not let a file that is open be renamed: it cannot be replaced there.
        if (QLatin1String(c.name) == QLatin1String("replaced")) {
            EXPECT_FALSE(QFile::rename(file, file + ".old")) << "an open file was renamed";
            EXPECT_TRUE(QFile::exists(file));
            continue;
        }
#endif
        rs->move(1);
        rs->setValue(1, QStringLiteral("广州"));
        c.apply();
        try {
            rs->update();
            ADD_FAILURE() << "written";
        } catch (const DbError &e) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("无法保存"))) << e.description().toStdString();
        }
        EXPECT_TRUE(rs->hasPendingChanges());
        ResultSet script;
        EXPECT_THROW(script.open("delete from T", &conn, ResultMode::Editable), DbError);
        c.undo();
        EXPECT_FALSE(conn.isReadOnly());
        rs->update(); // the same file, writable again
        EXPECT_FALSE(rs->hasPendingChanges());
        ResultSet check;
        check.open("select name from T where id = 2", &conn);
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("广州"));
        check.open("select count(*) from T", &conn);
        EXPECT_EQ(check.value(0).toInt(), 2);
        script.open("update T set name = name where id = 1", &conn, ResultMode::Editable);
        EXPECT_EQ(script.rowsAffected(), 1);
        rs->move(1);
        rs->setValue(1, QStringLiteral("上海"));
        rs->update();
    }
}

} // namespace

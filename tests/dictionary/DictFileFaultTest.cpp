// The dictionary file disappears, is replaced or becomes read-only while the
// program runs with it open. SQLite keeps writing to the file it opened, so
// without a check a save would "succeed" into a file nobody opens again (or
// against the user's wish). The editors must refuse with a message, keep
// what the user typed, and leave every category row where it was.

#include "dictionary/DictFixture.h"

#include "db/ResultSet.h"
#include "dictionary/CategoryEditor.h"
#include "dictionary/TablePropertiesEditor.h"
#include "grid/FlexGrid.h"
#include "support/TestSeam.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <gtest/gtest.h>

namespace nv::test {
namespace {

struct Fault {
    const char *name;
    std::function<void(const QString &path)> apply;
    bool fileStaysReadable; // the rows can still be read from the path itself
    bool removesTheFile;    // the open file is taken away from its path
};

const Fault kFaults[] = {
    {"removed", [](const QString &p) { ASSERT_TRUE(QFile::remove(p)); }, false, true},
    {"replaced by a folder",
     [](const QString &p) {
         ASSERT_TRUE(QFile::remove(p));
         ASSERT_TRUE(QDir().mkdir(p));
     },
     false, true},
    {"replaced by a copy",
     [](const QString &p) {
         ASSERT_TRUE(QFile::copy(p, p + ".copy"));
         ASSERT_TRUE(QFile::remove(p));
         ASSERT_TRUE(QFile::rename(p + ".copy", p));
     },
     true, true},
    {"made read-only",
     [](const QString &p) {
         ASSERT_TRUE(
             QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
     },
     true, false},
};

// Windows does not let a file that is open be removed, renamed or replaced:
// there the fault cannot happen while the dictionary is open, and the test
// checks that the system refuses it.
#ifdef _WIN32
#define NV_SKIP_WHERE_AN_OPEN_FILE_STAYS(path)                                                                         \
    do {                                                                                                               \
        EXPECT_FALSE(QFile::remove(path)) << "an open file was removed";                                               \
        EXPECT_TRUE(QFile::exists(path));                                                                              \
        GTEST_SKIP() << "Windows does not let an open file be removed or replaced";                                    \
    } while (0)
#else
#define NV_SKIP_WHERE_AN_OPEN_FILE_STAYS(path) (void)0
#endif

/// The category rows as the program's own connection reads them.
QString categoriesSeenByTheProgram(Connection *conn)
{
    ResultSet rs;
    rs.open(QStringLiteral("select [ID] || ':' || [Type] from [数据表分类] order by [ID]"), conn);
    QStringList out;
    for (qint64 r = 0; r < rs.recordCount(); ++r)
        out << rs.textAt(r, 0);
    return out.join(u'|');
}

class DictFileFault : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        f = std::make_unique<DictFixture>();
        f->addCategory(1, QStringLiteral("凭证"));
        f->addCategory(2, QStringLiteral("科目"));
        f->addCategory(3, QStringLiteral("往来"));
        f->addTable(QStringLiteral("GL_accvouch"), QStringLiteral("凭证"), QString(), 1);
    }
    void TearDown() override
    {
        if (f) {
            const QString p = f->path();
            f.reset();
            QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QDir().rmdir(p);
        }
    }
    const Fault &fault() const { return kFaults[GetParam()]; }

    std::unique_ptr<DictFixture> f;
    TestSeam seam;
};

TEST_P(DictFileFault, CategoryEditorRefusesAndNoRowIsLost)
{
    CategoryEditor editor(f->connection());
    editor.show();
    QApplication::setActiveWindow(&editor);
    ASSERT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    ASSERT_FALSE(f->connection()->isReadOnly());

    if (fault().removesTheFile)
        NV_SKIP_WHERE_AN_OPEN_FILE_STAYS(f->path());
    fault().apply(f->path()); // while the editor is open
    editor.grid().setTextMatrix(1, 1, QStringLiteral("凭证类"));
    editor.grid().setTextMatrix(3, 1, QString()); // a row the save would drop
    editor.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();

    ASSERT_EQ(seam.messages.size(), 1u) << fault().name;
    std::cout << "  " << fault().name << ": " << seam.lastText().toStdString() << "\n";
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("无法保存"))) << seam.lastText().toStdString();
    EXPECT_FALSE(seam.lastText().contains(QStringLiteral("Data Source")));
    EXPECT_TRUE(editor.isVisible()); // the user's rows stay in the editor
    EXPECT_EQ(editor.grid().textMatrix(1, 1), QStringLiteral("凭证类"));
    EXPECT_EQ(categoriesSeenByTheProgram(f->connection()), QStringLiteral("1:凭证|2:科目|3:往来"));
    if (fault().fileStaysReadable) {
        EXPECT_EQ(f->column(QStringLiteral("select [ID] || ':' || [Type] from [数据表分类] order by [ID]")),
                  QStringLiteral("1:凭证|2:科目|3:往来"));
    }
}

TEST_P(DictFileFault, PropertiesEditorRefusesAndTheTableKeepsItsName)
{
    if (fault().removesTheFile)
        NV_SKIP_WHERE_AN_OPEN_FILE_STAYS(f->path());
    fault().apply(f->path());
    TablePropertiesEditor editor(f->connection(),
                                 {QStringLiteral("GL_accvouch"), QStringLiteral("凭证"), QStringLiteral("凭证")});
    bool visibleAfter = false;
    seam.onDialog = [&](QDialog &d) {
        d.findChild<QLineEdit *>(QStringLiteral("txtName"))->setText(QStringLiteral("凭证及明细账"));
        d.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
        visibleAfter = d.isVisible();
        return d.result();
    };
    ui::execModal(editor);
    ASSERT_EQ(seam.messages.size(), 1u) << fault().name;
    EXPECT_TRUE(seam.lastText().contains(QStringLiteral("无法保存"))) << seam.lastText().toStdString();
    EXPECT_TRUE(visibleAfter);
    ResultSet rs;
    rs.open(QStringLiteral("select [表中文名] from [数据库表文档] where [表名] = 'GL_accvouch'"), f->connection());
    EXPECT_EQ(rs.textAt(0, 0), QStringLiteral("凭证"));
}

INSTANTIATE_TEST_SUITE_P(Faults, DictFileFault, ::testing::Range(0, int(std::size(kFaults))),
                         [](const ::testing::TestParamInfo<int> &info) {
                             QString n = QString::fromLatin1(kFaults[info.param].name);
                             n.replace(u' ', u'_').replace(u'-', u'_');
                             return n.toStdString();
                         });

// Put back and opened again (the next login), the dictionary takes changes again.
TEST(DictFileBack, SavesAfterTheFileIsBackAndOpenedAgain)
{
    DictFixture f;
    f.addCategory(1, QStringLiteral("凭证"));
    TestSeam seam;
    ASSERT_TRUE(QFile::copy(f.path(), f.path() + ".bak"));
    NV_SKIP_WHERE_AN_OPEN_FILE_STAYS(f.path());
    ASSERT_TRUE(QFile::remove(f.path()));
    EXPECT_TRUE(f.connection()->isReadOnly());
    ASSERT_TRUE(QFile::rename(f.path() + ".bak", f.path()));
    EXPECT_TRUE(f.connection()->isReadOnly()); // another file now: not the one that is open
    f.open();
    EXPECT_FALSE(f.connection()->isReadOnly());
    CategoryEditor editor(f.connection());
    editor.show();
    editor.grid().setTextMatrix(1, 1, QStringLiteral("凭证类"));
    editor.findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
    EXPECT_TRUE(seam.messages.empty()) << seam.lastText().toStdString();
    EXPECT_EQ(categoriesSeenByTheProgram(f.connection()),
              QStringLiteral("1:凭证类")); // read from the file now at the path
}

} // namespace
} // namespace nv::test

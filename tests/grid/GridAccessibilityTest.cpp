// The three grids as assistive technology reads them through Qt's
// accessibility interface: role, row and column counts, cell texts as drawn,
// header texts, the current cell, and the events sent when they change.
#include "db/Connection.h"
#include "db/DbTestSupport.h"
#include "db/ResultSet.h"
#include "grid/CheckList.h"
#include "grid/EditGrid.h"
#include "grid/FlexGridView.h"
#include "support/TestSeam.h"

#include <QAccessible>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>
#include <gtest/gtest.h>
#include <vector>

using namespace nv;

namespace {

QString name(QAccessibleInterface *iface)
{
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

QStringList names(const QList<QAccessibleInterface *> &cells)
{
    QStringList out;
    for (QAccessibleInterface *c : cells)
        out << name(c);
    return out;
}

/// Records the accessibility events of its lifetime. Qt sends them only
/// while the platform's accessibility is active (a screen reader listens);
/// the log switches it on as a bridge would.
class EventLog {
public:
    struct Event {
        QAccessible::Event type;
        int child;
        int change; // model change type of a TableModelChanged event, else -1
        QObject *object;
    };

    EventLog()
    {
        log().clear();
        m_previous = QAccessible::installUpdateHandler(&record);
        platform()->setActive(true);
    }
    ~EventLog()
    {
        platform()->setActive(false);
        QAccessible::installUpdateHandler(m_previous);
    }

    static std::vector<Event> &log()
    {
        static std::vector<Event> events;
        return events;
    }
    void clear() { log().clear(); }
    /// Events of the given type sent for object.
    std::vector<Event> of(QObject *object, QAccessible::Event type) const
    {
        std::vector<Event> out;
        for (const Event &e : log())
            if (e.object == object && e.type == type)
                out.push_back(e);
        return out;
    }

private:
    static QPlatformAccessibility *platform() { return QGuiApplicationPrivate::platformIntegration()->accessibility(); }
    static void record(QAccessibleEvent *event)
    {
        int change = -1;
        if (event->type() == QAccessible::TableModelChanged)
            change = static_cast<QAccessibleTableModelChangeEvent *>(event)->modelChangeType();
        log().push_back({event->type(), event->child(), change, event->object()});
    }

    QAccessible::UpdateHandler m_previous;
};

/// A real result (a Null among the records) for the flex grid and the edit grid.
class GridAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        test::makeSqliteFile(dir.filePath("a11y.sqlite"),
                             {"create table T (id int primary key, name nvarchar(20), qty int)",
                              "insert into T values (1, '北京', 10)", "insert into T values (2, null, 9)",
                              "insert into T values (3, 'abc', 100)"});
        conn.open(test::embeddedString(dir.path(), "a11y"));
        rs = std::make_shared<ResultSet>();
        rs->open("select * from T order by id", &conn, ResultMode::Editable);
    }

    /// The view grid's layout: captions, field names, type names (hidden) as
    /// fixed rows over the bound records; column qty hidden.
    void bindViewGrid(FlexGridView &view)
    {
        FlexGrid &g = view.grid();
        g.setRedraw(false);
        g.setRows(4);
        g.setFixedRows(3);
        g.setDataSource(rs);
        const QStringList captions{QString::fromUtf8("编号"), QString::fromUtf8("名称"), QString::fromUtf8("数量")};
        const QStringList fields{"id", "name", "qty"};
        for (int c = 0; c < 3; ++c) {
            g.setTextMatrix(0, c, captions[c]);
            g.setTextMatrix(1, c, fields[c]);
            g.setTextMatrix(2, c, "int");
        }
        g.setRowHeight(2, 0);
        g.setColWidth(2, 0);
        g.setRedraw(true);
        view.resize(400, 200);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    /// Rows "r<i>" (and "v<i>" in a second column) added below the grid's first, empty record.
    static void showAddedRows(FlexGridView &view, int rows, int cols)
    {
        FlexGrid &g = view.grid();
        g.setRedraw(false);
        g.setCols(cols);
        for (int i = 0; i < rows; ++i)
            g.addItem(QStringLiteral("r%1\tv%1").arg(i));
        g.setRedraw(true);
        view.resize(300, 120);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    void showEditGrid(EditGrid &grid)
    {
        grid.setDataSource(rs);
        grid.resize(500, 300);
        grid.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    }

    QTemporaryDir dir;
    Connection conn;
    std::shared_ptr<ResultSet> rs;
    test::TestSeam seam;
};

} // namespace

TEST_F(GridAccess, FlexGridReadsAsATableOfItsRecords)
{
    FlexGridView view;
    view.setAccessibleName("records");
    bindViewGrid(view);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(name(table), "records");
    QAccessibleTableInterface *t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 3);    // records only
    EXPECT_EQ(t->columnCount(), 3); // the hidden column counts, as in a table view
    EXPECT_EQ(table->childCount(), 6 * 3);

    // Cell texts as the grid draws them: a Null is empty.
    EXPECT_EQ(name(t->cellAt(0, 1)), QString::fromUtf8("北京"));
    EXPECT_EQ(name(t->cellAt(1, 1)), "");
    EXPECT_EQ(name(t->cellAt(2, 0)), "3");
    EXPECT_EQ(t->cellAt(3, 0), nullptr);
    EXPECT_EQ(t->cellAt(0, 3), nullptr);
    QAccessibleInterface *cell = t->cellAt(1, 2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(name(cell), "9");
    EXPECT_TRUE(cell->state().invisible); // in the hidden column
    EXPECT_EQ(cell->parent(), table);
    EXPECT_EQ(table->indexOfChild(cell), 4 * 3 + 2);
    EXPECT_EQ(table->child(4 * 3 + 2), cell); // one interface per cell
    ASSERT_NE(cell->tableCellInterface(), nullptr);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 2);
    EXPECT_EQ(cell->tableCellInterface()->table(), table);

    // Header rows: the fixed rows' cells are column headers; the shown ones
    // head each record cell and describe the column.
    QAccessibleInterface *caption = table->child(1);
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(name(caption), QString::fromUtf8("名称"));
    EXPECT_EQ(caption->tableCellInterface(), nullptr);
    EXPECT_TRUE(table->child(2 * 3 + 1)->state().invisible); // the type row has height 0
    EXPECT_EQ(names(t->cellAt(0, 1)->tableCellInterface()->columnHeaderCells()),
              QStringList({QString::fromUtf8("名称"), "name"}));
    EXPECT_EQ(t->columnDescription(1), QString::fromUtf8("名称 name"));
    EXPECT_EQ(t->rowDescription(0), "");

    // The current cell is the focus child; it reads the cell the grid shows there.
    view.grid().setRow(4);
    view.grid().setCol(1);
    QAccessibleInterface *current = table->focusChild();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->tableCellInterface()->rowIndex(), 1);
    EXPECT_EQ(current->tableCellInterface()->columnIndex(), 1);
    EXPECT_EQ(name(current), "");
    EXPECT_TRUE(current->state().selected);
    EXPECT_TRUE(current->tableCellInterface()->isSelected());
    EXPECT_FALSE(t->cellAt(0, 1)->state().selected);
    EXPECT_EQ(t->selectedCellCount(), 1);
    EXPECT_EQ(names(t->selectedCells()), QStringList{""});
    view.grid().setCol(0);
    view.grid().setColSel(2);
    EXPECT_EQ(t->selectedRows(), QList<int>({1}));
    EXPECT_TRUE(t->isRowSelected(1));
    EXPECT_FALSE(t->isRowSelected(0));

    // The cell under a point of the screen.
    const QRect r = view.visualCellRect(3, 1);
    ASSERT_FALSE(r.isEmpty());
    const QPoint global = view.viewport()->mapToGlobal(r.center());
    QAccessibleInterface *under = table->childAt(global.x(), global.y());
    EXPECT_EQ(under, t->cellAt(0, 1));
    EXPECT_TRUE(under->rect().contains(global));

    // Cells stand for places: after a descending sort on id the first record is id 3.
    view.grid().setRow(3);
    view.grid().setCol(0);
    view.grid().setSort(FlexGrid::flexSortStringDescending);
    EXPECT_EQ(name(t->cellAt(0, 0)), "3");
    EXPECT_EQ(name(t->cellAt(0, 1)), "abc");
}

TEST_F(GridAccess, FlexGridCellsOutOfSightAndSelectionFromOutside)
{
    FlexGridView view;
    FlexGrid &g = view.grid();
    showAddedRows(view, 200, 2);
    QAccessibleTableInterface *t = QAccessible::queryAccessibleInterface(&view)->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 201); // the grid's empty first record, then the 200 added
    EXPECT_EQ(name(t->cellAt(1, 0)), "r0");
    EXPECT_EQ(name(t->cellAt(200, 1)), "v199");
    EXPECT_FALSE(t->cellAt(1, 0)->state().offscreen);
    EXPECT_TRUE(t->cellAt(200, 1)->state().offscreen);
    EXPECT_FALSE(t->cellAt(200, 1)->state().invisible);
    EXPECT_TRUE(t->cellAt(200, 1)->rect().isEmpty());
    EXPECT_EQ(t->columnDescription(0), ""); // the header row is empty

    EXPECT_TRUE(t->selectRow(5));
    EXPECT_EQ(g.row(), 6);
    EXPECT_EQ(g.col(), 0);
    EXPECT_EQ(t->selectedRows(), QList<int>({5}));
    EXPECT_EQ(t->selectedCellCount(), 2);
    EXPECT_TRUE(t->selectColumn(1));
    EXPECT_EQ(t->selectedColumns(), QList<int>({1}));
    EXPECT_EQ(t->selectedCellCount(), 201);
    EXPECT_FALSE(t->selectRow(201));
    EXPECT_FALSE(t->unselectColumn(1));
}

TEST_F(GridAccess, FlexGridAnnouncesTheCurrentCellAndItsChanges)
{
    FlexGridView view;
    bindViewGrid(view);
    ASSERT_NE(QGuiApplicationPrivate::platformIntegration()->accessibility(), nullptr);
    view.activateWindow();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(view.hasFocus());
    EventLog events;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTableInterface *t = table->tableInterface();

    view.grid().setRow(5);
    view.grid().setCol(1);
    auto focus = events.of(&view, QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().child, 5 * 3 + 1);
    EXPECT_EQ(name(table->child(focus.back().child)), "abc");
    EXPECT_TRUE(table->focusChild()->state().focused);
    EXPECT_FALSE(events.of(&view, QAccessible::SelectionWithin).empty());

    // The keyboard moves it too.
    events.clear();
    QTest::keyClick(&view, Qt::Key_Up);
    focus = events.of(&view, QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().child, 4 * 3 + 1);

    // A changed text is a data change; the cell reads the new text.
    events.clear();
    view.grid().setTextMatrix(3, 1, "x");
    auto model = events.of(&view, QAccessible::TableModelChanged);
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].change, QAccessibleTableModelChangeEvent::DataChanged);
    EXPECT_EQ(name(t->cellAt(0, 1)), "x");

    // A new shape resets the table: the cells are made again for it.
    events.clear();
    view.grid().setDataSource(nullptr);
    view.grid().setRows(2);
    view.grid().setCols(1);
    model = events.of(&view, QAccessible::TableModelChanged);
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(model.back().change, QAccessibleTableModelChangeEvent::ModelReset);
    EXPECT_EQ(t->columnCount(), 1);
    EXPECT_EQ(t->rowCount(), 1);
    EXPECT_EQ(table->childCount(), 2);
    view.grid().setTextMatrix(1, 0, "only");
    EXPECT_EQ(name(t->cellAt(0, 0)), "only");
}

TEST_F(GridAccess, FlexGridAnnouncesAScrollAsVisibleData)
{
    FlexGridView view;
    showAddedRows(view, 100, 1);
    EventLog events;
    view.grid().setTopRow(50);
    EXPECT_EQ(events.of(&view, QAccessible::VisibleDataChanged).size(), 1u);
    EXPECT_TRUE(events.of(&view, QAccessible::TableModelChanged).empty());
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&view)->tableInterface()->cellAt(50, 0)->state().offscreen);
}

TEST_F(GridAccess, EditGridIsATableWithFieldNameHeaders)
{
    EditGrid grid;
    showEditGrid(grid);
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    QAccessibleTableInterface *t = table->tableInterface();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rowCount(), 3);
    EXPECT_EQ(t->columnCount(), 3);
    EXPECT_EQ(name(t->cellAt(0, 1)), QString::fromUtf8("北京"));
    EXPECT_EQ(name(t->cellAt(2, 2)), "100");
    // The edit grid draws a Null as a grey NULL, and reads it so.
    EXPECT_EQ(name(t->cellAt(1, 1)), "NULL");
    EXPECT_EQ(t->columnDescription(1), "name");
    const QList<QAccessibleInterface *> headers = t->cellAt(0, 1)->tableCellInterface()->columnHeaderCells();
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0]->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(name(headers[0]), "name");
    EXPECT_EQ(t->rowDescription(2), "3"); // the record number at the left

    grid.setCurrentIndex(grid.gridModel().index(2, 1));
    QAccessibleInterface *current = table->focusChild();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->tableCellInterface()->rowIndex(), 2);
    EXPECT_EQ(current->tableCellInterface()->columnIndex(), 1);
    EXPECT_EQ(name(current), "abc");

    // An edit waiting to be written reads as typed.
    ASSERT_TRUE(grid.gridModel().setData(grid.gridModel().index(2, 1), QString::fromUtf8("上海")));
    EXPECT_EQ(name(t->cellAt(2, 1)), QString::fromUtf8("上海"));
    grid.gridModel().cancelRow();
    EXPECT_EQ(name(t->cellAt(2, 1)), "abc");
}

TEST_F(GridAccess, EditGridAnnouncesTheCurrentCellAndARebind)
{
    EditGrid grid;
    showEditGrid(grid);
    grid.activateWindow();
    grid.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    EventLog events;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&grid);
    grid.setCurrentIndex(grid.gridModel().index(1, 2));
    const auto focus = events.of(&grid, QAccessible::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(name(table->child(focus.back().child)), "9");
    events.clear();
    grid.setDataSource(rs);
    const auto model = events.of(&grid, QAccessible::TableModelChanged);
    ASSERT_FALSE(model.empty());
    EXPECT_EQ(model.front().change, QAccessibleTableModelChangeEvent::ModelReset);
    EXPECT_EQ(table->tableInterface()->rowCount(), 3);
}

TEST(CheckListAccess, ReadsAsAListOfCheckableEntries)
{
    CheckList list;
    list.setAccessibleName("columns");
    list.addItem(QString::fromUtf8("编号"));
    list.addItem(QString::fromUtf8("名称"));
    list.addItem("qty");
    list.setChecked(1, true);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::List);
    EXPECT_EQ(name(iface), "columns");
    ASSERT_EQ(iface->childCount(), 3);
    ASSERT_NE(iface->tableInterface(), nullptr);
    EXPECT_EQ(iface->tableInterface()->rowCount(), 3);
    EXPECT_EQ(iface->tableInterface()->columnCount(), 1);
    EXPECT_EQ(name(iface->child(0)), QString::fromUtf8("编号"));
    EXPECT_EQ(name(iface->child(2)), "qty");
    EXPECT_EQ(iface->child(1)->role(), QAccessible::ListItem);
    EXPECT_TRUE(iface->child(1)->state().checkable);
    EXPECT_TRUE(iface->child(1)->state().checked);
    EXPECT_FALSE(iface->child(0)->state().checked);
    list.setChecked(0, true);
    EXPECT_TRUE(iface->child(0)->state().checked);

    list.setCurrentRow(2);
    QAccessibleInterface *current = iface->focusChild();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(name(current), "qty");
    EXPECT_EQ(current->tableCellInterface()->rowIndex(), 2);
}

#pragma once

// The table view when the link to its server breaks, the same on every back
// end: 刷新 names the broken link in words with the driver's cause under
// it, the rows read before stay on screen with the filter they were read
// with, and once the server can be reached the next command reconnects by
// itself and works.
//
// Each back end instantiates the case once in its own test program
// (INSTANTIATE_TYPED_TEST_SUITE_P(Backend, ViewLinkLost, Fixture)), with a
// TableViewTest fixture whose session->accountSet reaches a table with ids
// 1, 2, 3, ... (key) in its first column, and which provides:
//   QString viewTable();             the table's name
//   QString firstText();             the second column of the row with id 1
//   static constexpr int narrowRows; the rows of " And (id<=narrowRows) order by id"
//   static constexpr int wideRows;   the rows of wideCondition()
//   QString wideCondition();
//   void breakLink();                the session's link breaks
//   void whileBroken(TableView &);   what the back end can tell while it stays broken
//   void mendLink();                 the server can be reached again

#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "tableview/TableView.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <iostream>

namespace nv::test {

/// Every cell of the grid, row by row.
inline QStringList gridTexts(const FlexGrid &g)
{
    QStringList cells;
    for (int r = 0; r < g.rows(); ++r)
        for (int c = 0; c < g.cols(); ++c)
            cells << g.textMatrix(r, c);
    return cells;
}

template <class Backend> class ViewLinkLost : public Backend {
};

TYPED_TEST_SUITE_P(ViewLinkLost);

TYPED_TEST_P(ViewLinkLost, ALostLinkIsNamedTheRowsStayAndItReconnects)
{
    constexpr int narrowRows = TestFixture::narrowRows, wideRows = TestFixture::wideRows;
    const QString narrow = QStringLiteral(" And (id<=%1) order by id").arg(narrowRows);
    auto view = this->makeView();
    this->seam.messages.clear(); // the default table is not on this server
    view->setTableName(this->viewTable());
    view->setCondition(narrow);
    ASSERT_TRUE(view->loadTableData()) << this->seam.lastText().toStdString();
    const FlexGrid &g = view->viewGrid();
    ASSERT_EQ(g.rows(), 3 + narrowRows);
    EXPECT_EQ(g.textMatrix(3, 0), QStringLiteral("1"));
    EXPECT_EQ(g.textMatrix(3, 1), this->firstText());
    const QStringList shown = gridTexts(g);

    // The link breaks: 刷新 says so in words, the driver's cause on the line
    // under it, and the rows read before stay on screen, captions and all.
    this->breakLink();
    if (this->HasFatalFailure())
        return;
    view->refresh();
    ASSERT_EQ(this->seam.messages.size(), 1u);
    const QString text = this->seam.lastText();
    std::cout << "  link lost: " << text.toStdString() << "\n";
    EXPECT_TRUE(text.startsWith(QStringLiteral("与服务器的连接已断开"))) << text.toStdString();
    ASSERT_GE(text.count(QStringLiteral("\r\n")), 1) << text.toStdString();
    EXPECT_FALSE(text.section(QStringLiteral("\r\n"), 1).trimmed().isEmpty()) << text.toStdString();
    EXPECT_EQ(gridTexts(g), shown);
    EXPECT_EQ(view->condition(), narrow); // the filter was not to blame
    // Marked dropped, not opened again at once: the next statement opens it first.
    EXPECT_TRUE(this->session->accountSet->isDropped());

    this->whileBroken(*view);
    if (this->HasFatalFailure())
        return;

    // Back: the first command after it (another filter) reconnects by itself and works.
    this->mendLink();
    if (this->HasFatalFailure())
        return;
    this->seam.messages.clear();
    view->setCondition(this->wideCondition());
    view->refresh();
    EXPECT_TRUE(this->seam.messages.empty()) << this->seam.lastText().toStdString();
    EXPECT_EQ(g.rows(), 3 + wideRows);
    EXPECT_EQ(g.textMatrix(3, 0), QStringLiteral("1"));
    EXPECT_EQ(g.textMatrix(3, 1), this->firstText());
}

REGISTER_TYPED_TEST_SUITE_P(ViewLinkLost, ALostLinkIsNamedTheRowsStayAndItReconnects);

} // namespace nv::test

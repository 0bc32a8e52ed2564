// Every command has an access key of its own within its window: the test
// walks the buttons, labels with a buddy, group boxes and menus of each
// window (a menu's own entries are a window of their own) and fails on two
// controls that Alt and the same letter would both reach.
#include "TableViewFixture.h"

#include "dictionary/CategoryEditor.h"
#include "dictionary/TablePicker.h"
#include "dictionary/TablePropertiesEditor.h"
#include "filter/FilterDialog.h"
#include "grid/FlexGrid.h"
#include "session/AboutBox.h"
#include "session/LoginDialog.h"
#include "shell/MainWindow.h"
#include "tableview/ColumnDialog.h"
#include "tableview/ScriptWindow.h"
#include "tableview/TableView.h"
#include "ui/LoadProgressDialog.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

using namespace nv;

namespace {

/// The access key of a caption ("过滤(&L)" gives L), or none.
QChar accessKey(const QString &text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'&')
            continue;
        if (text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return text[i + 1].toUpper();
    }
    return {};
}

/// Who uses which key in one scope.
using Keys = QMap<QChar, QStringList>;

void add(Keys &keys, const QString &text, const QString &who)
{
    const QChar k = accessKey(text);
    if (!k.isNull())
        keys[k] << who + u'=' + text;
}

/// The keys of a window: its controls and its menu bar's menus; each menu
/// (of the bar or any other) goes into menus as a scope of its own.
Keys windowKeys(QWidget *window, QList<QPair<QString, Keys>> &menus)
{
    Keys keys;
    // A dialog made as a child of the window is a window of its own.
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->window() == window)
            add(keys, b->text(), b->objectName());
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->buddy() && l->window() == window)
            add(keys, l->text(), l->objectName());
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        if (g->window() == window)
            add(keys, g->title(), g->objectName());
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        for (QAction *a : bar->actions())
            add(keys, a->text(), a->menu() ? a->menu()->objectName() : a->objectName());
    for (QMenu *menu : window->findChildren<QMenu *>()) {
        Keys own;
        for (QAction *a : menu->actions())
            add(own, a->text(), a->objectName());
        menus << qMakePair(menu->objectName(), own);
    }
    return keys;
}

void expectNoClash(const QString &scope, const Keys &keys)
{
    for (auto it = keys.begin(); it != keys.end(); ++it)
        EXPECT_EQ(it.value().size(), 1) << scope.toStdString() << ": Alt+" << QString(it.key()).toStdString()
                                        << " reaches " << it.value().join(QStringLiteral(", ")).toStdString();
}

class AccessKeys : public test::TableViewTest {};

TEST_F(AccessKeys, NoTwoCommandsOfAWindowShareOne)
{
    // The main window holds the table view: its buttons and the menu bar share the window's keys.
    auto main = std::make_unique<MainWindow>(openSession());
    auto view = makeView();
    main->documentArea()->addSubWindow(view.release());
    auto *tableView = main->findChild<TableView *>();
    ASSERT_NE(tableView, nullptr);
    std::unique_ptr<QMenu> cellMenu(tableView->cellFilterMenu(tableView->viewGrid().fixedRows(), 1));
    ASSERT_NE(cellMenu, nullptr);

    FlexGrid &grid = tableView->viewGrid();
    std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows;
    windows.emplace_back("login", std::make_unique<LoginDialog>());
    windows.emplace_back("about", std::make_unique<AboutBox>());
    windows.emplace_back("picker", std::make_unique<TablePicker>(session->dictionary.get()));
    windows.emplace_back("category editor", std::make_unique<CategoryEditor>(session->dictionary.get()));
    windows.emplace_back("properties editor",
                         std::make_unique<TablePropertiesEditor>(session->dictionary.get(),
                                                                 TablePropertiesEditor::Table{"Item", "存货", ""}));
    windows.emplace_back("filter", std::make_unique<FilterDialog>());
    windows.emplace_back("columns", std::make_unique<ColumnDialog>(&grid));
    windows.emplace_back("script", std::make_unique<ScriptWindow>());
    windows.emplace_back("progress", std::make_unique<LoadProgressDialog>());

    QList<QPair<QString, Keys>> menus;
    const Keys mainKeys = windowKeys(main.get(), menus);
    expectNoClash(QStringLiteral("main window"), mainKeys);
    // 过滤 and 脚本 are reached by keyboard (they shared F and S with 文件, 帮助 and 设置).
    for (const char *name : {"cmdFilter", "cmdExecSQL", "cmdSetting", "cmdClearFilter"}) {
        auto *b = main->findChild<QAbstractButton *>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        EXPECT_FALSE(accessKey(b->text()).isNull()) << name;
    }
    for (const auto &[name, w] : windows)
        expectNoClash(name, windowKeys(w.get(), menus));
    Keys cellKeys;
    for (QAction *a : cellMenu->actions())
        add(cellKeys, a->text(), a->text());
    menus << qMakePair(QStringLiteral("mnuCellFilter"), cellKeys);
    for (const auto &[name, keys] : menus)
        expectNoClash(QStringLiteral("menu ") + name, keys);
    EXPECT_GE(menus.size(), 3);
}

} // namespace

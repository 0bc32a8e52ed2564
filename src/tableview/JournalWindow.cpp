/*
 * Shows the recorded changes of a journal in a filterable list, and lets the user undo or export
 * the selected ones. refresh() is the centre: each filter change and each undo runs it, and it
 * rebuilds both m_entries and the table model. Row r of the model must match m_entries[r], because
 * selections are translated between rows and entry ids through that vector. Exports go through a
 * temporary grid, so they use the same path as other grid exports.
 */
#include "tableview/JournalWindow.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "dictionary/DictStatements.h"
#include "grid/FlexGrid.h"
#include "session/Session.h"
#include "tableview/ExportUi.h"
#include "ui/UiSeam.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <set>

namespace nv {

namespace {

const QStringList Headers = {QStringLiteral("编号"),   QStringLiteral("时间"),
                             QStringLiteral("状态"),   QStringLiteral("服务器"),
                             QStringLiteral("数据库"), QStringLiteral("数据表"),
                             QStringLiteral("定位"),   QStringLiteral("修改（修改前 → 修改后）")};

// The texts must stay in the order of Headers, since both the list and the export grid place them
// by position. A script entry shows a fixed caption in the table column instead of its table name.
QStringList entryTexts(const JournalEntry &e)
{
    return {QString::number(e.id),
            e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            journalStatusText(e),
            e.server,
            e.database,
            e.kind == JournalKind::Script ? QStringLiteral("（脚本）") : e.table,
            journalKeyText(e),
            journalChangeText(e)};
}

QPushButton *button(const QString &name, const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    // In a dialog, buttons are auto-default unless told otherwise, and pressing Enter in the
    // search field could then trigger one of them.
    b->setAutoDefault(false);
    return b;
}

/// A label with a mnemonic "(&X)" for buddy, which is named by the label's words.
QLabel *labelFor(const QString &name, const QString &caption, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(caption, parent);
    l->setObjectName(name);
    l->setBuddy(buddy);
    // The accessible name is the part before the bracket: "查找(&F)" gives "查找". Without a bracket
    // indexOf returns -1, and left(-1) yields the whole caption.
    buddy->setAccessibleName(caption.left(caption.indexOf(u'(')));
    return l;
}

} // namespace

// Supplies the write-back that undoSelected hands to undoEntries for lists saved as a whole. It
// accepts the category table only.
ListWriter categoryListWriter()
{
    return
        [](Connection &conn, const QString &table, const QStringList &columns, const std::vector<QVariantList> &rows) {
            // Columns are located by name, so their order in the recorded rows does not matter. A
            // different table or a missing column throws before anything is saved.
            const qsizetype id = columns.indexOf(QStringLiteral("ID")), type = columns.indexOf(QStringLiteral("Type"));
            if (table != dict::CategoryTable || id < 0 || type < 0)
                throw DbError(QStringLiteral("这类修改不能在这里撤销。"));
            std::vector<dict::CategoryRow> categories;
            for (const QVariantList &row : rows)
                categories.push_back({row.value(id).toDouble(), row.value(type).toString()});
            dict::saveCategories(conn, categories);
        };
}

JournalWindow::JournalWindow(Journal &journal, Session &session, const QString &table, QWidget *parent)
    : QDialog(parent), m_journal(journal), m_session(session), m_table(table)
{
    setObjectName(QStringLiteral("frmJournal"));
    setWindowTitle(QStringLiteral("修改记录"));
    resize(980, 520);
    // Either connection may be absent and is then skipped. The account set comes first, so when it
    // is open its database name is the one shown in the filter box.
    for (const Connection *conn : {m_session.accountSet.get(), m_session.catalog.get()})
        if (conn)
            m_accountSet.push_back(journalLabel(*conn));

    m_searchEdit = new QLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("txtSearch"));
    m_searchEdit->setPlaceholderText(QStringLiteral("表名、列名或值"));
    m_searchEdit->setClearButtonEnabled(true);
    m_accountBox = new QComboBox(this);
    m_accountBox->setObjectName(QStringLiteral("cboAccount"));
    // The item data says whether the filter applies, and refresh() reads that flag instead of the
    // index. This matters because the first item is missing when there is no connection, which
    // moves 全部 to index 0. The table box works the same way.
    if (!m_accountSet.empty())
        m_accountBox->addItem(QStringLiteral("当前帐套（%1）").arg(m_accountSet.front().database), true);
    m_accountBox->addItem(QStringLiteral("全部"), false);
    m_tableBox = new QComboBox(this);
    m_tableBox->setObjectName(QStringLiteral("cboTable"));
    if (!m_table.isEmpty())
        m_tableBox->addItem(QStringLiteral("当前表（%1）").arg(m_table), true);
    m_tableBox->addItem(QStringLiteral("全部"), false);

    m_model = new QStandardItemModel(this);
    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("grdJournal"));
    m_list->setAccessibleName(QStringLiteral("修改记录"));
    // Setting the model also creates the selection model that selectedEntries() and
    // selectEntries() rely on. refresh() empties this model instead of replacing it, so the
    // selection model remains valid.
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->horizontalHeader()->setStretchLastSection(true);

    m_countLabel = new QLabel(this);
    m_countLabel->setObjectName(QStringLiteral("lblCount"));
    m_undoButton = button(QStringLiteral("cmdUndo"), QStringLiteral("撤销(&U)"), this);
    m_undoButton->setToolTip(QStringLiteral("把选中的修改之前的值写回数据库"));
    m_exportButton = button(QStringLiteral("cmdExport"), QStringLiteral("导出(&E)"), this);
    m_exportButton->setToolTip(QStringLiteral("把选中的修改记录导出为 CSV 或 Excel 文件"));
    m_closeButton = button(QStringLiteral("cmdClose"), QStringLiteral("关闭(&X)"), this);

    auto *filters = new QHBoxLayout;
    filters->addWidget(labelFor(QStringLiteral("lblSearch"), QStringLiteral("查找(&F)"), m_searchEdit, this));
    filters->addWidget(m_searchEdit, 1);
    filters->addWidget(labelFor(QStringLiteral("lblAccount"), QStringLiteral("帐套(&A)"), m_accountBox, this));
    filters->addWidget(m_accountBox);
    filters->addWidget(labelFor(QStringLiteral("lblTable"), QStringLiteral("数据表(&T)"), m_tableBox, this));
    filters->addWidget(m_tableBox);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_countLabel, 1);
    buttons->addWidget(m_undoButton);
    buttons->addWidget(m_exportButton);
    buttons->addWidget(m_closeButton);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_list, 1);
    layout->addLayout(buttons);

    // Connected only after the boxes are filled: adding the first item to an empty combo box
    // changes its index, which would otherwise call refresh() before the list exists. The single
    // call at the end does the first load.
    connect(m_searchEdit, &QLineEdit::textChanged, this, &JournalWindow::refresh);
    connect(m_accountBox, &QComboBox::currentIndexChanged, this, &JournalWindow::refresh);
    connect(m_tableBox, &QComboBox::currentIndexChanged, this, &JournalWindow::refresh);
    connect(m_undoButton, &QPushButton::clicked, this, &JournalWindow::undoSelected);
    connect(m_exportButton, &QPushButton::clicked, this, &JournalWindow::exportSelected);
    connect(m_closeButton, &QPushButton::clicked, this, &JournalWindow::accept);
    refresh();
}

JournalWindow::~JournalWindow() = default;

void JournalWindow::refresh()
{
    // The selection has to be saved as ids before m_entries is replaced, because rows are resolved
    // through the old vector and clearing the model drops the selection.
    const std::vector<qint64> chosen = selectedEntries();
    JournalFilter filter;
    if (m_accountBox->currentData().toBool())
        filter.databases = m_accountSet;
    if (m_tableBox->currentData().toBool())
        filter.table = m_table;
    filter.text = m_searchEdit->text().trimmed();
    m_entries = m_journal.entries(filter);

    // clear() removes the header labels along with the rows, so they are set again each time.
    m_model->clear();
    m_model->setHorizontalHeaderLabels(Headers);
    for (const JournalEntry &e : m_entries) {
        QList<QStandardItem *> row;
        const QStringList texts = entryTexts(e);
        for (const QString &text : texts) {
            auto *item = new QStandardItem(text);
            item->setToolTip(text);
            row << item;
        }
        m_model->appendRow(row);
    }
    m_list->resizeColumnsToContents();
    // Caps each fitted column at 260 pixels. The last one is left out because it stretches over
    // the remaining width; cut texts can still be read in the tooltips.
    for (int c = 0; c + 1 < m_model->columnCount(); ++c)
        m_list->setColumnWidth(c, std::min(m_list->columnWidth(c), 260));
    QString count = QStringLiteral("共 %1 条").arg(m_entries.size());
    // The list is still filled when the journal is not open; the reason is added to the count.
    if (!m_journal.isOpen())
        count += QStringLiteral("；修改记录无法写入：") + m_journal.why();
    m_countLabel->setText(count);
    selectEntries(chosen);
}

std::vector<qint64> JournalWindow::selectedEntries() const
{
    std::vector<qint64> ids;
    // selectedRows() reports only rows selected across all their columns. The bounds check keeps a
    // row without a matching entry from being looked up.
    for (const QModelIndex &index : m_list->selectionModel()->selectedRows())
        if (index.row() >= 0 && size_t(index.row()) < m_entries.size())
            ids.push_back(m_entries[size_t(index.row())].id);
    // Sorted from the highest id down, whatever order the rows were clicked in: 3, 7, 5 becomes 7,
    // 5, 3. undoSelected passes the ids on in this order.
    std::sort(ids.begin(), ids.end(), std::greater<>());
    return ids;
}

void JournalWindow::selectEntries(const std::vector<qint64> &ids)
{
    // Ids that the current filter no longer lists match nothing and simply lose their selection.
    const std::set<qint64> wanted(ids.begin(), ids.end());
    // Each range spans the full row, since selectedEntries() would not find a partly selected one.
    // An empty selection clears whatever was selected before.
    QItemSelection selection;
    for (size_t r = 0; r < m_entries.size(); ++r)
        if (wanted.count(m_entries[r].id))
            selection.select(m_model->index(int(r), 0), m_model->index(int(r), m_model->columnCount() - 1));
    m_list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void JournalWindow::undoSelected()
{
    // The ids are taken once, so the number in the question and the entries undone are the same
    // set.
    const std::vector<qint64> ids = selectedEntries();
    if (ids.empty()) {
        ui::messageBox(QStringLiteral("请先在列表中选择要撤销的修改。"), ui::Icon::Exclamation, {}, ui::Buttons::Ok,
                       this);
        return;
    }
    const QString question =
        QStringLiteral("要撤销选中的 %1 条修改吗？\n修改之前的值将写回数据库；在记录之后又被修改过的行不会改动。")
            .arg(ids.size());
    if (ui::messageBox(question, ui::Icon::Question, {}, ui::Buttons::YesNo, this) != ui::Answer::Yes)
        return;
    // These pointers are borrowed; the session keeps ownership. The dictionary connection is
    // included here although the account filter leaves it out.
    const std::vector<Connection *> connections = {m_session.accountSet.get(), m_session.catalog.get(),
                                                   m_session.dictionary.get()};
    m_lastUndo = undoEntries(m_journal, connections, ids, categoryListWriter());
    int undone = 0;
    QStringList refused;
    for (const UndoOutcome &o : m_lastUndo) {
        // Entries are judged one by one, so some may be undone while others are refused. m_touched
        // gathers the changed tables over all runs of this window, and "Orders" and "orders" count
        // as one.
        if (o.result == UndoOutcome::Result::Undone) {
            ++undone;
            if (!m_touched.contains(o.table, Qt::CaseInsensitive))
                m_touched << o.table;
        } else {
            // Table and message are inserted in one call, so a "%3" inside the table name is not
            // replaced by the message.
            refused << QStringLiteral("#%1 %2：%3").arg(o.entry).arg(o.table, o.message);
        }
    }
    // Reloading before the message means the list behind it already shows the state after the
    // undo.
    refresh();
    QString text = QStringLiteral("已撤销 %1 条修改。").arg(undone);
    if (!refused.isEmpty())
        text += QStringLiteral("\n\n以下 %1 条没有撤销：\n").arg(refused.size()) + refused.join(u'\n');
    ui::messageBox(text, refused.isEmpty() ? ui::Icon::None : ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
}

void JournalWindow::fillExportGrid(FlexGrid &grid) const
{
    const std::vector<qint64> ids = selectedEntries();
    const std::set<qint64> chosen(ids.begin(), ids.end());
    // Without a selection all listed entries are exported. The rows follow the list's order, not
    // that of the sorted ids, and the pointers hold because m_entries does not change in this
    // method.
    std::vector<const JournalEntry *> rows;
    for (const JournalEntry &e : m_entries)
        if (chosen.empty() || chosen.count(e.id))
            rows.push_back(&e);
    grid.setRedraw(false);
    grid.setCols(int(Headers.size()));
    // One header row comes on top, so entry r lands in grid row r + 1. With a single fixed row the
    // export finds no type row and treats each column as text.
    grid.setRows(1 + int(rows.size()));
    grid.setFixedRows(1);
    for (int c = 0; c < Headers.size(); ++c)
        grid.setTextMatrix(0, c, Headers[c]);
    for (size_t r = 0; r < rows.size(); ++r) {
        const QStringList texts = entryTexts(*rows[r]);
        for (int c = 0; c < texts.size(); ++c)
            grid.setTextMatrix(int(r) + 1, c, texts[c]);
    }
    grid.setRedraw(true);
}

void JournalWindow::exportSelected()
{
    // This grid only carries the data and can be local, because the export finishes before the
    // call returns. m_exportFolder receives the chosen folder, so the next export from this window
    // starts there.
    FlexGrid grid;
    fillExportGrid(grid);
    exportViewInteractive(this, grid, QStringLiteral("修改记录"), &m_exportFolder, ExportFormat::Csv);
}

} // namespace nv

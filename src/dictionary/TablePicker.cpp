/*
 * Shows the dictionary's tables in a grid and hands the picked row back as a Choice. A change of
 * category, filter column or filter text ends in refreshTables, which passes on to
 * refreshFieldHits while the field item is current; both finish through finishList, so row 0 is
 * the header and data starts at row 1. The grid's column count, 3 for tables and 5 for fields, is
 * the shared sign of which layout is showing. m_filling mutes the combo boxes' handlers while code
 * refills the boxes, and m_unloaded makes the next display load afresh. The field index and the
 * per-category table names are cached, and must be dropped when an editor may have changed what
 * they were read from.
 */
#include "dictionary/TablePicker.h"

#include "db/ResultSet.h"
#include "dictionary/CategoryEditor.h"
#include "dictionary/DialogShape.h"
#include "dictionary/DialogSize.h"
#include "dictionary/DictStatements.h"
#include "dictionary/TablePropertiesEditor.h"
#include "filter/HeaderSort.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "ui/UiSeam.h"

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <algorithm>

namespace nv {

using namespace dict;

namespace {
const QString FilterTip = QStringLiteral("选择查询方式");
// The size is stored in done under the same key that makeResizable gets in the constructor, so the
// two uses must stay equal.
const QString SizeKey = QStringLiteral("TablePicker");
// Tabs separate the cells. chooseTable reads columns by position: the database is column 2 in the
// table layout but column 4 in the field layout, where column 2 is the field name.
const QString TableHeader = QStringLiteral("表名\t表中文名\t数据库");
const QString FieldHeader = QStringLiteral("表名\t表中文名\t字段名\t字段中文名\t数据库");

/// Ends a refill of the list: a hidden empty row where nothing came (so the
/// header stays a fixed row), the first row current, drawing back on.
void finishList(FlexGrid &g)
{
    if (g.rows() < 2) {
        g.addItem(QString(), 1);
        g.setRowHeight(1, 0);
    }
    // The refills set the fixed rows to 0 first, so the header becomes fixed again here. Row 1
    // exists by now even for an empty list, which lets it be made current.
    g.setFixedRows(1);
    g.setRow(1);
    g.setCol(0);
    g.setRedraw(true);
}
} // namespace

// Builds the controls, connects them and ends with a first load, which needs all of them to exist.
// The positions in twips are repeated in placeControls, so moving a control means changing both
// places.
TablePicker::TablePicker(Connection *dictionary, QWidget *parent, const QString &fieldTable)
    : QDialog(parent), m_dictionary(dictionary), m_fieldTable(fieldTable)
{
    shapeFixedDialog(this, QStringLiteral("FrmTableName"), QStringLiteral("数据表名"), 6390, 4095);

    m_categoryBox = new QComboBox(this);
    m_categoryBox->setObjectName(QStringLiteral("cboTableName"));
    m_categoryBox->setToolTip(FilterTip);
    m_categoryBox->setAccessibleName(QStringLiteral("类别"));
    place(m_categoryBox, 120, 120, 5055, 300);

    m_tableGrid = new FlexGridView(this);
    m_grid = &m_tableGrid->grid();
    m_tableGrid->setObjectName(QStringLiteral("grdTable"));
    m_tableGrid->setAccessibleName(QStringLiteral("数据表"));
    place(m_tableGrid, 120, 480, 5055, 3135);

    m_categoriesButton = plainButton(QStringLiteral("cmdType"), QStringLiteral("类别(&T)"), this);
    place(m_categoriesButton, 5295, 120, 975, 375);
    m_propertiesButton = plainButton(QStringLiteral("cmdChange"), QStringLiteral("修改(&C)"), this);
    place(m_propertiesButton, 5295, 600, 975, 375);
    m_okButton = plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(m_okButton, 5295, 1860, 975, 375);
    m_exitButton = plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(m_exitButton, 5295, 3240, 975, 375);

    m_filterColumnBox = new QComboBox(this);
    m_filterColumnBox->setObjectName(QStringLiteral("cboFilter"));
    m_filterColumnBox->setToolTip(FilterTip);
    m_filterColumnBox->setAccessibleName(QStringLiteral("查询列"));
    m_filterColumnBox->addItem(QStringLiteral("表名"), 0);
    m_filterColumnBox->addItem(QStringLiteral("表中文名"), 1);
    m_filterColumnBox->addItem(QStringLiteral("数据库"), 2);
    if (!m_fieldTable.isEmpty()) {
        // Which table holds a field: its name or Chinese caption.
        m_filterColumnBox->addItem(QStringLiteral("字段"), FieldSearch);
        // FieldSearch serves here as an item index and above as the item's data; the two agree
        // because exactly three items, 0 to 2, come before this one.
        m_filterColumnBox->setItemData(FieldSearch, QStringLiteral("按字段名或字段中文名查找数据表"), Qt::ToolTipRole);
    }
    place(m_filterColumnBox, 120, 3705, 1215, 300);

    m_filterEdit = new QLineEdit(this);
    m_filterEdit->setObjectName(QStringLiteral("txtFilter"));
    m_filterEdit->setAccessibleName(QStringLiteral("查询内容"));
    place(m_filterEdit, 1440, 3705, 3735, 300);

    setTabOrder(m_categoryBox, m_tableGrid);
    setTabOrder(m_tableGrid, m_filterColumnBox);
    setTabOrder(m_filterColumnBox, m_filterEdit);
    setTabOrder(m_filterEdit, m_categoriesButton);
    setTabOrder(m_categoriesButton, m_propertiesButton);
    setTabOrder(m_propertiesButton, m_okButton);
    setTabOrder(m_okButton, m_exitButton);

    connect(m_categoryBox, &QComboBox::currentIndexChanged, this, &TablePicker::categoryChosen);
    // Picking another column fires this signal and activated, so the handler runs twice. The
    // second run finds the text empty and the grid already in the right layout, and does nothing.
    connect(m_filterColumnBox, &QComboBox::currentIndexChanged, this, &TablePicker::filterColumnChosen);
    // Choosing the column already shown clears the text too.
    connect(m_filterColumnBox, &QComboBox::activated, this, &TablePicker::filterColumnChosen);
    connect(m_filterEdit, &QLineEdit::textChanged, this, &TablePicker::refreshTables);
    connect(m_tableGrid, &FlexGridView::doubleClicked, this, &TablePicker::chooseTable);
    connect(m_okButton, &QPushButton::clicked, this, &TablePicker::chooseTable);
    connect(m_categoriesButton, &QPushButton::clicked, this, &TablePicker::openCategoryEditor);
    connect(m_propertiesButton, &QPushButton::clicked, this, &TablePicker::changeTable);
    connect(m_exitButton, &QPushButton::clicked, this, &TablePicker::reject);
    m_filterEdit->installEventFilter(this);
    m_tableGrid->installEventFilter(this);

    makeResizable(this, SizeKey);
    loadContents();
}

TablePicker::~TablePicker() = default;

void TablePicker::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void TablePicker::placeControls()
{
    // The growth is in pixels and is added after the twips are converted. With a dialog 60 pixels
    // taller, the grid gains 60 in height, 退出 and the filter row move down 60, and 确定 moves 30,
    // staying between its neighbours.
    const QSize grow = growthOf(this);
    const int dx = grow.width(), dy = grow.height();
    const auto at = [](QWidget *w, int left, int top, int width, int height, int px, int py, int pw, int ph) {
        w->setGeometry(twipsToPixels(left) + px, twipsToPixels(top) + py, twipsToPixels(width) + pw,
                       twipsToPixels(height) + ph);
    };
    at(m_categoryBox, 120, 120, 5055, 300, 0, 0, dx, 0);
    at(m_tableGrid, 120, 480, 5055, 3135, 0, 0, dx, dy);
    at(m_categoriesButton, 5295, 120, 975, 375, dx, 0, 0, 0);
    at(m_propertiesButton, 5295, 600, 975, 375, dx, 0, 0, 0);
    at(m_okButton, 5295, 1860, 975, 375, dx, dy / 2, 0, 0);
    at(m_exitButton, 5295, 3240, 975, 375, dx, dy, 0, 0);
    at(m_filterColumnBox, 120, 3705, 1215, 300, 0, dy, 0, 0);
    at(m_filterEdit, 1440, 3705, 3735, 300, 0, dy, dx, 0);
}

// The order matters: the filter column decides which list refreshTables builds, the category must
// be chosen before the tables are queried, and the widths are measured from the rows that query
// brought.
void TablePicker::loadContents()
{
    m_grid->setCols(3);
    m_grid->setColWidth(0, 2000);
    m_grid->setColWidth(1, 2000);
    m_grid->setColWidth(2, 700);
    // Without the flag, going back to column 0 would run filterColumnChosen and could query the
    // list before the categories are refilled.
    m_filling = true;
    m_filterColumnBox->setCurrentIndex(0);
    m_filling = false;
    {
        // A fresh load starts without filter text; the list is queried below.
        const QSignalBlocker block(m_filterEdit);
        m_filterEdit->clear();
    }
    refreshCategories();
    refreshTables();
    fitColumnWidths();
    m_unloaded = false;
}

void TablePicker::fitColumnWidths()
{
    // The design's widths (2000, 2000, 700 twips), in the grid's font: no
    // column narrower than its header text, the database column as wide as
    // the widest label of the tables listed at load; what it gains comes off
    // the two name columns, as far as their headers allow, so the three
    // still fit beside the scroll bar.
    FlexGrid &g = *m_grid;
    const QFont font = m_tableGrid->font();
    const auto fit = [&font](const QString &text) { return FlexGridView::textWidthTwips(font, text); };
    int database = std::max(700, fit(g.textMatrix(0, 2)));
    // Many tables share a database label, so each distinct text is measured once. The hidden
    // filler row of an empty list has an empty label and is skipped.
    QSet<QString> labels;
    for (int r = g.fixedRows(); r < g.rows(); ++r) {
        const QString label = g.textMatrix(r, 2);
        if (!label.isEmpty() && !labels.contains(label)) {
            labels.insert(label);
            database = std::max(database, fit(label));
        }
    }
    // The second column takes the remainder of the halving, so no twip is lost. A widest label of
    // 1001 gives an extra of 301: the name columns become 1850 and 1849, and the sum stays 4700
    // unless a header needs more.
    const int extra = database - 700;
    g.setColWidth(0, std::max(2000 - extra / 2, fit(g.textMatrix(0, 0))));
    g.setColWidth(1, std::max(2000 - (extra - extra / 2), fit(g.textMatrix(0, 1))));
    g.setColWidth(2, database);
}

// Refills the category box between the fixed first and last items; when the read fails those two
// remain. The list itself is not queried, as the box's handler is muted, so callers follow with
// refreshTables.
void TablePicker::refreshCategories()
{
    m_filling = true;
    m_categoryBox->clear();
    m_categoryBox->addItem(AllCategories);
    try {
        m_categoryBox->addItems(categoryNames(openDictionary(m_dictionary)));
    } catch (const DbError &e) {
        reportDictError(this, QStringLiteral("读取数据表类别失败："), e.description());
    }
    m_categoryBox->addItem(OtherCategory);
    const QString &last = lastCategory();
    // The selection goes to the remembered category, not to the one shown before the refill. A
    // category that no longer exists gives -1 and falls back to item 0, 全部.
    const int remembered = last.isEmpty() ? -1 : m_categoryBox->findText(last, Qt::MatchExactly);
    m_categoryBox->setCurrentIndex(remembered > 0 ? remembered : 0);
    m_filling = false;
}

void TablePicker::refreshTables()
{
    if (m_filterColumnBox->currentData().toInt() == FieldSearch) {
        refreshFieldHits();
        return;
    }
    FlexGrid &g = *m_grid;
    g.setRedraw(false);
    g.setFixedRows(0);
    std::shared_ptr<ResultSet> rs;
    try {
        rs = openTableList(
            openDictionary(m_dictionary),
            tableListFor(m_categoryBox->currentText(), m_filterColumnBox->currentData().toInt(), m_filterEdit->text()));
    } catch (const DbError &) {
        // The list shows empty when its statement fails; no message.
    }
    if (rs) {
        g.setDataSource(rs);
    } else {
        g.setDataSource(nullptr);
        g.setRows(0);
    }
    // The design's widths return when the grid does not have three columns at this point;
    // otherwise this method leaves earlier widths, such as those fitted at load, alone.
    const bool wasFields = g.cols() != 3;
    g.setCols(3);
    if (wasFields) {
        g.setColWidth(0, 2000);
        g.setColWidth(1, 2000);
        g.setColWidth(2, 700);
    }
    g.addItem(TableHeader, 0);
    finishList(g);
}

void TablePicker::chooseTable()
{
    FlexGrid &g = *m_grid;
    // Row 0 is the header: the list is sorted by it and the dialog stays open.
    if (g.mouseRow() == 0) {
        sortGridByHeader(g);
        return;
    }
    if (g.rows() <= g.fixedRows() || g.row() < g.fixedRows())
        return;
    const QString name = g.textMatrix(g.row(), 0);
    // This refuses the hidden filler row of an empty list and the closing row that counts further
    // field hits; both pass the row check above but have an empty first cell.
    if (name.isEmpty())
        return;
    if (g.cols() == 5)
        m_choice = Choice{name, g.textMatrix(g.row(), 1), g.textMatrix(g.row(), 4), g.textMatrix(g.row(), 2)};
    else
        m_choice = Choice{name, g.textMatrix(g.row(), 1), g.textMatrix(g.row(), 2), QString()};
    done(QDialog::Accepted);
}

void TablePicker::done(int result)
{
    storeDialogSize(this, SizeKey);
    // 退出, Escape and the close box arrive here as a rejection. The reload is put off until the
    // next showEvent; after an accepted choice the flag stays false, so list, filter and current
    // row are kept.
    if (result != QDialog::Accepted)
        m_unloaded = true;
    QDialog::done(result);
}

void TablePicker::showEvent(QShowEvent *event)
{
    if (m_unloaded)
        loadContents();
    QDialog::showEvent(event);
    centreOnScreen(this);
    m_filterEdit->setFocus(Qt::OtherFocusReason);
}

bool TablePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter opens the current table, from the search box as from the list.
            if (watched == m_filterEdit || watched == m_tableGrid) {
                chooseTable();
                // The key is consumed even when chooseTable refused the row, so neither the widget
                // nor the dialog acts on it as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// A null result means no restriction, while an empty set lets no table through. The pointer leads
// into m_categoryTables, so it must not be kept across a change to that hash.
const QSet<QString> *TablePicker::categoryTables()
{
    const QString category = m_categoryBox->currentText();
    if (category == AllCategories || category.isEmpty())
        return nullptr;
    auto it = m_categoryTables.find(category);
    if (it == m_categoryTables.end()) {
        QSet<QString> names;
        try {
            auto rs = openTableList(openDictionary(m_dictionary), tableListFor(category, 0, QString()));
            for (qint64 r = 0; r < rs->recordCount(); ++r)
                names.insert(rs->textAt(r, 0).toLower());
            rs->close();
        } catch (const DbError &) {
            // As the table list: a failing statement lists nothing.
        }
        // The set is stored after a failure too, with whatever names were read, so the statement
        // is not repeated for this category until an editor has been opened and the cache emptied.
        it = m_categoryTables.insert(category, names);
    }
    return &*it;
}

void TablePicker::refreshFieldHits()
{
    FlexGrid &g = *m_grid;
    g.setRedraw(false);
    g.setFixedRows(0);
    g.setDataSource(nullptr);
    g.setRows(0);
    g.setCols(5);
    const QString text = m_filterEdit->text();
    // The index covers the whole dictionary, so it is read when there is first some text to search
    // for, not when the field item is picked.
    if (!m_fields && !text.isEmpty()) {
        try {
            m_fields = FieldIndex::load(openDictionary(m_dictionary), m_fieldTable);
        } catch (const DbError &e) {
            // An empty index stands in after a failed read. Left unset, the read and its message
            // would come again at each change of the text.
            m_fields = FieldIndex();
            reportDictError(this, QStringLiteral("读取数据表字段失败："), e.description());
        }
    }
    std::vector<QStringList> rows;
    int more = 0;
    if (m_fields && !text.isEmpty()) {
        const QSet<QString> *within = categoryTables();
        for (int i : m_fields->search(text)) {
            const FieldEntry &e = m_fields->entries()[size_t(i)];
            // The category is checked before the limit, so hits in other categories neither use up
            // rows nor add to the count. With 1250 hits in the category, 1000 are listed and more
            // ends at 250.
            if (within && !within->contains(e.table.toLower()))
                continue;
            if (int(rows.size()) < FieldHitLimit)
                rows.push_back({e.table, e.tableChinese, e.field, e.caption, e.database});
            else
                ++more;
        }
    }
    g.setRows(int(rows.size()) + 1);
    for (int c = 0; c < 5; ++c)
        g.setTextMatrix(0, c, FieldHeader.section(QLatin1Char('\t'), c, c));
    for (int r = 0; r < int(rows.size()); ++r)
        for (int c = 0; c < 5; ++c)
            g.setTextMatrix(r + 1, c, rows[size_t(r)][c]);
    // Each column as wide as its widest text among the hits (within reason).
    const QFont font = m_tableGrid->font();
    static const int least[] = {1200, 1200, 900, 1200, 700};
    for (int c = 0; c < 5; ++c) {
        int width = std::max(least[c], FlexGridView::textWidthTwips(font, g.textMatrix(0, c)));
        QSet<QString> seen;
        for (const QStringList &row : rows)
            if (!seen.contains(row[c])) {
                seen.insert(row[c]);
                width = std::max(width, FlexGridView::textWidthTwips(font, row[c]));
                // Wider texts cannot change the result, since the column is capped at 3000 twips,
                // so measuring stops here. A text of 3400 ends the loop and the column gets 3000.
                if (width >= 3000)
                    break;
            }
        g.setColWidth(c, std::min(width, 3000));
    }
    // The leading tab leaves the 表名 cell empty, which is what keeps chooseTable from accepting
    // this row. It is added after the widths are set, so its long text does not widen the column.
    if (more > 0)
        g.addItem(QStringLiteral("\t……另有 %1 个字段，请输入更多文字").arg(more));
    finishList(g);
}

void TablePicker::categoryChosen()
{
    if (!m_filling)
        refreshTables();
}

void TablePicker::filterColumnChosen()
{
    if (m_filling)
        return;
    // The grid tells what is listed now and the box what is wanted. With no text, going from 表名 to
    // 数据库 leaves the same unfiltered list and needs no query; going from 表名 to 字段 does.
    const bool listsFields = m_grid->cols() == 5;
    const bool searchesFields = m_filterColumnBox->currentData().toInt() == FieldSearch;
    if (!m_filterEdit->text().isEmpty())
        m_filterEdit->clear(); // re-queries
    else if (listsFields != searchesFields)
        refreshTables(); // the list changes between tables and fields
}

void TablePicker::openCategoryEditor()
{
    {
        CategoryEditor editor(m_dictionary, this);
        ui::execModal(editor);
    }
    // Dropped however the editor was closed. The field index holds no categories and can stay.
    m_categoryTables.clear();
    refreshCategories();
    refreshTables();
}

QString &TablePicker::rememberedCategory()
{
    static QString category;
    return category;
}

void TablePicker::changeTable()
{
    // Stored before the check, so 全部 also replaces an earlier remembered category. When the editor
    // does open, this is what brings the box back to the same category after refreshCategories
    // refills it.
    setLastCategory(m_categoryBox->currentText());
    if (lastCategory() == AllCategories) {
        ui::messageBox(QStringLiteral("请先选择该表类别！"), ui::Icon::Question, {}, ui::Buttons::Ok, this);
        m_categoryBox->setFocus();
        return;
    }
    {
        const FlexGrid &g = *m_grid;
        // Columns 0 and 1 hold the table's name and Chinese name in both layouts, so a field hit
        // edits the table it belongs to. Without a current data row the editor gets empty names.
        const int r = g.row() >= g.fixedRows() ? g.row() : -1;
        TablePropertiesEditor editor(
            m_dictionary,
            {r < 0 ? QString() : g.textMatrix(r, 0), r < 0 ? QString() : g.textMatrix(r, 1), lastCategory()}, this);
        ui::execModal(editor);
    }
    m_categoryTables.clear();
    m_fields.reset(); // a table's Chinese name may have changed
    refreshCategories();
    // During a field search with text in the box, this reads the field index again from the
    // dictionary, because it has just been dropped.
    refreshTables();
}

} // namespace nv

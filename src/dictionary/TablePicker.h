#pragma once

#include "dictionary/DictStatements.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace nv {

class FlexGrid;
class FlexGridView;
class Connection;

/// The table picker: lists the dictionary's tables by category and filter
/// text and hands the chosen one to the table view. Created once by the
/// table view and shown modally again and again; choosing a table hides it
/// with its state kept, 退出 or the close box "unload" it, so that the next
/// display starts again from the dictionary.
class TablePicker : public QDialog {
    Q_OBJECT
public:
    /// A table chosen in the list: its 表名, 表中文名 and database label.
    struct Choice {
        QString name;
        QString chineseName;
        QString database;
        /// The field found by a field search (empty when a table was chosen):
        /// the table opens with that column current and in view.
        QString field;
    };

    /// The item of the filter-column list that searches the tables' fields
    /// (their names and Chinese captions) rather than the tables.
    static constexpr int FieldSearch = 3;
    /// At most this many fields are listed by one search.
    static constexpr int FieldHitLimit = 1000;

    /// Loads the lists at once (the window is not shown).
    /// fieldTable is the product's field table (数据库字段文档 or 数据库表字段文档);
    /// without one the fields cannot be searched.
    explicit TablePicker(Connection *dictionary, QWidget *parent = nullptr, const QString &fieldTable = QString());
    ~TablePicker() override;

    /// The window's load: column widths, filter column 表名, categories, tables.
    void loadContents();
    /// The column widths for the grid's font and the listed tables' database labels.
    void fitColumnWidths();
    void refreshCategories();
    void refreshTables();
    void chooseTable();
    /// The table chosen last, until it is taken.
    const std::optional<Choice> &choice() const { return m_choice; }
    /// The table chosen since the last call, if any.
    std::optional<Choice> takeChoice() { return std::exchange(m_choice, std::nullopt); }

    /// The category remembered by 修改, kept for the whole run: every picker
    /// (a new login makes a new one) starts on it.
    const QString &lastCategory() const { return rememberedCategory(); }
    void setLastCategory(const QString &category) { rememberedCategory() = category; }

    FlexGrid &grid() { return *m_grid; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void categoryChosen();
    void filterColumnChosen();
    void openCategoryEditor();
    void changeTable();
    /// The field search: the fields whose name or caption holds the filter
    /// text, in the tables of the chosen category.
    void refreshFieldHits();
    /// The tables of the chosen category (lower-case names); null for 全部.
    const QSet<QString> *categoryTables();
    /// Puts the controls where the design has them, grown by the dialog's growth.
    void placeControls();

    /// The run's remembered category (empty until the first 修改).
    static QString &rememberedCategory();

    Connection *m_dictionary;
    QString m_fieldTable;
    std::optional<dict::FieldIndex> m_fields; // read at the first field search
    QHash<QString, QSet<QString>> m_categoryTables;
    std::optional<Choice> m_choice;
    FlexGrid *m_grid = nullptr; // the view's own grid
    QComboBox *m_categoryBox;
    FlexGridView *m_tableGrid;
    QPushButton *m_categoriesButton, *m_propertiesButton, *m_okButton, *m_exitButton;
    QComboBox *m_filterColumnBox;
    QLineEdit *m_filterEdit;
    bool m_filling = false;
    bool m_unloaded = false;
};

} // namespace nv

#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace nv {

class FlexGrid;
class FlexGridView;
struct ViewState;

/// The table picker: lists the dictionary's tables by category and filter
/// text and hands the chosen one to the table view. Created once by the
/// table view and shown modally again and again; choosing a table hides it
/// with its state kept, 退出 or the close box "unload" it, so that the next
/// display starts again from the dictionary.
class TablePicker : public QDialog {
    Q_OBJECT
public:
    /// Loads the lists at once (the window is not shown).
    explicit TablePicker(ViewState *view, QWidget *parent = nullptr);
    ~TablePicker() override;

    /// The window's load: column widths, filter column 表名, categories, tables.
    void loadContents();
    /// The column widths for the grid's font and the listed tables' database labels.
    void fitColumnWidths();
    void refreshCategories();
    void refreshTables();
    void chooseTable();

    /// The category remembered by 修改, kept for the whole run.
    static QString s_lastCategory;

    FlexGrid &grid() { return *m_grid; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void categoryChosen();
    void filterColumnChosen();
    void openCategoryEditor();
    void changeTable();

    ViewState *m_view;
    FlexGrid *m_grid = nullptr;   // the view's own grid
    QComboBox *m_categoryBox;
    FlexGridView *m_tableGrid;
    QPushButton *m_categoriesButton, *m_propertiesButton, *m_okButton, *m_exitButton;
    QComboBox *m_filterColumnBox;
    QLineEdit *m_filterEdit;
    bool m_filling = false;
    bool m_unloaded = false;
};

} // namespace nv

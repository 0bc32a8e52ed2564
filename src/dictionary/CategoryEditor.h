#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QLineEdit;
class QPushButton;

namespace nv {

class Connection;

class FlexGrid;
class FlexGridView;
class ResultSet;

/// The category editor: the rows of 数据表分类 in a grid, edited cell by
/// cell through an edit box over the current cell; 确定 writes the grid back.
/// Loads the categories when it is created.
class CategoryEditor : public QDialog {
    Q_OBJECT
public:
    explicit CategoryEditor(Connection *dictionary, QWidget *parent = nullptr);
    ~CategoryEditor() override;

    /// The window's load: the category rows bound to the grid, one empty row appended.
    void loadContents();
    /// Double-click on the grid: sort on the header row, else edit the cell.
    void gridDoubleClicked();
    /// 确定: writes the valid rows; closes when done.
    void save();

    FlexGrid &grid() { return *m_grid; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void editorChanged(const QString &text);
    void editorLeft();

    Connection *m_dictionary;
    FlexGrid *m_grid = nullptr; // the view's own grid
    std::shared_ptr<ResultSet> m_rs;
    FlexGridView *m_categoryGrid;
    QLineEdit *m_cellEditor;
    QPushButton *m_okButton, *m_exitButton;
    QString m_loadError; // why the categories could not be read; empty when they were
    bool m_leaving = false;
};

/// Lays an edit box over a grid's current cell, puts the cell's text in it
/// and shows it with the focus and its whole text selected.
void showCellEditor(FlexGridView &grid, QLineEdit &box);

} // namespace nv

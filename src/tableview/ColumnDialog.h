#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

namespace nv {

class CheckList;
class EditGrid;
class FlexGrid;

/// The list entry of a view-grid column: the texts of its shown header rows
/// (rows above the fixed-row count whose height is not 0) joined by "--".
QString columnEntryText(const FlexGrid &grid, int col);

/// Binds the edit grid again to the view grid's result and hides in it the
/// columns hidden in the view grid. Returns false when it meets a hidden
/// view-grid column that the edit grid does not have (it stops there).
bool syncEditGrid(const FlexGrid &view, EditGrid &edit);

/// The column dialog: one entry per column of m_viewGrid, ticked when shown; 确定
/// gives unticked columns width 0 and ticked ones the default width.
class ColumnDialog : public QDialog {
    Q_OBJECT
public:
    explicit ColumnDialog(QWidget *parent = nullptr);
    ~ColumnDialog() override;

    /// The grid the dialog works on, set before it is shown.
    FlexGrid *m_viewGrid = nullptr;

    /// The dialog's load: fills m_columnList from m_viewGrid.
    void loadContents();
    void selectAll();
    void selectNone();
    void confirm();
    void leave();

    CheckList &list() const { return *m_columnList; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    CheckList *m_columnList;
    QPushButton *m_selectAllButton, *m_selectNoneButton, *m_okButton, *m_exitButton;
    bool m_loaded = false;
};

} // namespace nv

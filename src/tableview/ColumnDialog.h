#pragma once

#include <QDialog>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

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

/// Shown columns get the default width, the others width 0.
void showColumns(FlexGrid &grid, const std::vector<bool> &shown);

/// The column dialog: one entry per column of the view grid, ticked when
/// shown; 确定 gives the ticks (takeShownColumns).
class ColumnDialog : public QDialog {
    Q_OBJECT
public:
    /// grid: the view grid whose columns are listed (read only; may be null).
    explicit ColumnDialog(const FlexGrid *grid, QWidget *parent = nullptr);
    ~ColumnDialog() override;

    const FlexGrid *viewGrid() const { return m_viewGrid; }
    /// After 确定: whether each column is to be shown, in column order.
    std::optional<std::vector<bool>> takeShownColumns() { return std::exchange(m_shown, std::nullopt); }

    /// The dialog's load: fills the list from the view grid.
    void loadContents();
    void selectAll();
    void selectNone();
    void confirm();
    void leave();

    CheckList &list() const { return *m_columnList; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    const FlexGrid *m_viewGrid;
    std::optional<std::vector<bool>> m_shown;
    CheckList *m_columnList;
    QPushButton *m_selectAllButton, *m_selectNoneButton, *m_okButton, *m_exitButton;
    bool m_loaded = false;
};

} // namespace nv

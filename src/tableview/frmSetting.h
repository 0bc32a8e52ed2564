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
QString ColumnEntryText(const FlexGrid &grid, int col);

/// Binds the edit grid again to the view grid's result and hides in it the
/// columns hidden in the view grid. Returns false when it meets a hidden
/// view-grid column that the edit grid does not have (it stops there).
bool SyncEditGrid(const FlexGrid &view, EditGrid &edit);

/// The column dialog: one entry per column of grdData, ticked when shown; 确定
/// gives unticked columns width 0 and ticked ones the default width.
class frmSetting : public QDialog {
    Q_OBJECT
public:
    explicit frmSetting(QWidget *parent = nullptr);
    ~frmSetting() override;

    /// The grid the dialog works on, set before it is shown.
    FlexGrid *grdData = nullptr;

    /// The dialog's load: fills lstHead from grdData.
    void FormLoad();
    void cmdSelAllClick();
    void cmdUnSelAllClick();
    void cmdOKClick();
    void cmdExitClick();

    CheckList &list() const { return *lstHead; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    CheckList *lstHead;
    QPushButton *cmdSelAll, *cmdUnSelAll, *cmdOK, *cmdExit;
    bool m_loaded = false;
};

} // namespace nv

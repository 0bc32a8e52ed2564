#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nv {

class FlexGrid;
class FlexGridView;
struct ViewState;

/// The filter dialog behind the table view's 过滤 button. It lists the
/// columns the view grid shows (read through grdData), holds at most one
/// condition per column, edited in the frame that fits the column's kind,
/// and on 查询 hands the view the condition text. 查询 and 取消 only hide the
/// dialog, so its list survives until the close box discards it; the next
/// showing after that loads the list again from grdData.
class frmFilter : public QDialog {
    Q_OBJECT
public:
    explicit frmFilter(ViewState *view, QWidget *parent = nullptr);
    ~frmFilter() override;

    /// The table view's grid, assigned before every showing; read, never written.
    FlexGrid *grdData = nullptr;

    /// Rebuilds the list from grdData's shown columns, with no conditions.
    void LoadConditionList();
    /// Shows the editor for the current list row, reset and then filled
    /// from the row's condition.
    void ShowConditionEditor();
    /// "[word]value" from the visible editor; empty when there is no value.
    QString ComposeConditionCell() const;
    /// Empties every condition of the list.
    void ClearConditions();
    /// The condition text for the list as it stands (" And (...)" terms).
    QString BuildCondition() const;

    // Event handlers, public so the window can be driven as the user would.
    void grdConditionClick();
    /// The current list row moved (keys or mouse): the editor follows it.
    void grdConditionRowChange();
    void cboNumberClick();
    void cboDateClick();
    void cmdAddClick();
    void cmdDeleteClick();
    void cmdClearClick();
    void cmdSearchClick();
    void cmdEixtClick();

    /// The condition list's model (row 0 header; columns caption, condition, column index).
    FlexGrid &conditionList() const { return *m_list; }
    /// False until the list is loaded, and again after the close box.
    bool isLoaded() const { return m_loaded; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Parts {
        QString word, first, second;
    };
    void buildControls();
    void formLoad();
    Parts editorParts() const;

    ViewState *m_view;
    std::unique_ptr<FlexGrid> m_list;
    bool m_loaded = false;
    int m_editorRow = -1;   // the list row the editor was last shown for

    FlexGridView *grdCondition = nullptr;
    QGroupBox *fraNumber = nullptr;
    QComboBox *cboNumber = nullptr;
    QLineEdit *txtNum1 = nullptr;
    QLabel *labNumber = nullptr;
    QLineEdit *txtNum2 = nullptr;
    QGroupBox *fraDate = nullptr;
    QComboBox *cboDate = nullptr;
    QDateEdit *date1 = nullptr;
    QLabel *labDate = nullptr;
    QDateEdit *date2 = nullptr;
    QGroupBox *fraText = nullptr;
    QComboBox *cboText = nullptr;
    QLineEdit *txtText = nullptr;
    QPushButton *cmdAdd = nullptr;
    QPushButton *cmdDelete = nullptr;
    QPushButton *cmdClear = nullptr;
    QPushButton *cmdSearch = nullptr;
    QPushButton *cmdEixt = nullptr;
};

} // namespace nv

#pragma once

#include <QDialog>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nv {

class FlexGrid;
class FlexGridView;

/// The filter dialog behind the table view's 过滤 button. It lists the
/// columns the view grid shows, holds at most one condition per column,
/// edited in the frame that fits the column's kind, and on 查询 gives the
/// condition text (takeCondition). 查询 and 取消 only hide the dialog, so its
/// list survives until the close box discards it; the next showing after
/// that loads the list again from the view grid.
class FilterDialog : public QDialog {
    Q_OBJECT
public:
    explicit FilterDialog(QWidget *parent = nullptr);
    ~FilterDialog() override;

    /// The table view's grid, given before every showing; read, never written.
    void setViewGrid(const FlexGrid *grid) { m_viewGrid = grid; }
    const FlexGrid *viewGrid() const { return m_viewGrid; }
    /// The condition text of the last 查询, handed over once.
    std::optional<QString> takeCondition() { return std::exchange(m_condition, std::nullopt); }
    /// The same condition in words ("数量 大于 5 且 ..."), as of the last 查询.
    const QString &lastConditionWords() const { return m_words; }
    /// The list's conditions in words as they stand (conditionWords of ConditionBuilder).
    QString conditionWords() const;
    /// Puts a condition cell ("[word]value") on the list row of the view
    /// grid's column, as 增加 would there; loads the list first when it is
    /// not loaded. False when the column is not listed (hidden).
    bool setColumnCondition(int column, const QString &cell);

    /// Rebuilds the list from the view grid's shown columns, with no conditions.
    void loadConditionList();
    /// Shows the editor for the current list row, reset and then filled
    /// from the row's condition.
    void showConditionEditor();
    /// "[word]value" from the visible editor; empty when there is no value.
    QString composeConditionCell() const;
    /// Empties every condition of the list.
    void clearConditions();
    /// The condition text for the list as it stands (" And (...)" terms).
    QString conditionFromRows() const;

    // Event handlers, public so the window can be driven as the user would.
    void conditionRowClicked();
    /// The current list row moved (keys or mouse): the editor follows it.
    void conditionRowChanged();
    void numberOperatorChosen();
    void dateOperatorChosen();
    void textOperatorChosen();
    void addCondition();
    void deleteCondition();
    void clearAll();
    void runQuery();
    void leave();

    /// The condition list's model (row 0 header; columns caption, condition, column index).
    FlexGrid &conditionList() const { return *m_list; }
    /// False until the list is loaded, and again after the close box.
    bool isLoaded() const { return m_loaded; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    /// Every hide (查询, 取消, the close box) keeps the size for the next time.
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Parts {
        QString word, first, second;
    };
    void buildControls();
    /// Places the controls for the window's size (the design size or larger).
    void placeControls();
    /// The size of [Filter] DialogSize in Server.INI, at least the design size.
    void restoreSize();
    void saveSize();
    void loadContents();
    Parts editorParts() const;
    void updateValueBoxes();

    const FlexGrid *m_viewGrid = nullptr;
    std::optional<QString> m_condition;
    QString m_words;
    QSize m_savedSize;
    std::unique_ptr<FlexGrid> m_list;
    bool m_loaded = false;
    int m_editorRow = -1; // the list row the editor was last shown for

    FlexGridView *m_conditionGrid = nullptr;
    QGroupBox *m_numberFrame = nullptr;
    QComboBox *m_numberOperatorBox = nullptr;
    QLineEdit *m_numberFromEdit = nullptr;
    QLabel *m_numberRangeLabel = nullptr;
    QLineEdit *m_numberToEdit = nullptr;
    QGroupBox *m_dateFrame = nullptr;
    QComboBox *m_dateOperatorBox = nullptr;
    QDateEdit *m_dateFrom = nullptr;
    QLabel *m_dateRangeLabel = nullptr;
    QDateEdit *m_dateTo = nullptr;
    QLabel *m_noEditorLabel = nullptr; // in the editors' place for a column that takes no condition
    QGroupBox *m_textFrame = nullptr;
    QComboBox *m_textOperatorBox = nullptr;
    QLineEdit *m_textEdit = nullptr;
    QPushButton *m_addButton = nullptr;
    QPushButton *m_deleteButton = nullptr;
    QPushButton *m_clearButton = nullptr;
    QPushButton *m_queryButton = nullptr;
    QPushButton *m_exitButton = nullptr;
};

/// "WIDTHxHEIGHT" as [Filter] DialogSize holds it; nothing for any other text.
std::optional<QSize> parseDialogSize(const QString &text);

} // namespace nv

#pragma once

#include "tableview/GridSnapshot.h"
#include "tableview/Layout.h"

#include <QColor>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

namespace nv {

class CellStore;
class Connection;
class DbJob;
class EditGrid;
struct FieldInfo;
class FindBar;
class FindTarget;
class FlexGrid;
class FlexGridView;
class TablePicker;
class TableLoad;
class LoadProgress;
class ResultSet;
class Session;
class ScriptWindow;
class FilterDialog;

/// The table view: the one document window of the main window. It shows
/// one table's rows (table mode) or the result of the last accepted script
/// (script mode) in the view grid, whose three fixed header rows carry the
/// dictionary's captions, the field names and the type texts, and the same
/// rows in the edit grid in edit mode. Its dialogs return what they chose;
/// after each one closes the window decides whether to reload. It reads
/// through the session's connections and never owns them.
class TableView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *ViewCaption = "修改数据(&C)";
    static constexpr const char *EditCaption = "取消修改(&C)";
    /// The system's active-border colour (view mode) and active-caption-text
    /// colour (edit mode), the edit toggle's back colours.
    static QColor activeBorderColour() { return QColor(180, 180, 180); }
    static QColor activeCaptionTextColour() { return QColor(255, 255, 255); }
    static QColor backgroundColour() { return QColor(250, 250, 250); }
    /// The row count's colour when only part of the rows were read.
    static QColor partialColour() { return QColor(170, 0, 0); }

    /// What the view shows: one table's rows or the last accepted script's result.
    enum class Mode { Table, Script };

    /// Builds the window and runs its load (default table, initView, first load).
    explicit TableView(Session &session, QWidget *parent = nullptr);
    ~TableView() override;

    /// The window's load: the product's default table, then initView.
    void loadContents();
    /// Start-up initialisation (picker loaded unseen, mode "中英文", empty
    /// table label, table mode, logo tooltip), then loadTableData.
    void initView();
    /// (Re)loads the view grid in the current mode from the view state. A
    /// failing load is reported with the database's message and leaves the
    /// grid empty. Returns false when nothing was loaded. A read that takes
    /// long shows the progress window; stopping it shows the rows read so
    /// far, and m_rowCountLabel says that they are only part of the table.
    bool loadTableData();

    // Event handlers, public so the window can be driven as the user would.
    void openTablePicker();
    /// Makes the column of the field (by name) current and scrolls it into view.
    void showField(const QString &field);
    void captionModeChosen();
    void refresh();
    void openFilter();
    void openColumnDialog();
    void openScriptWindow();
    void exportView();
    /// 修改记录: the edit journal's window (the waiting edits are written
    /// first); the view reads its rows again when an undo there changed the
    /// table it shows.
    void openJournal();
    void toggleEditMode();
    void viewGridDoubleClicked();
    /// The filter menu of the view grid's cell (row, col) (its context menu,
    /// named "mnuCellFilter"): 按此值过滤, 不等于, 包含, 开头是, 结尾是, 为空,
    /// 不为空 as the column's kind takes them (quickFilterCommands), and
    /// 清除过滤 while a filter is on. Null where the cell takes none. The
    /// caller owns it.
    QMenu *cellFilterMenu(int row, int col);
    /// Puts the condition of the operator word on the cell's column, as the
    /// filter dialog's 增加 and 查询 would, and reads the rows again. The
    /// conditions in force stay (one on the same column is replaced). False
    /// when nothing was applied.
    bool quickFilter(int row, int col, const QString &word);
    /// 清除过滤: no condition any more (the filter dialog's list emptied too);
    /// reads the rows again.
    void clearFilter();
    /// The condition of the rows shown, in words ("数量 大于 5 且 ..."), as
    /// the line under the top strip shows it; empty while there is none.
    QString filterWords() const;
    /// 停止读取 (shown while the rows still come): stops the load; the rows
    /// read so far stay, marked as part of the table.
    void stopLoad();
    /// 结果 (shown while a script's rows are, when it returned more than one
    /// result): shows the index-th result (0: the first, as loaded; the
    /// others only to view). The edits waiting are written first.
    void resultChosen(int index);
    /// True while a load runs (its rows may be on screen already).
    bool isLoading() const { return m_loading; }
    void logoClicked();

    // What the next load reads; setting them does not load.
    const QString &tableName() const { return m_tableName; }
    void setTableName(const QString &name) { m_tableName = name; }
    /// The dictionary's database label of the table ("Ufsys"/"UFSystem" or other).
    const QString &database() const { return m_database; }
    void setDatabase(const QString &label) { m_database = label; }
    /// The filter's condition text (" And (...)" terms).
    const QString &condition() const { return m_condition; }
    void setCondition(const QString &condition) { m_condition = condition; }
    const QString &script() const { return m_script; }
    void setScript(const QString &script) { m_script = script; }
    Mode mode() const { return m_mode; }
    void setMode(Mode mode) { m_mode = mode; }
    /// Set by every load; the filter dialog is made afresh after one.
    bool reloadPending() const { return m_reload; }
    /// The condition of the table's rows on screen; none while the grid
    /// shows no table's rows (after a failed load, in script mode).
    const std::optional<QString> &shownCondition() const { return m_shownCondition; }
    Session &session() const { return m_session; }

    FlexGrid &viewGrid() const;
    FlexGridView &viewGridView() const { return *m_viewGridView; }
    EditGrid &editGrid() const { return *m_editGridView; }
    /// True while the edit grid is shown.
    bool isEditMode() const;
    /// The find bar below the grids (Ctrl+F opens it, F3 / Shift+F3 find the
    /// next / previous match in the grid shown).
    FindBar &findBar() const { return *m_findBar; }
    /// Lays the controls out for the current size (also on every resize).
    void applyLayout();

    /// Told of every load's read instead of the progress window when set
    /// (not owned; null gives the window back).
    void setLoadProgress(LoadProgress *p) { m_progressOverride = p; }
    /// How long a load reads without a first screen of rows before its
    /// progress window appears (ms).
    void setProgressDelayMs(int ms) { m_progressDelayMs = ms; }
    /// Rows and time of the last load, as m_rowCountLabel shows them (in full;
    /// the label cuts it short where the strip has no room).
    QString rowCountText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    /// The edits waiting in the edit grid are written first; when that fails
    /// the user chooses to write again, drop them or keep the window.
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class TableLoad;
    void buildControls();
    /// The find bar and the window's keys: Ctrl+F, F3, Shift+F3, F5 (刷新).
    void buildFindAndKeys();
    /// The line under the top strip naming the condition in force, with 清除过滤.
    void buildFilterBar();
    /// While a condition is in force, its line takes the top of the grids' place.
    void placeFilterBar();
    /// Shows or hides the condition line for the rows now shown.
    void updateFilterBar();
    /// The table label: the chosen table in table mode, 脚本结果 in script mode.
    void updateTableLabel();
    void viewGridMenuRequested(const QPoint &pos);
    /// While the find bar shows, it takes the bottom of the grids' place.
    void placeFindBar();
    /// The commands that need the whole result, off while a load runs.
    void setCommandsEnabled(bool on);
    /// How many records the view grid shows at once.
    int screenRows() const;
    Connection *currentConnection() const;
    void setChargeColour(const QColor &colour);
    void emptyViewGrid();
    void reportNotUpdatable();
    void showLoadSummary(const QString &text, bool partial);
    /// The resize rules' input read from the controls as they stand.
    LayoutInput layoutInput() const;
    /// Puts m_rowCountLabel right after m_tableLabel, cut short before the right-hand group.
    void placeRowCount();
    void placeRowCount(int leftTwips);
    /// Writes the edit grid's waiting edits; false (after its message) when that fails.
    bool submitEdits();
    /// After rows were written in edit mode: reads the rows again, so that
    /// the view grid shows what the database now holds, where the user was.
    void showWrittenRows();
    /// The base table of the rows shown (the table name in table mode), as the journal names it.
    QString shownTable() const;
    /// Which rows a load reads: the mode, the table and database, or the script
    /// (the condition aside: the rows of the table under another filter are still its rows).
    QString loadKey() const;
    /// After a failed load: the rows shown before stay when the link to the
    /// server broke and the same table or script was read again; otherwise the grid
    /// keeps no rows but the table's columns (its dictionary entries, or
    /// the header of its last load), so that a filter can still be mended.
    /// Returns whether the rows stayed.
    bool showAfterFailure(const GridSnapshot &before, bool keepRows);
    /// The failure's message: a broken link named as such, a refused condition set aside.
    QString failureText(const QString &cause, bool linkLost, bool rowsKept, bool conditionDropped) const;

    Session &m_session;
    QString m_tableName;
    QString m_database;
    QString m_condition;
    /// The condition in words, and the condition text they were made for.
    QString m_conditionWords, m_wordsFor;
    /// The chosen table's label text (name--Chinese name), empty until a table is chosen.
    QString m_tableCaption;
    /// The table label names the script's result (script mode).
    bool m_labelShowsScript = false;
    QString m_script;
    Mode m_mode = Mode::Table;
    bool m_reload = false;
    /// The edit grid's write count when edit mode began.
    quint64 m_writesAtEdit = 0;
    std::optional<QString> m_shownCondition;
    /// loadKey() of the rows on screen (empty when none are).
    QString m_shownKey;
    /// The header of the last table-mode load that worked, and its table.
    GridSnapshot m_lastHeader;
    QString m_lastHeaderKey;
    /// Where the last export went, for the next save dialog.
    QString m_exportFolder;

    QWidget *m_topStrip = nullptr;
    QLabel *m_logo = nullptr;
    QPushButton *m_chooseTableButton = nullptr;
    QComboBox *m_captionModeBox = nullptr;
    QPushButton *m_refreshButton = nullptr;
    QPushButton *m_filterButton = nullptr;
    QPushButton *m_columnsButton = nullptr;
    QWidget *m_bottomStrip = nullptr;
    QLabel *m_tableLabel = nullptr;
    QLabel *m_rowCountLabel = nullptr;
    QPushButton *m_editButton = nullptr;
    QPushButton *m_exportButton = nullptr;
    QPushButton *m_journalButton = nullptr;
    QPushButton *m_scriptButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QComboBox *m_resultBox = nullptr;
    FlexGridView *m_viewGridView = nullptr;
    EditGrid *m_editGridView = nullptr;
    FindBar *m_findBar = nullptr;
    QWidget *m_filterStrip = nullptr;
    QLabel *m_filterLabel = nullptr;
    QPushButton *m_clearFilterButton = nullptr;
    std::unique_ptr<FindTarget> m_viewFind;
    std::unique_ptr<FindTarget> m_editFind;

    std::unique_ptr<TablePicker> m_picker;
    std::unique_ptr<FilterDialog> m_filter;
    std::unique_ptr<ScriptWindow> m_scriptWindow;
    /// The accepted script's trial result, used by the load that follows it.
    std::shared_ptr<ResultSet> m_scriptResult;
    /// How long the accepted script's trial run took (part of the load that shows it).
    qint64 m_scriptResultMs = 0;
    /// The result of the accepted script when it may not run again (it is not
    /// one reading SELECT): what reloads show instead of running it again.
    std::shared_ptr<ResultSet> m_keptScriptResult;
    /// The script's result on screen that holds its other results (null when none).
    std::shared_ptr<ResultSet> m_results;
    int m_resultShown = 0; ///< its result on screen (0: the first)
    /// Fills and shows 结果 for the script's result just loaded (hides it for null or one result).
    void showResultChooser(std::shared_ptr<ResultSet> rs);
    bool m_loading = false;
    LoadProgress *m_progressOverride = nullptr;
    int m_progressDelayMs = 500;
    QString m_rowCountText;
    TableLoad *m_load = nullptr; // the load under way
};

} // namespace nv

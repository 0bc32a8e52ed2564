#pragma once

#include "connection/ViewState.h"
#include "tableview/Layout.h"

#include <QColor>
#include <QWidget>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace nv {

class EditGrid;
class FlexGrid;
class FlexGridView;
class FrmTableName;
class LoadProgress;
class ResultSet;
class frmExecSQL;
class frmFilter;

/// The table view: the one document window of the main window. It shows
/// one table's rows (table mode) or the result of the last accepted script
/// (script mode) in the view grid, whose three fixed header rows carry the
/// dictionary's captions, the field names and the type texts, and the same
/// rows in the edit grid in edit mode. Its dialogs write the public view
/// state while they are open; after each one closes the window decides
/// whether to reload.
class mdiTableData : public QWidget, public ViewState {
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

    /// Builds the window and runs its load (default table, InitView, first load).
    explicit mdiTableData(QWidget *parent = nullptr);
    ~mdiTableData() override;

    /// The window's load: the product's default table, then InitView.
    void FormLoad();
    /// Start-up initialisation (picker loaded unseen, mode "中英文", empty
    /// table label, table mode, logo tooltip), then LoadTableData.
    void InitView();
    /// (Re)loads the view grid in the current mode from the view state. A
    /// failing load is reported with the database's message and leaves the
    /// grid empty. Returns false when nothing was loaded. A read that takes
    /// long shows the progress window; stopping it shows the rows read so
    /// far, and lblRowCount says that they are only part of the table.
    bool LoadTableData();

    // Event handlers, public so the window can be driven as the user would.
    void CmdSelTableClick();
    void cboZYWClick();
    void cmdRefreshClick();
    void cmdFilterClick();
    void cmdSettingClick();
    void cmdExecSQLClick();
    void cmdExportClick();
    void cmdChargeClick();
    void grdTableDataDblClick();
    void imgLogoClick();

    FlexGrid &viewGrid() const;
    FlexGridView &viewGridView() const { return *grdTableData; }
    EditGrid &editGrid() const { return *DataGrid; }
    /// True while the edit grid is shown.
    bool isEditMode() const;
    /// Lays the controls out for the current size (also on every resize).
    void applyLayout();

    /// Told of every load's read instead of the progress window when set
    /// (not owned; null gives the window back).
    void setLoadProgress(LoadProgress *p) { m_progressOverride = p; }
    /// How long a load reads before its progress window appears (ms).
    void setProgressDelayMs(int ms) { m_progressDelayMs = ms; }
    /// Rows and time of the last load, as lblRowCount shows them (in full;
    /// the label cuts it short where the strip has no room).
    QString rowCountText() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void setChargeColour(const QColor &colour);
    void emptyViewGrid();
    void reportNotUpdatable();
    void showLoadSummary(const QString &text, bool partial);
    /// The resize rules' input read from the controls as they stand.
    LayoutInput layoutInput() const;
    /// Puts lblRowCount right after lblTablename, cut short before the right-hand group.
    void placeRowCount();
    void placeRowCount(int leftTwips);
    /// Writes the edit grid's waiting edits; false (after its message) when that fails.
    bool submitEdits();

    QWidget *picToolTop = nullptr;
    QLabel *imgLogo = nullptr;
    QPushButton *CmdSelTable = nullptr;
    QComboBox *cboZYW = nullptr;
    QPushButton *cmdRefresh = nullptr;
    QPushButton *cmdFilter = nullptr;
    QPushButton *cmdSetting = nullptr;
    QWidget *picToolBotton = nullptr;
    QLabel *lblRowCount = nullptr;
    QPushButton *cmdCharge = nullptr;
    QPushButton *cmdExport = nullptr;
    QPushButton *cmdExecSQL = nullptr;
    FlexGridView *grdTableData = nullptr;
    EditGrid *DataGrid = nullptr;

    std::unique_ptr<FrmTableName> m_picker;
    std::unique_ptr<frmFilter> m_filter;
    std::unique_ptr<frmExecSQL> m_execSql;
    /// The accepted script's trial result, used by the load that follows it.
    std::shared_ptr<ResultSet> m_scriptResult;
    /// How long the accepted script's trial run took (part of the load that shows it).
    qint64 m_scriptResultMs = 0;
    LoadProgress *m_progressOverride = nullptr;
    int m_progressDelayMs = 500;
    QString m_rowCountText;
};

} // namespace nv

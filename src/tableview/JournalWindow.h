#pragma once

#include "journal/Journal.h"
#include "journal/JournalUndo.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace nv {

class FlexGrid;
class Session;

/// The window of the edit journal (修改记录): its entries newest first,
/// restricted by default to the session's account set (its database and the
/// catalog beside it) and the table the view shows, searched by table, column and value text; 撤销 puts the
/// chosen entries back (UndoOutcome), 导出 writes them to a file (as the
/// table view's export does). Shown modally.
class JournalWindow : public QDialog {
    Q_OBJECT
public:
    /// table: the table the view shows, the default table filter (empty: none).
    JournalWindow(Journal &journal, Session &session, const QString &table, QWidget *parent = nullptr);
    ~JournalWindow() override;

    /// Reads the entries again with the filters as they are set.
    void refresh();
    /// 撤销: asks, puts the chosen entries back and says what became of each.
    void undoSelected();
    /// 导出: the chosen entries (all listed when none is chosen) into a file.
    void exportSelected();

    /// The entries listed, newest first.
    const std::vector<JournalEntry> &shownEntries() const { return m_entries; }
    std::vector<qint64> selectedEntries() const;
    /// Chooses the listed entries with these ids (others are let go).
    void selectEntries(const std::vector<qint64> &ids);
    /// The tables an undo from this window changed (for the view's reload).
    const QStringList &touchedTables() const { return m_touched; }
    /// What the last undo did, entry by entry.
    const std::vector<UndoOutcome> &lastUndo() const { return m_lastUndo; }
    /// The chosen entries as the export writes them: a header row, then one row an entry.
    void fillExportGrid(FlexGrid &grid) const;

    QTableView &list() const { return *m_list; }

private:
    Journal &m_journal;
    Session &m_session;
    QString m_table;
    /// The account set's database and the catalog beside it.
    std::vector<JournalLabel> m_accountSet;
    std::vector<JournalEntry> m_entries;
    QStringList m_touched;
    std::vector<UndoOutcome> m_lastUndo;
    QString m_exportFolder;

    QLineEdit *m_searchEdit = nullptr;
    QComboBox *m_accountBox = nullptr;
    QComboBox *m_tableBox = nullptr;
    QTableView *m_list = nullptr;
    QStandardItemModel *m_model = nullptr;
    QLabel *m_countLabel = nullptr;
    QPushButton *m_undoButton = nullptr, *m_exportButton = nullptr, *m_closeButton = nullptr;
};

/// The dictionary's category save as the undo's writer of a List entry.
ListWriter categoryListWriter();

} // namespace nv

#pragma once

#include "tableview/ScriptWindowHistory.h"
#include "tableview/ScriptWindowText.h"
#include "tableview/SqlEditor.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

namespace nv {

class Connection;
class LoadProgress;
class ResultSet;
struct BatchOutcome;

/// Tries a script on a connection: an empty text when it runs, the
/// database's error description when it does not. The script runs once;
/// when kept is given it receives the open result (client-side, static,
/// optimistic), so that whoever shows the result need not run the script
/// again. Otherwise it runs as a read-only static result, closed at once.
/// progress, when given, is told how the rows are read and can stop the
/// read (the kept result is then partial). batches, when given, receives
/// what became of each batch of a script of several (ResultSet::batchOutcomes).
/// The dictionary's tables (数据库表文档) and the fields of the field table,
/// for the script editor. \throws DbError
std::shared_ptr<SqlCompletion> dictionaryCompletion(Connection &dictionary, const QString &fieldTable);

/// Runs the script; the error's text, empty when it ran. errorLine (may be
/// null) gets the line of its batch the server named for the error (0: none).
QString testScript(const QString &script, Connection *conn, std::shared_ptr<ResultSet> *kept = nullptr,
                   LoadProgress *progress = nullptr, std::vector<BatchOutcome> *batches = nullptr,
                   int *errorLine = nullptr);

/// The script window. 执行 tries the script on the connection it was given;
/// a rejected script is reported and the window stays open, an accepted one
/// is handed over (takeScript) and the window hides, keeping the trial run's
/// result for the view's load. A trial run
/// that takes long shows the progress window; stopping it keeps the rows
/// read so far as the (partial) result.
class ScriptWindow : public QDialog {
    Q_OBJECT
public:
    explicit ScriptWindow(QWidget *parent = nullptr);
    ~ScriptWindow() override;

    /// The connection 执行 runs on (not owned; may be null).
    void setConnection(Connection *conn) { m_connection = conn; }
    /// The dictionary whose tables and fields the editor completes and
    /// explains (read at the next display; not owned; may be null).
    void setDictionary(Connection *dictionary, const QString &fieldTable);
    void setScriptText(const QString &text);
    QString scriptText() const;
    /// The script accepted last, handed over once.
    std::optional<QString> takeScript() { return std::exchange(m_script, std::nullopt); }

    void run();
    void leave();
    /// 打开: a .sql file chosen in a file dialog replaces the text (UTF-8 or
    /// GBK, as the file holds it; the text shown before stays in the history).
    void openFile();
    /// 保存: the text into a .sql file chosen in a file dialog, in the
    /// encoding of the file it came from (UTF-8 for a new one).
    void saveFile();
    /// Ctrl+Up / Ctrl+Down: the previous / next script of the history.
    void showOlderScript();
    void showNewerScript();

    ScriptHistory &history() { return m_history; }
    SqlEditor &editor() const { return *m_scriptEdit; }
    void done(int result) override;

    /// The result of the script accepted last, handed over once (null after).
    std::shared_ptr<ResultSet> takeResult();
    /// Milliseconds the accepted script's trial run took.
    qint64 resultMs() const { return m_resultMs; }
    /// Told of the trial run instead of the progress window when set (not owned).
    void setLoadProgress(LoadProgress *p) { m_progressOverride = p; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeControls();
    /// The drop-down's items from the history, its current item the text shown.
    void fillHistoryBox();
    void historyChosen(int index);
    /// Asks before a statement that changes every row of its table; false when the user says no.
    bool confirmUnguardedWrites(const QString &script);
    void showScript(const QString &text);

    Connection *m_connection = nullptr;
    Connection *m_dictionary = nullptr;
    QString m_fieldTable;
    bool m_completionRead = false;
    std::optional<QString> m_script;
    SqlEditor *m_scriptEdit;
    QPushButton *m_runButton, *m_exitButton, *m_openButton, *m_saveButton;
    QLabel *m_historyLabel;
    QComboBox *m_historyBox;
    ScriptHistory m_history;
    bool m_fillingHistory = false;
    QString m_filePath;
    ScriptEncoding m_fileEncoding = ScriptEncoding::Utf8;
    std::shared_ptr<ResultSet> m_result;
    qint64 m_resultMs = 0;
    LoadProgress *m_progressOverride = nullptr;
};

} // namespace nv

#pragma once

#include "tableview/SqlEditor.h"

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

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
QString testScript(const QString &script, Connection *conn, std::shared_ptr<ResultSet> *kept = nullptr,
                   LoadProgress *progress = nullptr, std::vector<BatchOutcome> *batches = nullptr);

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
    void setScriptText(const QString &text);
    QString scriptText() const;
    /// The script accepted last, handed over once.
    std::optional<QString> takeScript() { return std::exchange(m_script, std::nullopt); }

    void run();
    void leave();

    /// The result of the script accepted last, handed over once (null after).
    std::shared_ptr<ResultSet> takeResult();
    /// Milliseconds the accepted script's trial run took.
    qint64 resultMs() const { return m_resultMs; }
    /// Told of the trial run instead of the progress window when set (not owned).
    void setLoadProgress(LoadProgress *p) { m_progressOverride = p; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Connection *m_connection = nullptr;
    std::optional<QString> m_script;
    SqlEditor *m_scriptEdit;
    QPushButton *m_runButton, *m_exitButton;
    std::shared_ptr<ResultSet> m_result;
    qint64 m_resultMs = 0;
    LoadProgress *m_progressOverride = nullptr;
};

} // namespace nv

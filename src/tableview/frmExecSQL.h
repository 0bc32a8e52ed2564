#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace nv {

class Connection;
class ResultSet;
struct ViewState;

/// Tries a script on a connection: an empty text when it runs, the
/// database's error description when it does not. The script runs once;
/// when kept is given it receives the open result (client-side, static,
/// optimistic), so that whoever shows the result need not run the script
/// again. Otherwise the result is closed.
QString TestScript(const QString &script, Connection *conn, std::shared_ptr<ResultSet> *kept = nullptr);

/// The script window. 执行 tries the script on the connection of the view's
/// strDBSource; a rejected script is reported and the window stays open, an
/// accepted one sets the view's strExecSQL and iType = 1 and the window
/// hides, keeping the trial run's result for the view's load.
class frmExecSQL : public QDialog {
    Q_OBJECT
public:
    explicit frmExecSQL(ViewState *view, QWidget *parent = nullptr);
    ~frmExecSQL() override;

    QPlainTextEdit *txtSQL;

    void cmdRunClick();
    void cmdExitClick();

    /// The result of the script accepted last, handed over once (null after).
    std::shared_ptr<ResultSet> takeResult();

protected:
    void showEvent(QShowEvent *event) override;

private:
    ViewState *m_view;
    QPushButton *cmdRun, *cmdExit;
    std::shared_ptr<ResultSet> m_result;
};

} // namespace nv

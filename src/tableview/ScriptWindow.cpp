#include "tableview/ScriptWindow.h"

#include "dictionary/DialogShape.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "ui/LoadProgressDialog.h"
#include "db/ResultSet.h"
#include "db/WriteJournal.h"
#include "journal/Journal.h"
#include "ui/UiSeam.h"
#include "tableview/ViewQuery.h"

#include <QElapsedTimer>
#include <QPushButton>

namespace nv {

using dict::place;

QString testScript(const QString &script, Connection *conn, std::shared_ptr<ResultSet> *kept, LoadProgress *progress,
                   std::vector<BatchOutcome> *batches)
{
    if (kept)
        kept->reset();
    if (batches)
        batches->clear();
    std::shared_ptr<ResultSet> rs;
    try {
        if (!conn)
            throw DbError(QStringLiteral("没有打开的数据库连接，请重新注册。"));
        rs = std::make_shared<ResultSet>();
        rs->setProgress(progress);
        rs->setWaitText(QStringLiteral("正在执行脚本……"));
        if (kept) {
            // The kept result is the one the view shows and edits: client-side, optimistic.
            rs->openScript(script, conn, ResultMode::Editable);
        } else {
            rs->openScript(script, conn);
        }
        rs->setProgress(nullptr);
        if (batches)
            *batches = rs->batchOutcomes();
        if (kept)
            *kept = std::move(rs);
        else if (rs->state() == 1)
            rs->close();
    } catch (const DbError &e) {
        if (batches && rs)
            *batches = rs->batchOutcomes();
        return e.description().isEmpty() ? QStringLiteral("未知错误") : e.description();
    }
    return {};
}

ScriptWindow::ScriptWindow(QWidget *parent) : QDialog(parent)
{
    dict::shapeFixedDialog(this, QStringLiteral("frmExecSQL"), QStringLiteral("脚本编辑器"), 9585, 4350);

    m_scriptEdit = new SqlEditor(this);
    m_scriptEdit->setObjectName(QStringLiteral("txtSQL"));
    m_scriptEdit->setAccessibleName(QStringLiteral("脚本"));
    place(m_scriptEdit, 120, 120, 9255, 3615);

    m_runButton = dict::plainButton(QStringLiteral("cmdRun"), QStringLiteral("执行(&Y)"), this);
    place(m_runButton, 7320, 3960, 1005, 300);
    m_exitButton = dict::plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(m_exitButton, 8400, 3960, 1005, 300);

    connect(m_runButton, &QPushButton::clicked, this, &ScriptWindow::run);
    connect(m_exitButton, &QPushButton::clicked, this, &ScriptWindow::leave);
}

ScriptWindow::~ScriptWindow() = default;

void ScriptWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    dict::centreOnScreen(this);
}

void ScriptWindow::run()
{
    const QString script = m_scriptEdit->toPlainText();
    std::shared_ptr<ResultSet> result;
    LoadProgress *progress = m_progressOverride;
    // A script that may change data is journaled before it runs, or does not run.
    std::optional<JournaledWrite> journaled;
    try {
        journaled.emplace(journalScript(m_connection, script));
    } catch (const DbError &e) {
        ui::messageBox(e.description(), ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return;
    }
    QElapsedTimer clock;
    clock.start();
    std::vector<BatchOutcome> batches;
    const QString error = testScript(script, m_connection, &result, progress, &batches);
    const qint64 ms = clock.elapsed();
    // The journal tells the rows changed and, for batches, what became of each.
    const qint64 rows = !batches.empty() ? batchRowsChanged(batches) : result ? result->rowsAffected() : -1;
    if (error.isEmpty())
        journaled->done(rows, batchOutcomeText(batches));
    else
        journaled->failed(DbError(error), rows);
    if (!error.isEmpty()) {
        ui::messageBox(QStringLiteral("脚本有误，请查看！") + QStringLiteral("\r\n") + error, ui::Icon::Exclamation, {},
                   ui::Buttons::Ok, this);
        return;
    }
    // A read the user cancelled is no result: the script stays here, to be
    // run again or changed, and the view keeps what it shows.
    if (result && result->isPartial() && result->partialReason().isEmpty()) {
        ui::messageBox(QStringLiteral("已取消执行，脚本的结果没有显示。脚本仍在编辑器中，可以修改后再执行。"),
                       ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return;
    }
    m_result = std::move(result);
    m_resultMs = ms;
    m_script = script;
    accept();
}

void ScriptWindow::setScriptText(const QString &text)
{
    m_scriptEdit->setPlainText(text);
}

QString ScriptWindow::scriptText() const
{
    return m_scriptEdit->toPlainText();
}

void ScriptWindow::leave()
{
    reject();
}

std::shared_ptr<ResultSet> ScriptWindow::takeResult()
{
    return std::move(m_result);
}

} // namespace nv

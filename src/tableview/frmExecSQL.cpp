/*
 * Lets the user type a script, runs it once on the view's connection and keeps the open result for
 * the view. cmdRunClick calls TestScript, which turns a DbError into text; an empty text means
 * success, and then the result, its run time and the script are stored and the window closes with
 * accept. The caller collects the result through takeResult afterwards, so the script need not run
 * twice.
 */
#include "tableview/frmExecSQL.h"

#include "connection/ViewState.h"
#include "dictionary/DialogShape.h"
#include "platform/Connection.h"
#include "platform/DbError.h"
#include "platform/LoadProgressDialog.h"
#include "platform/ResultSet.h"
#include "platform/Ui.h"
#include "tableview/ViewQuery.h"

#include <QElapsedTimer>
#include <QPushButton>

namespace nv {

using dict::place;

QString TestScript(const QString &script, Connection *conn, std::shared_ptr<ResultSet> *kept, LoadProgress *progress)
{
    // Emptied before anything can fail, so that after an error the caller does not hold an older
    // script's result.
    if (kept)
        kept->reset();
    try {
        if (!conn)
            throw DbError(QStringLiteral("没有打开的数据库连接，请重新注册。"));
        auto rs = std::make_shared<ResultSet>();
        rs->setProgress(progress);
        if (kept) {
            // The kept result is the one the view shows and edits: client-side, optimistic.
            rs->setCursorLocation(adUseClient);
            rs->open(script, conn, adOpenStatic, adLockOptimistic, -1);
        } else {
            // Without kept the result is closed again below and nobody edits it, so a read-only
            // lock is enough.
            rs->open(script, conn, adOpenStatic, adLockReadOnly, -1);
        }
        rs->setProgress(nullptr);
        if (kept)
            *kept = std::move(rs);
        else if (rs->state() == 1)
            rs->close();
    } catch (const DbError &e) {
        // An empty return stands for success, so an error without a description must still yield
        // some text or the script would pass as accepted.
        return e.description().isEmpty() ? QStringLiteral("未知错误") : e.description();
    }
    return {};
}

frmExecSQL::frmExecSQL(ViewState *view, QWidget *parent) : QDialog(parent), m_view(view)
{
    dict::shapeFixedDialog(this, QStringLiteral("frmExecSQL"), QStringLiteral("脚本编辑器"), 9585, 4350);

    txtSQL = new SqlEditor(this);
    txtSQL->setObjectName(QStringLiteral("txtSQL"));
    txtSQL->setAccessibleName(QStringLiteral("脚本"));
    place(txtSQL, 120, 120, 9255, 3615);

    cmdRun = dict::plainButton(QStringLiteral("cmdRun"), QStringLiteral("执行(&Y)"), this);
    place(cmdRun, 7320, 3960, 1005, 300);
    cmdExit = dict::plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(cmdExit, 8400, 3960, 1005, 300);

    connect(cmdRun, &QPushButton::clicked, this, &frmExecSQL::cmdRunClick);
    connect(cmdExit, &QPushButton::clicked, this, &frmExecSQL::cmdExitClick);
}

frmExecSQL::~frmExecSQL() = default;

void frmExecSQL::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    dict::centreOnScreen(this);
}

void frmExecSQL::cmdRunClick()
{
    const QString script = txtSQL->toPlainText();
    const QString label = m_view ? m_view->strDBSource : QString();
    std::shared_ptr<ResultSet> result;
    LoadProgress *progress = m_progressOverride;
    if (!progress) {
        // The progress window is made at the first run and used again for later ones; an override
        // takes its place entirely.
        if (!m_progress)
            m_progress = std::make_unique<LoadProgressDialog>(this, QStringLiteral("正在执行脚本……"));
        progress = m_progress.get();
    }
    QElapsedTimer clock;
    clock.start();
    const QString error = TestScript(script, ConnectionFor(label), &result, progress);
    const qint64 ms = clock.elapsed();
    if (!error.isEmpty()) {
        ui::MsgBox(QStringLiteral("脚本有误，请查看！") + QStringLiteral("\r\n") + error, ui::Icon::Exclamation, {},
                   ui::Buttons::Ok, this);
        // Returning without accept keeps the window open with the script still in it, and the
        // view's state is unchanged.
        return;
    }
    m_result = std::move(result);
    m_resultMs = ms;
    if (m_view) {
        // The view's load runs strExecSQL only while iType is not 0, so both are set together.
        m_view->strExecSQL = script;
        m_view->iType = 1;
    }
    accept();
}

void frmExecSQL::cmdExitClick()
{
    reject();
}

std::shared_ptr<ResultSet> frmExecSQL::takeResult()
{
    // Moving out leaves m_result null, so a second call cannot hand over the same result.
    return std::move(m_result);
}

} // namespace nv

/*
 * Lets the user write, recall, load, save and run SQL scripts in a dialog. run() puts the text in
 * the history, asks about writes without a WHERE, opens a journal entry, executes through
 * testScript and settles the entry. A failed or cancelled run keeps the dialog open; any other
 * stores its result and accepts the dialog, after which takeResult() hands the result over. The
 * history box, the Ctrl+arrow keys and file opening share m_history, whose position decides which
 * item the box shows.
 */
#include "tableview/ScriptWindow.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/ResultSet.h"
#include "db/WriteJournal.h"
#include "dictionary/DialogShape.h"
#include "dictionary/DialogSize.h"
#include "dictionary/DictStatements.h"
#include "grid/FlexGrid.h"
#include "journal/Journal.h"
#include "tableview/ViewQuery.h"
#include "ui/LoadProgressDialog.h"
#include "ui/UiSeam.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>

namespace nv {

using dict::place;

namespace {
// The constructor and done() must use the same key, or a stored size is not found again.
const QString SizeKey = QStringLiteral("ScriptWindow");
const QString FileFilter = QStringLiteral("SQL 脚本 (*.sql);;所有文件 (*)");
} // namespace

// Tables are read for all categories, fields only when a field table is named. A DbError passes
// through to showEvent, which then leaves the editor without completion.
std::shared_ptr<SqlCompletion> dictionaryCompletion(Connection &dictionary, const QString &fieldTable)
{
    auto completion = std::make_shared<SqlCompletion>();
    auto tables = dict::openTableList(dictionary, dict::tableListFor(dict::AllCategories, 0, QString()));
    for (qint64 r = 0; r < tables->recordCount(); ++r)
        completion->addTable(tables->textAt(r, 0), tables->textAt(r, 1));
    tables->close();
    if (!fieldTable.isEmpty()) {
        const dict::FieldIndex fields = dict::FieldIndex::load(dictionary, fieldTable);
        for (const dict::FieldEntry &e : fields.entries())
            completion->addField(e.table, e.field, e.caption);
    }
    return completion;
}

// Returns an empty string on success and the error's description otherwise, so callers need not
// catch the DbError of a failed run. The pointers may be null; those given for results, batches
// and error line are reset first, so nothing of an earlier run remains in them.
QString testScript(const QString &script, Connection *conn, std::shared_ptr<ResultSet> *kept, LoadProgress *progress,
                   std::vector<BatchOutcome> *batches, int *errorLine)
{
    if (errorLine)
        *errorLine = 0;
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
        // A kept result outlives this call, so it lets go of the caller's progress object here.
        rs->setProgress(nullptr);
        // Has to come before the move below, which leaves rs empty.
        if (batches)
            *batches = rs->batchOutcomes();
        if (kept)
            *kept = std::move(rs);
        else if (rs->state() == 1)
            rs->close();
    } catch (const DbError &e) {
        // rs is still null when there was no connection. Otherwise the outcomes are passed on
        // despite the failure, because run() needs them for the row count and the error line.
        if (batches && rs)
            *batches = rs->batchOutcomes();
        if (errorLine)
            *errorLine = e.line();
        // An error without a description must not come back empty, as that would read as success.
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

    m_historyLabel = new QLabel(QStringLiteral("历史(&H)"), this);
    m_historyLabel->setObjectName(QStringLiteral("lblHistory"));
    m_historyLabel->setTextFormat(Qt::PlainText);
    m_historyBox = new QComboBox(this);
    m_historyBox->setObjectName(QStringLiteral("cboHistory"));
    m_historyBox->setToolTip(QStringLiteral("本次和以前执行过的脚本（Ctrl+↑ / Ctrl+↓）"));
    m_historyBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_historyLabel->setBuddy(m_historyBox);
    m_openButton = dict::plainButton(QStringLiteral("cmdOpen"), QStringLiteral("打开(&O)"), this);
    m_openButton->setToolTip(QStringLiteral("打开 .sql 文件"));
    m_saveButton = dict::plainButton(QStringLiteral("cmdSave"), QStringLiteral("保存(&S)"), this);
    m_saveButton->setToolTip(QStringLiteral("把脚本保存为 .sql 文件"));
    m_runButton->setToolTip(QStringLiteral("执行脚本（Ctrl+Enter 或 F5）"));

    setTabOrder(m_scriptEdit, m_historyBox);
    setTabOrder(m_historyBox, m_openButton);
    setTabOrder(m_openButton, m_saveButton);
    setTabOrder(m_saveButton, m_runButton);
    setTabOrder(m_runButton, m_exitButton);

    connect(m_runButton, &QPushButton::clicked, this, &ScriptWindow::run);
    connect(m_exitButton, &QPushButton::clicked, this, &ScriptWindow::leave);
    connect(m_openButton, &QPushButton::clicked, this, &ScriptWindow::openFile);
    connect(m_saveButton, &QPushButton::clicked, this, &ScriptWindow::saveFile);
    // activated is also emitted when the item already shown is chosen again, so historyChosen can
    // run for an unchanged index.
    connect(m_historyBox, &QComboBox::activated, this, &ScriptWindow::historyChosen);
    m_scriptEdit->installEventFilter(this);
    m_scriptEdit->viewport()->installEventFilter(this);

    dict::makeResizable(this, SizeKey);
    // Every control must exist by now, since placeControls sets the geometry of each one without a
    // null check.
    placeControls();
    fillHistoryBox();
}

// Adds the dialog's growth in pixels to the design positions in twips; the last four arguments say
// how much goes to left, top, width and height. With a growth of 100 by 40 the editor gains both,
// the history box moves down 40 and widens by 100, and the buttons move right 100 and down 40.
void ScriptWindow::placeControls()
{
    const QSize grow = dict::growthOf(this);
    const int dx = grow.width(), dy = grow.height();
    const auto at = [](QWidget *w, int left, int top, int width, int height, int px, int py, int pw, int ph) {
        w->setGeometry(twipsToPixels(left) + px, twipsToPixels(top) + py, twipsToPixels(width) + pw,
                       twipsToPixels(height) + ph);
    };
    at(m_scriptEdit, 120, 120, 9255, 3615, 0, 0, dx, dy);
    at(m_historyLabel, 120, 3990, 690, 240, 0, dy, 0, 0);
    at(m_historyBox, 810, 3960, 3510, 300, 0, dy, dx, 0);
    at(m_openButton, 4440, 3960, 1005, 300, dx, dy, 0, 0);
    at(m_saveButton, 5520, 3960, 1005, 300, dx, dy, 0, 0);
    at(m_runButton, 7320, 3960, 1005, 300, dx, dy, 0, 0);
    at(m_exitButton, 8400, 3960, 1005, 300, dx, dy, 0, 0);
}

void ScriptWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

// Accepting, rejecting and closing the dialog all end in done(), so the size is stored on each of
// these ways out.
void ScriptWindow::done(int result)
{
    dict::storeDialogSize(this, SizeKey);
    QDialog::done(result);
}

bool ScriptWindow::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_scriptEdit || watched == m_scriptEdit->viewport()) && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Enter on the keypad carries KeypadModifier, which would make the exact comparison with
        // ControlModifier fail.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if ((enter && mods == Qt::ControlModifier) || (key->key() == Qt::Key_F5 && mods == Qt::NoModifier)) {
            run();
            // A key handled here must not reach the editor as well, which would act on it a second
            // time.
            return true;
        }
        if (mods == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            if (key->key() == Qt::Key_Up)
                showOlderScript();
            else
                showNewerScript();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Callers move m_history first, because refilling the box reads the position from it. The cursor
// goes to the end of the last line.
void ScriptWindow::showScript(const QString &text)
{
    m_scriptEdit->setPlainText(text);
    m_scriptEdit->setCursorPosition(m_scriptEdit->lines() - 1, m_scriptEdit->text(m_scriptEdit->lines() - 1).size());
    fillHistoryBox();
}

void ScriptWindow::showOlderScript()
{
    QString text;
    if (m_history.older(scriptText(), &text))
        showScript(text);
}

void ScriptWindow::showNewerScript()
{
    QString text;
    if (m_history.newer(&text))
        showScript(text);
}

void ScriptWindow::historyChosen(int index)
{
    // Keeps signals caused by refilling the box from being taken as a choice.
    if (m_fillingHistory)
        return;
    // Item 0 stands for the current script, which m_history marks with a negative position. The
    // loop steps forward until that is reached and keeps the text of the last step. If the walk
    // was there already, text stays null and the editor is left alone.
    if (index == 0) {
        QString text;
        while (m_history.position() >= 0 && m_history.newer(&text)) {
        }
        if (!text.isNull())
            showScript(text);
        return;
    }
    // Item 0 shifts the scripts by one, so item 3 selects script 2. The editor's present text is
    // handed over along with it.
    showScript(m_history.select(index - 1, scriptText()));
}

void ScriptWindow::fillHistoryBox()
{
    m_fillingHistory = true;
    m_historyBox->clear();
    m_historyBox->addItem(QStringLiteral("（当前脚本）"));
    const QStringList scripts = m_history.scripts();
    for (int i = 0; i < scripts.size(); ++i) {
        QString line = scripts[i].simplified();
        // A line of 81 characters or more is cut to 79 and an ellipsis, so the text stays within
        // 80.
        if (line.size() > 80)
            line = line.left(79) + QStringLiteral("…");
        // The script's text is filled in last, so a percent sign and digit inside it are not taken
        // for a placeholder.
        m_historyBox->addItem(QStringLiteral("%1. %2").arg(i + 1).arg(line));
        m_historyBox->setItemData(i + 1, ui::plainToolTip(scripts[i].left(2000)), Qt::ToolTipRole);
    }
    // A position of -1 gives item 0, the current script; position 0 gives item 1.
    m_historyBox->setCurrentIndex(m_history.position() + 1);
    m_historyBox->setAccessibleName(QStringLiteral("历史"));
    m_fillingHistory = false;
}

void ScriptWindow::openFile()
{
    QFileDialog dialog(this, QStringLiteral("打开脚本"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(FileFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!m_filePath.isEmpty())
        dialog.setDirectory(QFileInfo(m_filePath).absolutePath());
    if (ui::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::messageBox(QStringLiteral("无法打开文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                       ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return;
    }
    const QByteArray bytes = file.readAll();
    ScriptEncoding encoding = ScriptEncoding::Utf8;
    const QString text = decodeScript(bytes, &encoding);
    // The text shown before is not lost: it stays one step back.
    m_history.add(scriptText());
    m_history.startWalk(text);
    // Path and encoding are kept together, since saveFile falls back on this encoding when the
    // same path is chosen again.
    m_filePath = path;
    m_fileEncoding = encoding;
    showScript(text);
    // showScript leaves the cursor at the end, but a file just opened is shown from its start.
    m_scriptEdit->setCursorPosition(0, 0);
}

void ScriptWindow::saveFile()
{
    QFileDialog dialog(this, QStringLiteral("保存脚本"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(FileFilter);
    dialog.setDefaultSuffix(QStringLiteral("sql"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    if (!m_filePath.isEmpty())
        dialog.selectFile(m_filePath);
    if (ui::execModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    const QString text = scriptText();
    // A file written over keeps its encoding; a new one is UTF-8.
    ScriptEncoding encoding = path == m_filePath ? m_fileEncoding : ScriptEncoding::Utf8;
    // What the file holds now outranks the remembered encoding. A missing, unreadable or empty
    // file leaves the choice made above.
    if (QFile existing(path); existing.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = existing.read(1 << 20);
        if (!bytes.isEmpty())
            decodeScript(bytes, &encoding);
    }
    if (!canEncode(text, encoding)) {
        // Nothing typed is dropped: a text GBK cannot hold is kept as UTF-8.
        encoding = ScriptEncoding::Utf8Bom;
        ui::messageBox(QStringLiteral("脚本中有 GBK 编码无法保存的字符，文件改存为 UTF-8 编码。"),
                       ui::Icon::Information, {}, ui::Buttons::Ok, this);
    }
    // QSaveFile replaces the target only in commit(), so a failed write leaves the old file as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeScript(text, encoding)) < 0 || !file.commit()) {
        ui::messageBox(QStringLiteral("无法保存文件 %1：%2").arg(QDir::toNativeSeparators(path), file.errorString()),
                       ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return;
    }
    // Reached only after a successful commit, so a failed save does not change which file the
    // editor remembers.
    m_filePath = path;
    m_fileEncoding = encoding;
}

// Asks once for each unguarded write, in the order found, and stops at the first answer other than
// Yes: two such statements need two confirmations. A script without any passes unasked.
bool ScriptWindow::confirmUnguardedWrites(const QString &script)
{
    for (const UnguardedWrite &w : unguardedWrites(script)) {
        const QString what = w.verb == QLatin1String("UPDATE") ? QStringLiteral("修改") : QStringLiteral("删除");
        const QString text =
            QStringLiteral("%1 语句没有 WHERE 条件，将%2表 %3 的所有行。\r\n确实要执行吗？").arg(w.verb, what, w.table);
        if (ui::messageBox(text, ui::Icon::Question, {}, ui::Buttons::YesNo, this) != ui::Answer::Yes)
            return false;
    }
    return true;
}

ScriptWindow::~ScriptWindow() = default;

// Only marks the completion as unread; the next showEvent reads it. The pointer is kept and used
// then, so the connection must still be alive at that time.
void ScriptWindow::setDictionary(Connection *dictionary, const QString &fieldTable)
{
    if (dictionary != m_dictionary || fieldTable != m_fieldTable)
        m_completionRead = false;
    m_dictionary = dictionary;
    m_fieldTable = fieldTable;
}

void ScriptWindow::showEvent(QShowEvent *event)
{
    if (!m_completionRead && m_dictionary) {
        // Set before the read, so that a failing dictionary is not asked again at every showing,
        // only after setDictionary brings a different connection or field table.
        m_completionRead = true;
        try {
            m_scriptEdit->setCompletion(dictionaryCompletion(*m_dictionary, m_fieldTable));
        } catch (const DbError &) {
            // Without the dictionary the editor completes nothing; the script runs as ever.
            m_scriptEdit->setCompletion(nullptr);
        }
    }
    // Read anew at each showing, so scripts journaled since the last one are offered too.
    m_history.setEarlier(journalScripts(m_connection));
    fillHistoryBox();
    QDialog::showEvent(event);
    dict::centreOnScreen(this);
    m_scriptEdit->setFocus(Qt::OtherFocusReason);
}

void ScriptWindow::run()
{
    const QString script = m_scriptEdit->toPlainText();
    m_scriptEdit->clearErrorMark();
    // A script is kept in the history whether it runs or not.
    m_history.add(script);
    m_history.startWalk(script);
    fillHistoryBox();
    // A journal that cannot record the script refuses it below, without a question first.
    const Journal *journal = Journal::installed();
    if ((!journal || journal->why().isEmpty()) && !confirmUnguardedWrites(script))
        return;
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
    // Started after the question and the journal entry, so the time covers the execution alone and
    // not the user's thinking.
    QElapsedTimer clock;
    clock.start();
    std::vector<BatchOutcome> batches;
    int serverLine = 0;
    const QString error = testScript(script, m_connection, &result, progress, &batches, &serverLine);
    const qint64 ms = clock.elapsed();
    // The journal tells the rows changed and, for batches, what became of each.
    const qint64 rows = !batches.empty() ? batchRowsChanged(batches) : result ? result->rowsAffected() : -1;
    // The entry is settled before any of the returns below. A cancelled read brings no error text
    // and is therefore journaled as done.
    if (error.isEmpty())
        journaled->done(rows, batchOutcomeText(batches));
    else
        journaled->failed(DbError(error), rows);
    if (!error.isEmpty()) {
        // Finds the first failed batch, counted from 0: if two succeed and the third fails, this
        // is 2. Without a failed batch it stays 0, and the error line is sought from the first
        // batch.
        int failed = 0;
        for (size_t b = 0; b < batches.size(); ++b)
            if (batches[b].state == BatchOutcome::State::Failed) {
                failed = int(b);
                break;
            }
        m_scriptEdit->markErrorLine(scriptErrorLine(error, script, failed, serverLine));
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
    // Stored before accept(), so that result, time and script are in place when the modal call
    // returns to the caller.
    m_result = std::move(result);
    m_resultMs = ms;
    m_script = script;
    accept();
}

// Unlike openFile, this does not add the replaced text to the history.
void ScriptWindow::setScriptText(const QString &text)
{
    m_scriptEdit->setPlainText(text);
    m_scriptEdit->clearErrorMark();
    m_history.startWalk(text);
    fillHistoryBox();
}

QString ScriptWindow::scriptText() const
{
    return m_scriptEdit->toPlainText();
}

void ScriptWindow::leave()
{
    reject();
}

// Moves the result out, so a second call gives null until another run has stored one.
std::shared_ptr<ResultSet> ScriptWindow::takeResult()
{
    return std::move(m_result);
}

} // namespace nv

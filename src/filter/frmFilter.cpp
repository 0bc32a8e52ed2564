/*
 * Runs the filter dialog. Loading makes one list row for each shown column of the view grid, and
 * the current row decides which editor frame opens. Add turns the editor's input into a
 * "[word]value" cell of that row, and showing the row again refills the editor from the cell, so
 * input that was not added is lost on moving away. Search reads the cells, never the editor, and
 * puts the result in the view's strCondition. m_loaded decides whether a showing loads the list or
 * keeps the conditions it already holds.
 */
#include "filter/frmFilter.h"

#include "connection/ViewState.h"
#include "filter/ConditionBuilder.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridView.h"
#include "platform/Ui.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace nv {

namespace {

// Joins header captions and also the two bounds of a range inside a cell. ShowConditionEditor
// splits the cell at the same text, so both sides have to use this constant.
const QString Separator = QStringLiteral("--");

/// Shows the word in an editable operator box: its item when it is one,
/// else the word as typed.
void setOperatorWord(QComboBox *box, const QString &word)
{
    const int i = box->findText(word, Qt::MatchExactly);
    // findText gives -1 for a word that is not an item; then the selected index stays and only the
    // edit text changes.
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(word);
}

// Sets the index and the edit text, because in an editable box the text can differ from the
// selected item after typing or setEditText.
void resetOperator(QComboBox *box)
{
    box->setCurrentIndex(0);
    box->setEditText(box->itemText(0));
}

/// Dates are kept in the condition text as ISO yyyy-MM-dd: the server reads
/// that form the same under every Chinese locale, and it compares correctly
/// as text.
QString dateText(const QDate &d) { return d.toString(Qt::ISODate); }

// Text that is no valid ISO date leaves the picker alone. ShowConditionEditor has set today by
// then, so such a bound shows as today.
void setDateFromText(QDateEdit *picker, const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    if (d.isValid())
        picker->setDate(d);
}

} // namespace

frmFilter::frmFilter(ViewState *view, QWidget *parent)
    : QDialog(parent), m_view(view), m_list(std::make_unique<FlexGrid>())
{
    buildControls();
}

// As a child widget grdCondition would otherwise be deleted by the base destructor, after the
// member m_list is gone. Deleting it here also takes it off the parent's child list, so it is not
// deleted twice.
frmFilter::~frmFilter()
{
    // The list view goes before the list it draws.
    delete grdCondition;
}

void frmFilter::showEvent(QShowEvent *event)
{
    if (!m_loaded)
        formLoad();
    QDialog::showEvent(event);
}

void frmFilter::closeEvent(QCloseEvent *event)
{
    // The close box unloads the dialog: the list goes, and the next showing
    // loads it again from the view grid.
    QDialog::closeEvent(event);
    if (event->isAccepted()) {
        // Cleared before the rows go, so that grdConditionRowChange ignores any row change raised
        // by setRows(0).
        m_loaded = false;
        m_editorRow = -1;
        m_list->setRows(0);
        fraNumber->hide();
        fraDate->hide();
        fraText->hide();
    }
}

void frmFilter::formLoad()
{
    m_loaded = true;
    if (const QScreen *s = screen()) {
        QRect r = rect();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    LoadConditionList();
    m_list->setRow(1);
    // Called directly, so the editor is filled even if setRow(1) did not change the current row.
    ShowConditionEditor();
}

void frmFilter::LoadConditionList()
{
    FlexGrid &list = *m_list;
    list.setRedraw(false);
    list.setRows(0);
    list.setCols(3);
    if (grdData) {
        const FlexGrid &data = *grdData;
        for (int c = 0; c < data.cols(); ++c) {
            if (data.colWidth(c) == 0)
                continue;
            QString caption;
            // Joins the header rows that have a height: "A" above "B" gives "A--B". Empty text at
            // the start adds no separator.
            for (int r = 0; r < data.fixedRows(); ++r) {
                if (data.rowHeight(r) == 0)
                    continue;
                if (!caption.isEmpty())
                    caption += Separator;
                caption += data.textMatrix(r, c);
            }
            list.addItem(QString());
            const int row = list.rows() - 1;
            list.setTextMatrix(row, 0, caption);
            // Hidden columns get no row, so list rows and grid columns drift apart. The grid's own
            // index is kept here for ShowConditionEditor to find the column again.
            list.setTextMatrix(row, 2, QString::number(c));
        }
    }
    list.addItem(QStringLiteral("列名\t条件\t列位置"), 0);
    list.setColWidth(0, 2000);
    list.setColWidth(1, 2500);
    list.setColWidth(2, 0);
    // With no column shown, a zero-height blank row gives setRow(1) a target below the header. Its
    // index cell is empty, so toInt fails and no editor opens.
    if (list.rows() == 1) {
        list.addItem(QString());
        list.setRowHeight(1, 0);
    }
    list.setFixedRows(1);
    list.setRedraw(true);
}

void frmFilter::ShowConditionEditor()
{
    const FlexGrid &list = *m_list;
    const int row = list.row();
    if (row < list.fixedRows() || row >= list.rows())
        return;
    m_editorRow = row;
    fraNumber->hide();
    fraDate->hide();
    fraText->hide();

    bool ok = false;
    // Without a usable index all three frames stay hidden; ComposeConditionCell then returns an
    // empty text and Add stores nothing.
    const int c = list.textMatrix(row, 2).toInt(&ok);
    if (!ok || !grdData)
        return;
    const QString cell = list.textMatrix(row, 1);
    switch (ColumnKind(grdData->textMatrix(2, c))) {
    case ValueKind::Number: {
        fraNumber->show();
        resetOperator(cboNumber);
        txtNum1->clear();
        txtNum2->clear();
        txtNum2->hide();
        labNumber->hide();
        if (cell.isEmpty())
            break;
        setOperatorWord(cboNumber, GetOperatorWord(cell));
        const QString value = GetConditionValue(cell);
        // The first separator splits the range, so a negative second bound survives: "5---3"
        // splits at index 1 into "5" and "-3".
        const qsizetype at = value.indexOf(Separator);
        if (at >= 0) {
            txtNum1->setText(value.left(at));
            txtNum2->setText(value.mid(at + Separator.size()));
            txtNum2->show();
            labNumber->show();
        } else {
            txtNum1->setText(value);
        }
        break;
    }
    case ValueKind::Date: {
        fraDate->show();
        resetOperator(cboDate);
        // A picker has no blank state, so pressing Add on an untouched date editor stores today's
        // date.
        date1->setDate(QDate::currentDate());
        date2->setDate(QDate::currentDate());
        date2->hide();
        labDate->hide();
        if (cell.isEmpty())
            break;
        setOperatorWord(cboDate, GetOperatorWord(cell));
        const QString value = GetConditionValue(cell);
        if (value.isEmpty())
            break;
        const qsizetype at = value.indexOf(Separator);
        if (at >= 0) {
            setDateFromText(date1, value.left(at));
            setDateFromText(date2, value.mid(at + Separator.size()));
            date2->show();
            labDate->show();
        } else {
            setDateFromText(date1, value);
        }
        break;
    }
    case ValueKind::Text:
        fraText->show();
        resetOperator(cboText);
        txtText->clear();
        if (!cell.isEmpty()) {
            setOperatorWord(cboText, GetOperatorWord(cell));
            txtText->setText(GetConditionValue(cell));
        }
        break;
    case ValueKind::None:
        break;
    }
}

frmFilter::Parts frmFilter::editorParts() const
{
    Parts p;
    // isHidden() reads the widget's own flag, so this also works while the dialog is off screen,
    // when isVisible() would be false for every frame.
    if (!fraNumber->isHidden()) {
        p.word = cboNumber->currentText();
        p.first = txtNum1->text();
        if (!txtNum2->isHidden())
            p.second = txtNum2->text();
    } else if (!fraDate->isHidden()) {
        p.word = cboDate->currentText();
        p.first = dateText(date1->date());
        if (!date2->isHidden())
            p.second = dateText(date2->date());
    } else if (!fraText->isHidden()) {
        p.word = cboText->currentText();
        p.first = txtText->text();
    }
    return p;
}

QString frmFilter::ComposeConditionCell() const
{
    const Parts p = editorParts();
    QString value = p.first;
    if (!p.second.isEmpty())
        value += Separator + p.second;
    // Trimmed after joining, so only the outer blanks go. Bounds 5 and 10 with the word 在...范围
    // give "[在...范围]5--10".
    value = value.trimmed();
    if (value.isEmpty())
        return {};
    return u'[' + p.word + u']' + value;
}

void frmFilter::ClearConditions()
{
    for (int r = 1; r < m_list->rows(); ++r)
        m_list->setTextMatrix(r, 1, QString());
}

QString frmFilter::BuildCondition() const
{
    if (!grdData)
        return {};
    // The nv:: prefix is needed: inside the class the plain name finds this member function
    // instead.
    return nv::BuildCondition(*m_list, *grdData);
}

void frmFilter::grdConditionClick() { ShowConditionEditor(); }

void frmFilter::grdConditionRowChange()
{
    // Moving to another row with the keys shows that row's editor too, so
    // 增加 never stores one column's input on another column.
    if (m_loaded && m_list->row() != m_editorRow)
        ShowConditionEditor();
}

// Hiding the second box keeps its text, but editorParts skips a hidden box, so an old bound does
// not reach the cell.
void frmFilter::cboNumberClick()
{
    const bool range = cboNumber->currentText() == QStringLiteral("在...范围");
    txtNum2->setVisible(range);
    labNumber->setVisible(range);
}

void frmFilter::cboDateClick()
{
    const bool range = cboDate->currentText() == QStringLiteral("在...之间");
    date2->setVisible(range);
    labDate->setVisible(range);
}

void frmFilter::cmdAddClick()
{
    const int row = m_list->row();
    if (row < 1 || row >= m_list->rows())
        return;
    const QString cell = ComposeConditionCell();
    if (cell.isEmpty())
        return;
    // A condition the server could only reject is refused here, with the
    // input left as it is so the user can mend it.
    const Parts parts = editorParts();
    // The value is taken back out of the composed cell, so the check sees what the list would
    // store. Bounds are compared only when the word and value have passed and the word maps to a
    // Between operator.
    QString why = CheckCondition(parts.word, GetConditionValue(cell));
    if (why.isEmpty() && !parts.second.isEmpty() && MapOperator(parts.word).contains(QStringLiteral("Between")))
        why = CheckRangeBounds(parts.first, parts.second);
    if (!why.isEmpty()) {
        ui::MsgBox(why, ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return;
    }
    m_list->setTextMatrix(row, 1, cell);
}

void frmFilter::cmdDeleteClick()
{
    const int row = m_list->row();
    if (row >= 1 && row < m_list->rows())
        m_list->setTextMatrix(row, 1, QString());
}

void frmFilter::cmdClearClick() { ClearConditions(); }

void frmFilter::cmdSearchClick()
{
    // Replaces the view's earlier condition, also when no row of the list has one.
    if (m_view)
        m_view->strCondition = BuildCondition();
    accept();
}

void frmFilter::cmdEixtClick() { reject(); }

} // namespace nv

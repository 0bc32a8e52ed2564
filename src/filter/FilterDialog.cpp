/*
 * Lets the user set one condition for each visible column of a view grid and turns the set into
 * condition text on demand. Loading fills a list whose rows hold a caption, a cell "[word]value"
 * and the column's index in the view grid. Selecting a row opens the number, date or text editor
 * that fits the column's type, and addCondition checks the input and writes it back into the cell.
 * runQuery then builds the SQL text and its wording from the list alone. m_loaded says whether the
 * list is filled, and m_editorRow which row the editor belongs to.
 */
#include "filter/FilterDialog.h"

#include "filter/ConditionBuilder.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"
#include "settings/Settings.h"
#include "ui/UiSeam.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>

namespace nv {

namespace {

// Stands between the bounds of a range, and also between the header texts that loadConditionList
// joins into a caption. For ranges it must equal the separator that ConditionBuilder splits at.
const QString Separator = QStringLiteral("--");

/// Shows the word in an editable operator box: its item when it is one,
/// else the word as typed.
void setOperatorWord(QComboBox *box, const QString &word)
{
    const int i = box->findText(word, Qt::MatchExactly);
    if (i >= 0)
        box->setCurrentIndex(i);
    else
        box->setEditText(word);
}

void resetOperator(QComboBox *box)
{
    box->setCurrentIndex(0);
    // The box is editable, so the text is set along with the index; nothing typed by hand outlasts
    // the reset.
    box->setEditText(box->itemText(0));
}

/// Dates are kept in the condition text as ISO yyyy-MM-dd: the server reads
/// that form the same under every Chinese locale, and it compares correctly
/// as text.
QString dateText(const QDate &d)
{
    return d.toString(Qt::ISODate);
}

void setDateFromText(QDateEdit *picker, const QString &text)
{
    const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
    // Text that is not an ISO date leaves the picker alone. showConditionEditor sets both pickers
    // to today beforehand, so today is what then shows.
    if (d.isValid())
        picker->setDate(d);
}

} // namespace

FilterDialog::FilterDialog(QWidget *parent) : QDialog(parent), m_list(std::make_unique<FlexGrid>())
{
    buildControls();
}

// As a child widget the view would otherwise be deleted by the QWidget destructor, which runs
// after the members, m_list among them, are already gone.
FilterDialog::~FilterDialog()
{
    // The list view goes before the list it draws.
    delete m_conditionGrid;
}

void FilterDialog::showEvent(QShowEvent *event)
{
    // Only closeEvent clears m_loaded, so a dialog that was merely hidden by accept() or reject()
    // comes back with its conditions. The same test keeps conditions that setColumnCondition
    // stored before the first showing.
    if (!m_loaded)
        loadContents();
    QDialog::showEvent(event);
}

void FilterDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    placeControls();
}

void FilterDialog::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    saveSize();
}

bool FilterDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a date box adds its condition, as in the other value boxes.
    if (event->type() == QEvent::KeyPress && (watched == m_dateFrom || watched == m_dateTo)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addCondition();
            // Returning true consumes the key, so neither the date box nor the dialog's own Enter
            // handling acts on it as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

std::optional<QSize> parseDialogSize(const QString &text)
{
    const QStringList parts = text.trimmed().split(u'x');
    if (parts.size() != 2)
        return std::nullopt;
    bool okW = false, okH = false;
    const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
    // "800x600" gives 800 by 600. "800", "0x600", "ax600" and "800x20001" all give no size, and
    // restoreSize falls back to the minimum.
    if (!okW || !okH || w <= 0 || h <= 0 || w > 20000 || h > 20000)
        return std::nullopt;
    return QSize(w, h);
}

void FilterDialog::restoreSize()
{
    if (const auto size =
            parseDialogSize(readSetting(QStringLiteral("Filter"), QStringLiteral("DialogSize"), QString())))
        resize(size->expandedTo(minimumSize()));
    else
        resize(minimumSize());
    // Remembers the size just applied, so that hiding the dialog without resizing it writes no
    // setting.
    m_savedSize = size();
}

void FilterDialog::saveSize()
{
    if (size() == m_savedSize)
        return;
    m_savedSize = size();
    writeSetting(QStringLiteral("Filter"), QStringLiteral("DialogSize"),
                 QStringLiteral("%1x%2").arg(width()).arg(height()));
}

void FilterDialog::closeEvent(QCloseEvent *event)
{
    // The close box unloads the dialog: the list goes, and the next showing
    // loads it again from the view grid.
    QDialog::closeEvent(event);
    // The base class decides first whether the close goes ahead; when it does not, the list and
    // editors must stay as they are.
    if (event->isAccepted()) {
        // Cleared before the list is emptied, because conditionRowChanged ignores row changes
        // while m_loaded is false.
        m_loaded = false;
        m_editorRow = -1;
        m_list->setRows(0);
        m_numberFrame->hide();
        m_dateFrame->hide();
        m_textFrame->hide();
        m_noEditorLabel->hide();
    }
}

void FilterDialog::loadContents()
{
    m_loaded = true;
    if (const QScreen *s = screen()) {
        QRect r = rect();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    loadConditionList();
    // Row 1 exists even when no column is listed, because loadConditionList then adds a
    // placeholder row.
    m_list->setRow(1);
    showConditionEditor();
}

void FilterDialog::loadConditionList()
{
    FlexGrid &list = *m_list;
    list.setRedraw(false);
    list.setRows(0);
    list.setCols(3);
    if (m_viewGrid) {
        const FlexGrid &data = *m_viewGrid;
        for (int c = 0; c < data.cols(); ++c) {
            // Hidden columns get no row, so list rows and grid columns do not run in step. With
            // grid column 1 hidden, list rows 1 and 2 stand for columns 0 and 2, which is why the
            // index is stored in the row.
            if (data.colWidth(c) == 0)
                continue;
            QString caption;
            for (int r = 0; r < data.fixedRows(); ++r) {
                if (data.rowHeight(r) == 0)
                    continue;
                // Only visible header rows count, and the separator goes in only between texts:
                // "数量" and "qty" become "数量--qty".
                if (!caption.isEmpty())
                    caption += Separator;
                caption += data.textMatrix(r, c);
            }
            list.addItem(QString());
            const int row = list.rows() - 1;
            list.setTextMatrix(row, 0, caption);
            list.setTextMatrix(row, 2, QString::number(c));
        }
    }
    // The header goes in at position 0 after the column rows, moving them down so that they start
    // at row 1.
    list.addItem(QStringLiteral("列名\t条件\t列位置"), 0);
    list.setColWidth(0, 2000);
    list.setColWidth(1, 2500);
    // Zero width hides the column index from the user while the code can still read it.
    list.setColWidth(2, 0);
    if (list.rows() == 1) {
        // The hidden placeholder has no column index, so showConditionEditor opens no editor for
        // it and the condition builders skip it.
        list.addItem(QString());
        list.setRowHeight(1, 0);
    }
    list.setFixedRows(1);
    list.setRedraw(true);
}

void FilterDialog::showConditionEditor()
{
    const FlexGrid &list = *m_list;
    const int row = list.row();
    if (row < list.fixedRows() || row >= list.rows())
        return;
    // Recorded before the editor is chosen, so a row without an editor also counts as handled and
    // conditionRowChanged does not come back to it.
    m_editorRow = row;
    // Hiding everything first leaves at most one frame shown, which editorParts relies on to tell
    // which editor is in use.
    m_numberFrame->hide();
    m_dateFrame->hide();
    m_textFrame->hide();
    m_noEditorLabel->hide();

    bool ok = false;
    const int c = list.textMatrix(row, 2).toInt(&ok);
    if (!ok || !m_viewGrid)
        return;
    const QString cell = list.textMatrix(row, 1);
    switch (columnKind(m_viewGrid->textMatrix(2, c))) {
    case ValueKind::Number: {
        m_numberFrame->show();
        resetOperator(m_numberOperatorBox);
        m_numberFromEdit->clear();
        m_numberToEdit->clear();
        // The second box starts hidden and appears only for a cell that holds a range. Its
        // visibility carries meaning, since editorParts reads a second bound only from a box that
        // is not hidden.
        m_numberToEdit->hide();
        m_numberRangeLabel->hide();
        if (cell.isEmpty())
            break;
        setOperatorWord(m_numberOperatorBox, getOperatorWord(cell));
        const QString value = getConditionValue(cell);
        const qsizetype at = value.indexOf(Separator);
        if (at >= 0) {
            m_numberFromEdit->setText(value.left(at));
            m_numberToEdit->setText(value.mid(at + Separator.size()));
            m_numberToEdit->show();
            m_numberRangeLabel->show();
        } else {
            m_numberFromEdit->setText(value);
        }
        break;
    }
    case ValueKind::Date: {
        m_dateFrame->show();
        resetOperator(m_dateOperatorBox);
        m_dateFrom->setDate(QDate::currentDate());
        m_dateTo->setDate(QDate::currentDate());
        m_dateTo->hide();
        m_dateRangeLabel->hide();
        if (cell.isEmpty())
            break;
        setOperatorWord(m_dateOperatorBox, getOperatorWord(cell));
        const QString value = getConditionValue(cell);
        // A cell such as "[为空]" has no value; the pickers then keep today's date.
        if (value.isEmpty())
            break;
        const qsizetype at = value.indexOf(Separator);
        if (at >= 0) {
            setDateFromText(m_dateFrom, value.left(at));
            setDateFromText(m_dateTo, value.mid(at + Separator.size()));
            m_dateTo->show();
            m_dateRangeLabel->show();
        } else {
            setDateFromText(m_dateFrom, value);
        }
        break;
    }
    case ValueKind::Text:
        m_textFrame->show();
        resetOperator(m_textOperatorBox);
        m_textEdit->clear();
        if (!cell.isEmpty()) {
            setOperatorWord(m_textOperatorBox, getOperatorWord(cell));
            m_textEdit->setText(getConditionValue(cell));
        }
        break;
    case ValueKind::None:
        m_noEditorLabel->show();
        break;
    }
    // Needed after every kind, because the operator restored above may be one that takes no value.
    updateValueBoxes();
}

FilterDialog::Parts FilterDialog::editorParts() const
{
    Parts p;
    // isHidden() looks at the widget's own flag, whereas isVisible() would also be false whenever
    // the dialog itself is not on screen.
    if (!m_numberFrame->isHidden()) {
        p.word = m_numberOperatorBox->currentText();
        p.first = m_numberFromEdit->text();
        if (!m_numberToEdit->isHidden())
            p.second = m_numberToEdit->text();
    } else if (!m_dateFrame->isHidden()) {
        p.word = m_dateOperatorBox->currentText();
        p.first = dateText(m_dateFrom->date());
        if (!m_dateTo->isHidden())
            p.second = dateText(m_dateTo->date());
    } else if (!m_textFrame->isHidden()) {
        p.word = m_textOperatorBox->currentText();
        p.first = m_textEdit->text();
    }
    return p;
}

QString FilterDialog::composeConditionCell() const
{
    const Parts p = editorParts();
    QString value = p.first;
    // Bounds "10" and "20" with 在...范围 give "[在...范围]10--20". With the second bound missing the
    // cell is "[在...范围]10", which checkCondition later refuses.
    if (!p.second.isEmpty())
        value += Separator + p.second;
    value = value.trimmed();
    if (takesNoValue(p.word.trimmed()))
        return u'[' + p.word.trimmed() + u']'; // 为空 / 不为空 need none
    if (value.isEmpty())
        return {};
    return u'[' + p.word + u']' + value;
}

void FilterDialog::clearConditions()
{
    for (int r = 1; r < m_list->rows(); ++r)
        m_list->setTextMatrix(r, 1, QString());
}

QString FilterDialog::conditionFromRows() const
{
    if (!m_viewGrid)
        return {};
    return nv::conditionFromRows(*m_list, *m_viewGrid, dialectOf(*m_viewGrid));
}

QString FilterDialog::conditionWords() const
{
    return m_viewGrid ? nv::conditionWords(*m_list, *m_viewGrid) : QString();
}

bool FilterDialog::setColumnCondition(int column, const QString &cell)
{
    if (!m_loaded)
        loadContents();
    for (int r = 1; r < m_list->rows(); ++r) {
        bool ok = false;
        // toInt gives 0 on failure, so without the ok test the placeholder row would pass for
        // column 0. The order matters too, as ok is set only by the call on the left.
        if (m_list->textMatrix(r, 2).toInt(&ok) == column && ok) {
            m_list->setTextMatrix(r, 1, cell);
            if (r == m_editorRow)
                showConditionEditor(); // the editor shows what the row now holds
            return true;
        }
    }
    // Reached when the column has no row, for instance because it was hidden when the list was
    // loaded.
    return false;
}

void FilterDialog::conditionRowClicked()
{
    showConditionEditor();
}

void FilterDialog::conditionRowChanged()
{
    // Moving to another row with the keys shows that row's editor too, so
    // 增加 never stores one column's input on another column.
    if (m_loaded && m_list->row() != m_editorRow)
        showConditionEditor();
}

void FilterDialog::numberOperatorChosen()
{
    const bool range = m_numberOperatorBox->currentText() == QStringLiteral("在...范围");
    // Leaving the range operator only hides the second box. Its text stays, but editorParts no
    // longer reads it, so the cell gets a single value.
    m_numberToEdit->setVisible(range);
    m_numberRangeLabel->setVisible(range);
    updateValueBoxes();
}

void FilterDialog::dateOperatorChosen()
{
    const bool range = m_dateOperatorBox->currentText() == QStringLiteral("在...之间");
    m_dateTo->setVisible(range);
    m_dateRangeLabel->setVisible(range);
    updateValueBoxes();
}

void FilterDialog::textOperatorChosen()
{
    updateValueBoxes();
}

void FilterDialog::updateValueBoxes()
{
    // 为空 and 不为空 take no value: their boxes are off meanwhile.
    const bool number = !takesNoValue(m_numberOperatorBox->currentText().trimmed());
    // All three editors are updated whichever one is shown, so callers need not know the column's
    // kind.
    m_numberFromEdit->setEnabled(number);
    m_numberToEdit->setEnabled(number);
    const bool date = !takesNoValue(m_dateOperatorBox->currentText().trimmed());
    m_dateFrom->setEnabled(date);
    m_dateTo->setEnabled(date);
    m_textEdit->setEnabled(!takesNoValue(m_textOperatorBox->currentText().trimmed()));
}

void FilterDialog::addCondition()
{
    const int row = m_list->row();
    if (row < 1 || row >= m_list->rows())
        return;
    const QString cell = composeConditionCell();
    if (cell.isEmpty())
        return;
    // A condition the server could only reject is refused here, with the
    // input left as it is so the user can mend it.
    const Parts parts = editorParts();
    QString why = checkCondition(parts.word, getConditionValue(cell));
    if (why.isEmpty() && !parts.second.isEmpty() && mapOperator(parts.word).contains(QStringLiteral("Between")))
        why = checkRangeBounds(parts.first, parts.second);
    if (!why.isEmpty()) {
        ui::messageBox(why, ui::Icon::Exclamation, {}, ui::Buttons::Ok, this);
        return;
    }
    // Reached only after both checks pass, so a refused input leaves the row's earlier condition
    // in place.
    m_list->setTextMatrix(row, 1, cell);
}

void FilterDialog::deleteCondition()
{
    const int row = m_list->row();
    // Only the condition cell is emptied; caption and column index stay, so the row can take a new
    // condition.
    if (row >= 1 && row < m_list->rows())
        m_list->setTextMatrix(row, 1, QString());
}

void FilterDialog::clearAll()
{
    clearConditions();
}

void FilterDialog::runQuery()
{
    // Both texts are taken before accept() ends the dialog, so they describe the same state of the
    // list. Input still in the editor but not added is not part of them.
    m_condition = conditionFromRows();
    m_words = conditionWords();
    accept();
}

void FilterDialog::leave()
{
    // m_condition and m_words are left untouched, so they keep what the last runQuery stored.
    reject();
}

} // namespace nv

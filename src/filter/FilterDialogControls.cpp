/*
 * Creates the filter dialog's widgets, ties their signals to the handlers and lays them out.
 * buildControls makes every control once at its design position, through small helpers that take
 * twips, and needs m_list to exist already, since the list view is a window onto that model.
 * placeControls works out the same positions again, shifted by what the window has gained over the
 * design size. The number, date and text frames share one place, so showing one relies on the
 * others being hidden. Widgets are owned by their Qt parent; the member pointers only refer to
 * them.
 */
#include "filter/FilterDialog.h"

#include "filter/ConditionBuilder.h"
#include "grid/FlexGrid.h"
#include "grid/FlexGridView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The filter dialog's controls, placed in twips as the window was designed.

namespace nv {

namespace {

// Each of the four values is converted by itself, so callers finish their sums in twips and
// convert once, at the end.
QRect twips(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// Window and areas.
constexpr int FormWidth = 8175, FormHeight = 3885;
// Margin is the left and top edge of the list and also the gap below the button row: 120 + 3135 +
// 135 + 375 + 120 gives the form height of 3885.
constexpr int Margin = 120;
constexpr int ListWidth = 5055, ListHeight = 3135;
// The frames start at 120 + 5055 + 165 = 5340 and end at 7995, which leaves 180 twips to the right
// edge of the design width.
constexpr int FrameLeft = Margin + ListWidth + 165, FrameWidth = 2655, FrameHeight = 3135;
// Inside a frame.
constexpr int BoxLeft = 240, BoxWidth = FrameWidth - 2 * BoxLeft, BoxHeight = 345;
// Offsets from the frame's own top. The rows must not overlap: the first box ends at 1080 + 345 =
// 1425, the dash runs from 1500 to 1800 and the second box starts at 1860.
constexpr int OperatorTop = 480, FirstTop = 1080, DashTop = 1500, DashHeight = 300, SecondTop = 1860;
// The button row along the bottom edge.
constexpr int ButtonTop = Margin + ListHeight + 135, ButtonHeight = 375;

QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(twips(FrameLeft, Margin, FrameWidth, FrameHeight));
    return frame;
}

// Fills an editable operator box from the given words. Each item carries its position in the list
// as its data.
QComboBox *makeOperatorBox(QGroupBox *frame, const char *name, const QStringList &items, const QString &accessible)
{
    auto *box = new QComboBox(frame);
    box->setObjectName(QString::fromLatin1(name));
    // Has to come before setCompleter, which works on the box's line edit; that exists only once
    // the box is editable. With NoInsert, Enter on a typed word does not add it to the list.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr); // a typed word stays as typed
    for (int i = 0; i < items.size(); ++i)
        box->addItem(items[i], i);
    box->setGeometry(twips(BoxLeft, OperatorTop, BoxWidth, BoxHeight));
    box->setAccessibleName(accessible);
    return box;
}

QLineEdit *makeTextBox(QGroupBox *frame, const char *name, int top, const QString &accessible)
{
    auto *box = new QLineEdit(frame);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(twips(BoxLeft, top, BoxWidth, BoxHeight));
    box->setAccessibleName(accessible);
    return box;
}

/// A date box in which a typed digit replaces the section the cursor stands
/// in, as it does when the section is selected. The yyyy-MM-dd sections are
/// always full, so Qt refuses a digit inserted into one (it would make the
/// section too long): after a click into the year, typing 2023 did nothing.
class DatePicker : public QDateEdit {
public:
    using QDateEdit::QDateEdit;

protected:
    // A digit typed with nothing selected is first offered to Qt as it is. If the text stays the
    // same, Qt refused it, so the current section is selected and the same event is sent again,
    // now replacing the section. With the cursor in the year of 2024-05-01, a typed 2 takes the
    // place of 2024. Other keys, and digits typed over a selection, go straight to the last call.
    void keyPressEvent(QKeyEvent *event) override
    {
        const QString typed = event->text();
        if (typed.size() == 1 && typed.front().isDigit() && !lineEdit()->hasSelectedText()) {
            const QString before = lineEdit()->text();
            QDateEdit::keyPressEvent(event);
            if (lineEdit()->text() != before)
                return; // taken where the cursor stands
            setSelectedSection(currentSection());
        }
        QDateEdit::keyPressEvent(event);
    }
};

QDateEdit *makeDatePicker(QGroupBox *frame, const char *name, int top, const QString &accessible)
{
    auto *picker = new DatePicker(frame);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    // Shown as it is stored in the condition, so the list and the picker agree.
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setGeometry(twips(BoxLeft, top, BoxWidth, BoxHeight));
    picker->setAccessibleName(accessible);
    return picker;
}

// The dash between the two values of a range, centred over the full box width so that it stands in
// the middle of the frame.
QLabel *makeDash(QGroupBox *frame, const char *name)
{
    auto *label = new QLabel(frame);
    label->setTextFormat(Qt::PlainText);
    label->setText(QStringLiteral("--"));
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(twips(BoxLeft, DashTop, BoxWidth, DashHeight));
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int width)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a value box
    // would then press one of them besides adding the condition.
    button->setAutoDefault(false);
    button->setGeometry(twips(left, ButtonTop, width, ButtonHeight));
    return button;
}

} // namespace

// Has to run before anything that uses the control members, which are null until then. The signals
// are connected after the controls are made, and the size is restored last.
void FilterDialog::buildControls()
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("过滤"));
    // CustomizeWindowHint drops the default title bar hints, so just the ones named here apply:
    // title, system menu and close button, with no minimize or maximize button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // As designed at first; larger as the user drags it (remembered, FilterDialogSize).
    setMinimumSize(twipsToPixels(FormWidth), twipsToPixels(FormHeight));
    setSizeGripEnabled(true);

    m_conditionGrid = new FlexGridView(m_list.get(), this);
    m_conditionGrid->setObjectName(QStringLiteral("grdCondition"));
    m_conditionGrid->setAccessibleName(QStringLiteral("条件列表"));
    m_conditionGrid->setGeometry(twips(Margin, Margin, ListWidth, ListHeight));
    m_list->setCols(3);
    m_list->setRows(1);
    m_list->setColWidth(0, 2000);
    m_list->setColWidth(1, 2500);
    // Column 2 keeps the view grid's column index for each list row. Width 0 hides it from the
    // user while the code can still read it.
    m_list->setColWidth(2, 0);
    // Puts an empty row below the header before row 0 becomes fixed, so the list has a row besides
    // the header from the start.
    m_list->addItem(QString());
    m_list->setFixedRows(1);

    // The words come from operatorWords, the same source the quick filter menu checks its commands
    // against, so both offer words from one list per kind.
    m_numberFrame = makeFrame(this, "fraNumber", QStringLiteral("数字"));
    m_numberOperatorBox =
        makeOperatorBox(m_numberFrame, "cboNumber", operatorWords(ValueKind::Number), QStringLiteral("数字条件"));
    m_numberFromEdit = makeTextBox(m_numberFrame, "txtNum1", FirstTop, QStringLiteral("数字"));
    m_numberRangeLabel = makeDash(m_numberFrame, "labNumber");
    m_numberToEdit = makeTextBox(m_numberFrame, "txtNum2", SecondTop, QStringLiteral("到数字"));

    m_dateFrame = makeFrame(this, "fraDate", QStringLiteral("时间"));
    m_dateOperatorBox =
        makeOperatorBox(m_dateFrame, "cboDate", operatorWords(ValueKind::Date), QStringLiteral("时间条件"));
    m_dateFrom = makeDatePicker(m_dateFrame, "date1", FirstTop, QStringLiteral("时间"));
    m_dateRangeLabel = makeDash(m_dateFrame, "labDate");
    m_dateTo = makeDatePicker(m_dateFrame, "date2", SecondTop, QStringLiteral("到时间"));

    m_textFrame = makeFrame(this, "fraText", QStringLiteral("文本"));
    m_textOperatorBox =
        makeOperatorBox(m_textFrame, "cboText", operatorWords(ValueKind::Text), QStringLiteral("文本条件"));
    // Text conditions take a single value, so this frame has no dash and no second box.
    m_textEdit = makeTextBox(m_textFrame, "txtText", FirstTop, QStringLiteral("文本"));

    // A column whose type takes no condition (money, decimal, char ...)
    // gets this sentence where the editors stand.
    const QString noEditor = QStringLiteral("不能对这种类型的列设置条件。");
    // A child of the dialog and not of a frame, so it can show while the three frames are hidden.
    m_noEditorLabel = new QLabel(noEditor, this);
    m_noEditorLabel->setObjectName(QStringLiteral("labNoEditor"));
    m_noEditorLabel->setAccessibleName(noEditor);
    m_noEditorLabel->setTextFormat(Qt::PlainText);
    m_noEditorLabel->setWordWrap(true);
    m_noEditorLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // FirstTop serves as the height here, not as a position: the label starts at 120 + 480 = 600
    // twips, level with the operator boxes, and is 1080 high.
    m_noEditorLabel->setGeometry(twips(FrameLeft, Margin + OperatorTop, FrameWidth, FirstTop));

    // The editors start hidden; each is reset before it shows.
    m_numberFrame->hide();
    m_dateFrame->hide();
    m_textFrame->hide();
    m_noEditorLabel->hide();

    constexpr int EditButtonWidth = 1215;
    m_addButton = makeButton(this, "cmdAdd", QStringLiteral("增加(&A)"), FrameLeft, EditButtonWidth);
    // Right-aligned with the frames: 5340 + 2655 - 1215 = 6780, so the button ends at 7995 as they
    // do.
    m_deleteButton = makeButton(this, "cmdDelete", QStringLiteral("删除(&E)"), FrameLeft + FrameWidth - EditButtonWidth,
                                EditButtonWidth);
    constexpr int ButtonWidth = 1215, ClearWidth = 1455, Gap = 120;
    m_clearButton = makeButton(this, "cmdClear", QStringLiteral("清空条件(&C)"), Margin, ClearWidth);
    // Placed from the list's right edge at 5175: this button runs from 2625 to 3840, then a gap of
    // 120, then the exit button from 3960 to 5175.
    m_queryButton = makeButton(this, "cmdSearch", QStringLiteral("查询(&F)"),
                               Margin + ListWidth - 2 * ButtonWidth - Gap, ButtonWidth);
    m_exitButton =
        makeButton(this, "cmdEixt", QStringLiteral("取消(&X)"), Margin + ListWidth - ButtonWidth, ButtonWidth);

    connect(m_conditionGrid, &FlexGridView::clicked, this, &FilterDialog::conditionRowClicked);
    // Connected only now that the editors exist; a row change signalled while the list was being
    // set up would have reached the handler with the editor pointers still null.
    connect(m_list.get(), &FlexGrid::currentChanged, this, &FilterDialog::conditionRowChanged);
    // activated fires when the user picks an item, not when code sets the index, so filling an
    // editor from a stored condition does not run these handlers.
    connect(m_numberOperatorBox, &QComboBox::activated, this, &FilterDialog::numberOperatorChosen);
    connect(m_dateOperatorBox, &QComboBox::activated, this, &FilterDialog::dateOperatorChosen);
    connect(m_textOperatorBox, &QComboBox::activated, this, &FilterDialog::textOperatorChosen);
    connect(m_addButton, &QPushButton::clicked, this, &FilterDialog::addCondition);
    connect(m_deleteButton, &QPushButton::clicked, this, &FilterDialog::deleteCondition);
    connect(m_clearButton, &QPushButton::clicked, this, &FilterDialog::clearAll);
    connect(m_queryButton, &QPushButton::clicked, this, &FilterDialog::runQuery);
    connect(m_exitButton, &QPushButton::clicked, this, &FilterDialog::leave);
    // Enter in a value box adds its condition, as 增加 does.
    for (QLineEdit *box : {m_numberFromEdit, m_numberToEdit, m_textEdit})
        connect(box, &QLineEdit::returnPressed, this, &FilterDialog::addCondition);
    // QDateEdit has no returnPressed signal, so the dialog watches the pickers' events in its
    // eventFilter instead.
    for (QDateEdit *picker : {m_dateFrom, m_dateTo})
        picker->installEventFilter(this);
    // Comes last because placeControls uses the controls without a null check, so a new size must
    // not reach it earlier.
    restoreSize();
}

// The button widths and the gap are repeated from buildControls and must agree with it, or the
// buttons shift at the first layout. The controls inside the frames need no move: they are placed
// relative to their frame, whose width stays the same.
void FilterDialog::placeControls()
{
    // The list takes what the window gains; the editors and their buttons
    // keep to its right edge, the button row to its bottom.
    const int dx = std::max(0, pixelsToTwips(width()) - FormWidth);
    // What the window has gained, in twips. At 15 twips per pixel the design height is 259 pixels,
    // so a height of 359 gives dy = 1500. The limit at 0 keeps rounding in the conversion from
    // pulling controls inwards at the minimum size.
    const int dy = std::max(0, pixelsToTwips(height()) - FormHeight);
    m_conditionGrid->setGeometry(twips(Margin, Margin, ListWidth + dx, ListHeight + dy));
    for (QGroupBox *frame : {m_numberFrame, m_dateFrame, m_textFrame})
        frame->setGeometry(twips(FrameLeft + dx, Margin, FrameWidth, FrameHeight + dy));
    m_noEditorLabel->move(twipsToPixels(FrameLeft + dx), twipsToPixels(Margin + OperatorTop));
    constexpr int EditButtonWidth = 1215, ButtonWidth = 1215, Gap = 120;
    // Moves only, so each button keeps the size makeButton gave it.
    auto at = [&](QPushButton *b, int left) { b->move(twipsToPixels(left), twipsToPixels(ButtonTop + dy)); };
    at(m_addButton, FrameLeft + dx);
    at(m_deleteButton, FrameLeft + dx + FrameWidth - EditButtonWidth);
    at(m_clearButton, Margin);
    at(m_queryButton, Margin + ListWidth + dx - 2 * ButtonWidth - Gap);
    at(m_exitButton, Margin + ListWidth + dx - ButtonWidth);
}

} // namespace nv

/*
 * Builds the filter dialog's widgets, called once from the constructor. Small helpers create each
 * kind of control, name it and place it from constants in twips: the condition list on the left,
 * three editor frames on one spot at the right, and the buttons below. The list model gets a
 * provisional shape and the frames are hidden before any signal is connected, so the setup runs no
 * handler. The connections at the end lead each user action to its handler in frmFilter.
 */
#include "filter/frmFilter.h"

#include "platform/FlexGrid.h"
#include "platform/FlexGridView.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The filter dialog's controls, placed in twips as the window was designed.

namespace nv {

namespace {

// Converts width and height on their own instead of the far corner, so controls of equal twips
// size get equal pixel size wherever they stand.
QRect twips(int left, int top, int width, int height)
{
    return QRect(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height));
}

// Window and areas.
constexpr int FormWidth = 8175, FormHeight = 3885;
constexpr int Margin = 120;
constexpr int ListWidth = 5055, ListHeight = 3135;
// FrameLeft is 120 + 5055 + 165 = 5340. The frame ends at 5340 + 2655 = 7995, which leaves 180 of
// the form's 8175 on the right.
constexpr int FrameLeft = Margin + ListWidth + 165, FrameWidth = 2655, FrameHeight = 3135;
// Inside a frame.
constexpr int BoxLeft = 240, BoxWidth = FrameWidth - 2 * BoxLeft, BoxHeight = 345;
// Top to bottom without overlap: the operator box ends at 480 + 345 = 825, the first value at
// 1425, the dash at 1800 and the second value at 2205, inside the frame's 3135.
constexpr int OperatorTop = 480, FirstTop = 1080, DashTop = 1500, DashHeight = 300, SecondTop = 1860;
// The button row along the bottom edge.
constexpr int ButtonTop = Margin + ListHeight + 135, ButtonHeight = 375;

// All frames get the same rectangle, so at most one may be shown at a time; ShowConditionEditor
// hides all three before it shows one.
QGroupBox *makeFrame(QWidget *parent, const char *name, const QString &caption)
{
    auto *frame = new QGroupBox(caption, parent);
    frame->setObjectName(QString::fromLatin1(name));
    frame->setGeometry(twips(FrameLeft, Margin, FrameWidth, FrameHeight));
    return frame;
}

QComboBox *makeOperatorBox(QGroupBox *frame, const char *name, const QStringList &items, const QString &accessible)
{
    auto *box = new QComboBox(frame);
    box->setObjectName(QString::fromLatin1(name));
    // Editable, so that setOperatorWord can show a word that is not among the items. NoInsert
    // keeps a word confirmed with Enter from becoming a new item.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);   // a typed word stays as typed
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

QDateEdit *makeDatePicker(QGroupBox *frame, const char *name, int top, const QString &accessible)
{
    auto *picker = new QDateEdit(frame);
    picker->setObjectName(QString::fromLatin1(name));
    picker->setCalendarPopup(true);
    // Shown as it is stored in the condition, so the list and the picker agree.
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setGeometry(twips(BoxLeft, top, BoxWidth, BoxHeight));
    picker->setAccessibleName(accessible);
    return picker;
}

// Sits between the two value boxes and is shown and hidden together with the second one.
QLabel *makeDash(QGroupBox *frame, const char *name)
{
    auto *label = new QLabel(QStringLiteral("--"), frame);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(twips(BoxLeft, DashTop, BoxWidth, DashHeight));
    return label;
}

QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, int left, int width)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    // Push buttons in a QDialog are auto-default, so Enter in a text box could press one. With
    // this off on every button, Enter in an editor triggers none.
    button->setAutoDefault(false);
    // The row starts at 120 + 3135 + 135 = 3390 and ends at 3765, leaving 120 to the form's bottom
    // edge at 3885.
    button->setGeometry(twips(left, ButtonTop, width, ButtonHeight));
    return button;
}

} // namespace

void frmFilter::buildControls()
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("过滤"));
    // CustomizeWindowHint turns off the default title bar hints, so just the title, the system
    // menu and the close button are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(twipsToPixels(FormWidth), twipsToPixels(FormHeight));

    grdCondition = new FlexGridView(m_list.get(), this);
    grdCondition->setObjectName(QStringLiteral("grdCondition"));
    grdCondition->setAccessibleName(QStringLiteral("条件列表"));
    grdCondition->setGeometry(twips(Margin, Margin, ListWidth, ListHeight));
    // A blank header and one blank row, so that a row exists below the fixed one before the first
    // load. LoadConditionList empties the list and sets the same widths again.
    m_list->setCols(3);
    m_list->setRows(1);
    m_list->setColWidth(0, 2000);
    m_list->setColWidth(1, 2500);
    m_list->setColWidth(2, 0);
    m_list->addItem(QString());
    m_list->setFixedRows(1);

    const QStringList common = {QStringLiteral("等于"), QStringLiteral("不等于")};
    fraNumber = makeFrame(this, "fraNumber", QStringLiteral("数字"));
    // 等于 has to stay first, as resetOperator goes back to index 0. The range item must read
    // exactly as in cboNumberClick, which compares the text to show the second box.
    cboNumber = makeOperatorBox(fraNumber, "cboNumber",
                                {QStringLiteral("等于"), QStringLiteral("大于"), QStringLiteral("小于"),
                                 QStringLiteral("大于等于"), QStringLiteral("小于等于"), QStringLiteral("不等于"),
                                 QStringLiteral("在...范围")},
                                QStringLiteral("数字条件"));
    txtNum1 = makeTextBox(fraNumber, "txtNum1", FirstTop, QStringLiteral("数字"));
    labNumber = makeDash(fraNumber, "labNumber");
    txtNum2 = makeTextBox(fraNumber, "txtNum2", SecondTop, QStringLiteral("到数字"));

    fraDate = makeFrame(this, "fraDate", QStringLiteral("时间"));
    // The range word here ends in 之间, not 范围 as for numbers, and has to match the text in
    // cboDateClick.
    cboDate = makeOperatorBox(fraDate, "cboDate", common + QStringList{QStringLiteral("在...之间")},
                              QStringLiteral("时间条件"));
    date1 = makeDatePicker(fraDate, "date1", FirstTop, QStringLiteral("时间"));
    labDate = makeDash(fraDate, "labDate");
    date2 = makeDatePicker(fraDate, "date2", SecondTop, QStringLiteral("到时间"));

    fraText = makeFrame(this, "fraText", QStringLiteral("文本"));
    // This frame has no second box, so editorParts leaves the second part empty and Add skips the
    // comparison of bounds.
    cboText = makeOperatorBox(fraText, "cboText", common + QStringList{QStringLiteral("包含")},
                              QStringLiteral("文本条件"));
    txtText = makeTextBox(fraText, "txtText", FirstTop, QStringLiteral("文本"));

    // The editors start hidden; each is reset before it shows.
    fraNumber->hide();
    fraDate->hide();
    fraText->hide();

    constexpr int EditButtonWidth = 1215;
    cmdAdd = makeButton(this, "cmdAdd", QStringLiteral("增加(&A)"), FrameLeft, EditButtonWidth);
    // Right-aligned with the frame: 5340 + 2655 - 1215 = 6780, which leaves 225 after the add
    // button's end at 6555.
    cmdDelete = makeButton(this, "cmdDelete", QStringLiteral("删除(&E)"), FrameLeft + FrameWidth - EditButtonWidth,
                           EditButtonWidth);
    constexpr int ButtonWidth = 1215, ClearWidth = 1455, Gap = 120;
    cmdClear = makeButton(this, "cmdClear", QStringLiteral("清空条件(&C)"), Margin, ClearWidth);
    // Counted back from the list's right edge at 5175: this button runs from 2625 to 3840 and
    // cancel from 3960 to 5175, with the gap of 120 between them.
    cmdSearch = makeButton(this, "cmdSearch", QStringLiteral("查询(&F)"),
                           Margin + ListWidth - 2 * ButtonWidth - Gap, ButtonWidth);
    cmdEixt = makeButton(this, "cmdEixt", QStringLiteral("取消(&X)"), Margin + ListWidth - ButtonWidth, ButtonWidth);

    // A click refills the editor even on the row already shown, while the row-change handler below
    // acts only when the row differs.
    connect(grdCondition, &FlexGridView::clicked, this, &frmFilter::grdConditionClick);
    connect(m_list.get(), &FlexGrid::currentChanged, this, &frmFilter::grdConditionRowChange);
    // activated comes from the user's choice, not from setCurrentIndex, so ShowConditionEditor can
    // reset the boxes without running these handlers and sets the second bound's visibility
    // itself.
    connect(cboNumber, &QComboBox::activated, this, &frmFilter::cboNumberClick);
    connect(cboDate, &QComboBox::activated, this, &frmFilter::cboDateClick);
    connect(cmdAdd, &QPushButton::clicked, this, &frmFilter::cmdAddClick);
    connect(cmdDelete, &QPushButton::clicked, this, &frmFilter::cmdDeleteClick);
    connect(cmdClear, &QPushButton::clicked, this, &frmFilter::cmdClearClick);
    connect(cmdSearch, &QPushButton::clicked, this, &frmFilter::cmdSearchClick);
    connect(cmdEixt, &QPushButton::clicked, this, &frmFilter::cmdEixtClick);
}

} // namespace nv

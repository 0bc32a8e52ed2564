/*
 * Edits the Chinese name and category of one dictionary table. EngName, ChiName and TType must be
 * filled before the dialog is shown, because showEvent runs FormLoad, which copies them into the
 * controls. Save goes the other way: it reads the controls, turns the category name into an id and
 * writes the row under EngName. The dialog is accepted only once that write has returned without a
 * DbError.
 */
#include "dictionary/FrmEditTable.h"

#include "dictionary/DialogShape.h"
#include "dictionary/DictStatements.h"
#include "platform/Connection.h"
#include "platform/Ui.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace nv {

using namespace dict;

frmEditTable::frmEditTable(QWidget *parent) : QDialog(parent)
{
    shapeFixedDialog(this, QStringLiteral("frmEditTable"), QStringLiteral("修改表属性"), 3825, 2025);

    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);

    fraName = new QGroupBox(QStringLiteral("表名"), this);
    fraName->setObjectName(QStringLiteral("fraName"));
    fraName->setFont(font);
    place(fraName, 120, 60, 3585, 1335);

    Label3 = new QLabel(QStringLiteral("表中文名"), fraName);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setFont(font);
    place(Label3, 180, 420, 960, 300);
    txtName = new QLineEdit(fraName);
    txtName->setObjectName(QStringLiteral("txtName"));
    place(txtName, 1140, 390, 2265, 330);
    Label3->setBuddy(txtName);

    Label5 = new QLabel(QStringLiteral("分类"), fraName);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setFont(font);
    place(Label5, 180, 870, 960, 300);
    cboTableName = new QComboBox(fraName);
    cboTableName->setObjectName(QStringLiteral("cboTableName"));
    cboTableName->setToolTip(QStringLiteral("选择查询方式"));
    place(cboTableName, 1140, 840, 2265, 330);
    Label5->setBuddy(cboTableName);

    cmdOK = plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(cmdOK, 1560, 1530, 975, 375);
    cmdExit = plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(cmdExit, 2730, 1530, 975, 375);

    connect(cmdOK, &QPushButton::clicked, this, &frmEditTable::Save);
    connect(cmdExit, &QPushButton::clicked, this, &frmEditTable::reject);
}

void frmEditTable::showEvent(QShowEvent *event)
{
    // The window system sends spontaneous show events, for example when a minimised window is
    // restored. Loading again then would overwrite what the user has typed.
    if (!event->spontaneous())
        FormLoad();
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void frmEditTable::FormLoad()
{
    cboTableName->clear();
    // A failed read is reported and loading goes on, so the box then offers OtherCategory alone.
    try {
        cboTableName->addItems(CategoryNames(DictConnection()));
    } catch (const DbError &e) {
        reportDictError(this, QStringLiteral("读取数据表类别失败："), e.description());
    }
    cboTableName->addItem(OtherCategory);
    cboTableName->setCurrentIndex(0);
    fraName->setTitle(EngName);
    txtName->setText(ChiName);
    // The whole name must match. Without a match findText gives -1 and the first entry, selected
    // above, stays.
    const int i = cboTableName->findText(TType, Qt::MatchExactly);
    if (i >= 0)
        cboTableName->setCurrentIndex(i);
}

void frmEditTable::Save()
{
    // Trimming comes first, so a name of spaces counts as empty and the stored name has no outer
    // spaces.
    const QString name = txtName->text().trimmed();
    if (name.isEmpty()) {
        ui::MsgBox(QStringLiteral("请录入表中文名！"), ui::Icon::Question, {}, ui::Buttons::Ok, this);
        txtName->setFocus();
        return;
    }
    // A DbError from opening, the write check, the id lookup or the write itself ends in the one
    // handler below, which leaves the dialog open with the input intact.
    try {
        Connection &conn = DictConnection();
        RequireWritable(conn);
        SaveTableProperties(conn, EngName, name, CategoryIdByName(conn, cboTableName->currentText()));
    } catch (const DbError &e) {
        reportDictError(this, QStringLiteral("表属性没有保存："), e.description());
        return;
    }
    accept();
}

} // namespace nv

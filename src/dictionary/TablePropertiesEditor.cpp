/*
 * Lets the user change the Chinese name and the category of one table in a modal dialog. The
 * constructor builds fixed-size controls and keeps the table passed in; each show that the program
 * causes refills them from that copy through loadContents. From there the OK button leads to save,
 * which writes to the dictionary and closes the dialog only when the write succeeds, while the
 * exit button rejects without writing.
 */
#include "dictionary/TablePropertiesEditor.h"

#include "db/Connection.h"
#include "dictionary/DialogShape.h"
#include "dictionary/DictStatements.h"
#include "ui/UiSeam.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace nv {

using namespace dict;

TablePropertiesEditor::TablePropertiesEditor(Connection *dictionary, Table table, QWidget *parent)
    : QDialog(parent), m_dictionary(dictionary), m_table(std::move(table))
{
    shapeFixedDialog(this, QStringLiteral("frmEditTable"), QStringLiteral("修改表属性"), 3825, 2025);

    QFont font(QStringLiteral("宋体"));
    font.setPointSizeF(10.5);

    m_nameFrame = new QGroupBox(QStringLiteral("表名"), this);
    m_nameFrame->setObjectName(QStringLiteral("fraName"));
    m_nameFrame->setFont(font);
    place(m_nameFrame, 120, 60, 3585, 1335);

    m_nameLabel = new QLabel(QStringLiteral("表中文名"), m_nameFrame);
    m_nameLabel->setObjectName(QStringLiteral("Label3"));
    m_nameLabel->setTextFormat(Qt::PlainText);
    m_nameLabel->setFont(font);
    place(m_nameLabel, 180, 420, 960, 300);
    m_nameEdit = new QLineEdit(m_nameFrame);
    m_nameEdit->setObjectName(QStringLiteral("txtName"));
    place(m_nameEdit, 1140, 390, 2265, 330);
    m_nameLabel->setBuddy(m_nameEdit);

    m_categoryLabel = new QLabel(QStringLiteral("分类"), m_nameFrame);
    m_categoryLabel->setObjectName(QStringLiteral("Label5"));
    m_categoryLabel->setTextFormat(Qt::PlainText);
    m_categoryLabel->setFont(font);
    place(m_categoryLabel, 180, 870, 960, 300);
    m_categoryBox = new QComboBox(m_nameFrame);
    m_categoryBox->setObjectName(QStringLiteral("cboTableName"));
    m_categoryBox->setToolTip(QStringLiteral("选择查询方式"));
    place(m_categoryBox, 1140, 840, 2265, 330);
    m_categoryLabel->setBuddy(m_categoryBox);

    m_okButton = plainButton(QStringLiteral("cmdOK"), QStringLiteral("确定(&Y)"), this);
    place(m_okButton, 1560, 1530, 975, 375);
    m_exitButton = plainButton(QStringLiteral("cmdExit"), QStringLiteral("退出(&X)"), this);
    place(m_exitButton, 2730, 1530, 975, 375);

    connect(m_okButton, &QPushButton::clicked, this, &TablePropertiesEditor::save);
    connect(m_exitButton, &QPushButton::clicked, this, &TablePropertiesEditor::reject);
}

void TablePropertiesEditor::showEvent(QShowEvent *event)
{
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored; reloading on those would throw away what the user has typed.
    if (!event->spontaneous())
        loadContents();
    QDialog::showEvent(event);
    centreOnScreen(this);
}

void TablePropertiesEditor::loadContents()
{
    // Every load starts from an empty box, so showing the same dialog again does not list the
    // categories twice.
    m_categoryBox->clear();
    try {
        m_categoryBox->addItems(categoryNames(openDictionary(m_dictionary)));
    } catch (const DbError &e) {
        reportDictError(this, QStringLiteral("读取数据表类别失败："), e.description());
    }
    // Added outside the try block, so the box has at least this entry and index 0 is valid even
    // when the categories could not be read.
    m_categoryBox->addItem(OtherCategory);
    m_categoryBox->setCurrentIndex(0);
    m_nameFrame->setTitle(m_table.name);
    m_nameEdit->setText(m_table.chineseName);
    const int i = m_categoryBox->findText(m_table.category, Qt::MatchExactly);
    if (i >= 0)
        m_categoryBox->setCurrentIndex(i);
}

void TablePropertiesEditor::save()
{
    const QString name = m_nameEdit->text().trimmed();
    if (name.isEmpty()) {
        ui::messageBox(QStringLiteral("请录入表中文名！"), ui::Icon::Question, {}, ui::Buttons::Ok, this);
        m_nameEdit->setFocus();
        return;
    }
    try {
        Connection &conn = openDictionary(m_dictionary);
        requireWritable(conn);
        // m_table.name goes in unchanged to tell which table is meant; the edited name is a
        // separate argument. m_table itself is not updated, so table() still returns the values
        // given to the constructor.
        saveTableProperties(conn, m_table.name, name, categoryIdByName(conn, m_categoryBox->currentText()));
    } catch (const DbError &e) {
        // Returning without accept() keeps the dialog open with the input intact, so the user can
        // try again.
        reportDictError(this, QStringLiteral("表属性没有保存："), e.description());
        return;
    }
    accept();
}

} // namespace nv

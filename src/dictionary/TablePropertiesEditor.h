#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nv {

/// The table properties editor: the Chinese name and the category of one
/// table of the dictionary. The caller sets EngName, ChiName and TType and
/// shows it modally; the window loads when it is shown.
class TablePropertiesEditor : public QDialog {
    Q_OBJECT
public:
    explicit TablePropertiesEditor(QWidget *parent = nullptr);

    QString EngName;   // 表名
    QString ChiName;   // current 表中文名
    QString TType;     // current category name, or 其它

    /// The window's load: categories, frame caption, name, category.
    void loadContents();
    /// 确定: checks the name and writes the row; closes when done.
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *m_nameFrame;
    QLabel *Label3, *Label5;
    QLineEdit *m_nameEdit;
    QComboBox *m_categoryBox;
    QPushButton *m_okButton, *m_exitButton;
};

} // namespace nv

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
class frmEditTable : public QDialog {
    Q_OBJECT
public:
    explicit frmEditTable(QWidget *parent = nullptr);

    QString EngName;   // 表名
    QString ChiName;   // current 表中文名
    QString TType;     // current category name, or 其它

    /// The window's load: categories, frame caption, name, category.
    void FormLoad();
    /// 确定: checks the name and writes the row; closes when done.
    void Save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QGroupBox *fraName;
    QLabel *Label3, *Label5;
    QLineEdit *txtName;
    QComboBox *cboTableName;
    QPushButton *cmdOK, *cmdExit;
};

} // namespace nv

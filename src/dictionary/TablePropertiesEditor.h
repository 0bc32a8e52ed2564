#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace nv {

class Connection;

/// The table properties editor: the Chinese name and the category of one
/// table of the dictionary. Shown modally; the window loads when it is shown.
class TablePropertiesEditor : public QDialog {
    Q_OBJECT
public:
    /// The table's 表名, its current 表中文名 and category name (or 其它).
    struct Table {
        QString name;
        QString chineseName;
        QString category;
    };

    TablePropertiesEditor(Connection *dictionary, Table table, QWidget *parent = nullptr);

    const Table &table() const { return m_table; }

    /// The window's load: categories, frame caption, name, category.
    void loadContents();
    /// 确定: checks the name and writes the row; closes when done.
    void save();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Connection *m_dictionary;
    Table m_table;
    QGroupBox *m_nameFrame;
    QLabel *m_nameLabel, *m_categoryLabel;
    QLineEdit *m_nameEdit;
    QComboBox *m_categoryBox;
    QPushButton *m_okButton, *m_exitButton;
};

} // namespace nv

#pragma once

#include <QListWidget>

namespace nv {

/// A list whose entries each carry a check box (the column dialog's list).
/// clear() and count() come from QListWidget.
class CheckList : public QListWidget {
    Q_OBJECT
public:
    explicit CheckList(QWidget *parent = nullptr);

    /// Adds an unticked entry at index (appends when index < 0 or past the end).
    void addItem(const QString &text, int index = -1);
    /// Entry i's ticked state; false for an index out of range.
    bool checked(int i) const;
    /// Ticks or clears entry i; an index out of range changes nothing.
    void setChecked(int i, bool on);
    QString text(int i) const;
};

} // namespace nv

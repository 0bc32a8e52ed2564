/*
 * Gives every entry added through it a check box, read and set by index.
 */
#include "grid/CheckList.h"

namespace nv {

CheckList::CheckList(QWidget *parent) : QListWidget(parent) {}

void CheckList::addItem(const QString &text, int index)
{
    auto *entry = new QListWidgetItem(text); // owned by the list once inserted
    entry->setFlags((entry->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
    entry->setCheckState(Qt::Unchecked);
    // An index equal to count() appends too: with three entries, -1, 3 and 4 all insert at 3.
    insertItem(index < 0 || index > count() ? count() : index, entry);
}

bool CheckList::checked(int i) const
{
    const QListWidgetItem *entry = item(i);
    return entry && entry->checkState() == Qt::Checked;
}

void CheckList::setChecked(int i, bool on)
{
    if (QListWidgetItem *entry = item(i))
        entry->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

QString CheckList::text(int i) const
{
    const QListWidgetItem *entry = item(i);
    return entry ? entry->text() : QString();
}

} // namespace nv

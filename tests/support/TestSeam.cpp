/*
 * Takes the place of the current UI seam while it lives and puts that one back when destroyed, so
 * nested instances must end in reverse order.
 */
#include "support/TestSeam.h"

namespace nv::test {

TestSeam::TestSeam() : m_previous(ui::setSeam(this)) {}

TestSeam::~TestSeam()
{
    ui::setSeam(m_previous);
}

ui::Answer TestSeam::message(QWidget *parent, const ui::Message &m)
{
    messages.push_back(m);
    anchors.emplace_back(ui::messageAnchor(parent));
    if (!answers.empty()) {
        ui::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    if (m.buttons == ui::Buttons::YesNoCancel)
        return ui::Answer::Cancel;
    return m.buttons == ui::Buttons::YesNo ? ui::Answer::Yes : ui::Answer::Ok;
}

int TestSeam::execDialog(QDialog &dialog)
{
    // Shown without exec(), so no event loop waits for a user here.
    dialog.show();
    int code = onDialog ? onDialog(dialog) : int(QDialog::Rejected);
    dialog.hide();
    return code;
}

} // namespace nv::test

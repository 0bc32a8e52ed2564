#pragma once

#include "ui/UiSeam.h"

#include <QDialog>
#include <QPointer>
#include <deque>
#include <functional>
#include <vector>

namespace nv::test {

/// Records every message box and answers it; answers modal dialogs through
/// a handler. Installed for its lifetime.
class TestSeam : public ui::Seam {
public:
    TestSeam();
    ~TestSeam() override;

    ui::Answer message(QWidget *parent, const ui::Message &m) override;
    int execDialog(QDialog &dialog) override;

    std::vector<ui::Message> messages;
    /// For each message: the window it would stand on, centred (ui::messageAnchor), when it was shown.
    std::vector<QPointer<QWidget>> anchors;
    /// Answers given in order; when empty ui::Answer::Ok, Yes for a yes/no box,
    /// Cancel for a yes/no/cancel box.
    std::deque<ui::Answer> answers;
    /// Called for each modal dialog, shown (non-modal) for the call; returns
    /// the result code. Without a handler the dialog is rejected.
    std::function<int(QDialog &)> onDialog;
    /// Last message text, empty when none.
    QString lastText() const { return messages.empty() ? QString() : messages.back().text; }

private:
    ui::Seam *m_previous;
};

} // namespace nv::test

#pragma once

#include <QString>

class QLabel;

namespace nv {

/// The table view's public state, which its dialogs write while they are
/// open and the table view acts on after they close.
struct ViewState {
    QString m_tableName;
    QString m_database;
    QString m_condition;
    QString m_script;
    int m_mode = 0;
    bool m_reload = false;
    /// The table view's label "table--Chinese name"; set by the table picker.
    QLabel *m_tableLabel = nullptr;
};

} // namespace nv

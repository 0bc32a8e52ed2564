#pragma once

#include <QString>

class QLabel;

namespace nv {

/// The table view's public state, which its dialogs write while they are
/// open and the table view acts on after they close.
struct ViewState {
    QString strTableName;
    QString strDBSource;
    QString strCondition;
    QString strExecSQL;
    int iType = 0;
    bool bUpdate = false;
    /// The table view's label "table--Chinese name"; set by the table picker.
    QLabel *lblTablename = nullptr;
};

} // namespace nv

#pragma once

#include <QString>

namespace nv {

class Session;

/// The main window's title: "Norvane", then what is open, each part after
/// " — ": the server as typed, the account set as the login lists it
/// ("[001]诺凡示范贸易有限公司") followed by the year. Parts that are empty
/// are left out.
QString mainWindowTitle(const QString &server, const QString &accountId, const QString &accountName,
                        const QString &year);
QString mainWindowTitle(const Session &session);

} // namespace nv

/*
 * Collects the title parts that have text and joins them, so that an empty one leaves no stray
 * dash.
 */
#include "session/WindowTitle.h"

#include "session/Session.h"

#include <QStringList>

namespace nv {

QString mainWindowTitle(const QString &server, const QString &accountId, const QString &accountName,
                        const QString &year)
{
    QStringList parts{QStringLiteral("Norvane")};
    if (!server.trimmed().isEmpty())
        parts << server.trimmed();
    // An id alone gives "[001]" and a name alone "[]name"; with neither, the year stands by itself
    // as the part.
    QString account = accountId.isEmpty() && accountName.isEmpty() ? QString() : u'[' + accountId + u']' + accountName;
    if (!year.trimmed().isEmpty())
        account = account.isEmpty() ? year.trimmed() : account + u' ' + year.trimmed();
    if (!account.isEmpty())
        parts << account;
    return parts.join(QStringLiteral(" \u2014 "));
}

QString mainWindowTitle(const Session &session)
{
    return mainWindowTitle(session.serverName, session.accountId, session.accountName, session.year);
}

} // namespace nv

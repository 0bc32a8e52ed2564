/*
 * Picks a login's connection for a caller: by database label, whether open or not, or the
 * dictionary's only while its state is 1.
 */
#include "session/Session.h"

namespace nv {

namespace {

Connection *ifOpen(const std::unique_ptr<Connection> &conn)
{
    return conn && conn->state() == 1 ? conn.get() : nullptr;
}

} // namespace

Connection *Session::connectionFor(const QString &dbSource) const
{
    if (dbSource == QLatin1String("Ufsys") || dbSource == QLatin1String("UFSystem"))
        return catalog.get();
    return accountSet.get();
}

Connection *Session::openDictionary() const
{
    return ifOpen(dictionary);
}

} // namespace nv

#include "db/ServerLink.h"

namespace nv {

// Windows has no table of a process's descriptors to find the driver's
// sockets in, and a SOCKET cannot be taken by number from another module:
// nothing is cut. A statement whose server does not answer SQLCancel is
// given up on (DbJob::graceOver); its thread ends when the driver lets it go.

struct ServerLink::OpenWatch::State {};

bool ServerLink::canCut()
{
    return false;
}

void ServerLink::prepareProcess() {}

void ServerLink::setCuttingAllowed(bool) {}

ServerLink::OpenWatch::OpenWatch() = default;

ServerLink::OpenWatch::~OpenWatch() = default;

ServerLink ServerLink::OpenWatch::link() const
{
    return {};
}

void ServerLink::cut() const {}

} // namespace nv

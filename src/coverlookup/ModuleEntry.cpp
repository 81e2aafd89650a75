// The cover lookup module's entry points, which the program finds by name when it loads it
// (CoverNetworkModule).

#include "CoverNetworkSession.h"

extern "C" {

Q_DECL_EXPORT int vellum_module_version()
{
    return CoverNetwork::interfaceVersion;
}

Q_DECL_EXPORT CoverNetwork* vellum_cover_network_make(const QString& catalogueBase)
{
    return new CoverNetworkSession(catalogueBase);
}
}

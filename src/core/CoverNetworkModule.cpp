/*
 * Loads the module, checked against the interface version, and turns its untyped entry point into
 * an owned network half.
 */
#include "CoverNetworkModule.h"

#include "CoreLogging.h"
#include "VellumModules.h"

std::unique_ptr<CoverNetwork> loadCoverNetwork(const QString& modulePath, const QString& catalogueBase)
{
    const VellumModules::Loaded module =
        VellumModules::load(modulePath, coverNetworkMakeSymbol, CoverNetwork::interfaceVersion);
    if (!module.entry) {
        qCWarning(vellumCore, "cover lookup: no covers are looked up, the module %s", qUtf8Printable(module.failure));
        return nullptr;
    }
    // The type comes from the header's declaration; decltype does not evaluate it, so nothing
    // needs linking.
    const auto make = reinterpret_cast<decltype(&vellum_cover_network_make)>(module.entry);
    return std::unique_ptr<CoverNetwork>(make(catalogueBase));
}

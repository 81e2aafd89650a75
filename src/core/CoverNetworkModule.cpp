#include "CoverNetworkModule.h"

#include "CoreLogging.h"

#include <QFileInfo>
#include <QLibrary>

std::unique_ptr<CoverNetwork> loadCoverNetwork(const QString& modulePath, const QString& catalogueBase)
{
    const auto unavailable = [&](const QString& why) {
        qCWarning(vellumCore, "cover lookup: no covers are looked up, the module %s %s", qUtf8Printable(modulePath),
            qUtf8Printable(why));
        return nullptr;
    };
    // Asked for by its exact name: QLibrary would also try others, and say it of the last.
    if (!QFileInfo(modulePath).isFile())
        return unavailable(QStringLiteral("is missing"));
    // Never unloaded: what it made may live as long as the process.
    QLibrary module(modulePath);
    if (!module.load())
        return unavailable(QStringLiteral("does not load: ") + module.errorString());
    const auto version =
        reinterpret_cast<decltype(&vellum_cover_network_version)>(module.resolve(coverNetworkVersionSymbol));
    const auto make = reinterpret_cast<decltype(&vellum_cover_network_make)>(module.resolve(coverNetworkMakeSymbol));
    if (version == nullptr || make == nullptr)
        return unavailable(QStringLiteral("is not a cover lookup module"));
    if (const int built = version(); built != CoverNetwork::interfaceVersion)
        return unavailable(QStringLiteral("is of version %1, not %2").arg(built).arg(CoverNetwork::interfaceVersion));
    return std::unique_ptr<CoverNetwork>(make(catalogueBase));
}

#include "MprisProfile.h"

std::optional<MprisProfile> mprisProfileNamed(const QString& name)
{
    if (name == QLatin1String("demo"))
        return MprisProfile::demo;
    if (name == QLatin1String("tidal-hifi"))
        return MprisProfile::tidalHifi;
    if (name == QLatin1String("high-tide"))
        return MprisProfile::highTide;
    return std::nullopt;
}

MprisIdentity MprisIdentity::of(MprisProfile profile)
{
    // What the clients themselves publish; Vellum's table of TIDAL's ids is expected to
    // know them, and the tests hold it to that.
    switch (profile) {
    case MprisProfile::demo:
        return {};
    case MprisProfile::tidalHifi:
        return { QStringLiteral("tidal-hifi"), QStringLiteral("tidal-hifi"), QStringLiteral("Tidal Hi-Fi"), profile };
    case MprisProfile::highTide:
        return { QStringLiteral("io.github.nokse22.high-tide"), QStringLiteral("io.github.nokse22.high-tide"),
            QStringLiteral("High Tide"), profile };
    }
    Q_UNREACHABLE();
    return {};
}

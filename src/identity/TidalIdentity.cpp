#include "TidalIdentity.h"

#include "MprisNames.h"
#include "VellumConfig.h"

#include <cstdio>

const QString TidalIdentities::configKey = QStringLiteral("tidal/identities");

const QStringList& TidalIdentities::builtIn()
{
    static const QStringList ids{
        TidalIdentity::bundleIdentifier,
        QStringLiteral("tidal-hifi"),
        QStringLiteral("com.mastermindzh.tidal-hifi"),
        QStringLiteral("io.github.nokse22.high-tide"),
    };
    return ids;
}

TidalIdentities::TidalIdentities(const QStringList& added)
{
    for (const QString& id : added) {
        if (isValidId(id) && !m_entries.contains(id))
            m_entries.append(id);
    }
    for (const QString& id : builtIn()) {
        if (!m_entries.contains(id))
            m_entries.append(id);
    }
}

TidalIdentities TidalIdentities::fromConfig(const QString& configFile)
{
    const QStringList added = VellumConfig::readList(configFile, configKey);
    for (const QString& id : added) {
        if (!isValidId(id))
            std::fprintf(stderr, "Vellum: ignoring \"%s\" in %s: not a desktop id\n", qUtf8Printable(id),
                qUtf8Printable(configFile));
    }
    return TidalIdentities(added);
}

const TidalIdentities& TidalIdentities::forUser()
{
    static const TidalIdentities table = fromConfig(VellumConfig::path());
    return table;
}

bool TidalIdentities::contains(const QString& desktopEntry) const
{
    return !desktopEntry.isEmpty() && m_entries.contains(desktopEntry);
}

bool TidalIdentities::matchesPlayer(const QString& desktopEntry, const QString& busName) const
{
    if (!desktopEntry.isEmpty())
        return contains(desktopEntry);
    return contains(MprisNames::busNameSuffix(busName));
}

bool TidalIdentities::isValidId(const QString& id)
{
    if (id.isEmpty() || id.size() > 255)
        return false;
    for (const QChar c : id) {
        const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'.' || c == u'-' || c == u'_';
        if (!allowed)
            return false;
    }
    return id != u"." && id != u"..";
}

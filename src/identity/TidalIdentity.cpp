#include "TidalIdentity.h"

#include "IdentityLogging.h"
#include "MprisNames.h"
#include "VellumConfig.h"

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
    // Kept in the order first seen, each once, in time linear in the list: a user's list
    // may run to tens of thousands, and every adapter process builds the table again.
    m_lookup.reserve(added.size() + builtIn().size());
    const auto keep = [this](const QString& id) {
        if (!m_lookup.contains(id)) {
            m_lookup.insert(id);
            m_entries.append(id);
        }
    };
    for (const QString& id : added) {
        if (isValidId(id))
            keep(id);
    }
    for (const QString& id : builtIn())
        keep(id);
}

namespace {

// How many of the ids left out the line names, and how much of each it shows.
constexpr qsizetype shownInvalidIds = 3;
constexpr qsizetype shownIdLength = 40;

// `id` quoted for a line of its own: cut, and with characters that could break the line
// or the terminal shown as '?'.
QString quotedForALine(const QString& id)
{
    QString shown = id.left(shownIdLength);
    for (QChar& c : shown) {
        if (!c.isPrint())
            c = u'?';
    }
    return u'"' + shown + (id.size() > shownIdLength ? QStringLiteral("…\"") : QStringLiteral("\""));
}

}  // namespace

QStringList TidalIdentities::userIds(const QVariantMap& settings, const QString& configFile)
{
    QStringList valid;
    qsizetype invalid = 0;
    QStringList examples;
    for (const QString& id : VellumConfig::list(settings, configKey)) {
        if (isValidId(id)) {
            valid.append(id);
            continue;
        }
        ++invalid;
        if (examples.size() < shownInvalidIds)
            examples.append(quotedForALine(id));
    }
    if (invalid == 1) {
        qCWarning(vellumIdentity, "ignoring an identity in %s that is not a desktop id: %s", qUtf8Printable(configFile),
            qUtf8Printable(examples.first()));
    } else if (invalid > 1) {
        const qsizetype more = invalid - examples.size();
        qCWarning(vellumIdentity, "ignoring %lld identities in %s that are not desktop ids: %s%s",
            static_cast<long long>(invalid), qUtf8Printable(configFile), qUtf8Printable(examples.join(u", ")),
            more > 0 ? qUtf8Printable(QStringLiteral(" and %1 more").arg(more)) : "");
    }
    return valid;
}

TidalIdentities TidalIdentities::fromConfig(const QString& configFile)
{
    return TidalIdentities(userIds(VellumConfig::read(configFile), configFile));
}

const TidalIdentities& TidalIdentities::forUser()
{
    static const TidalIdentities table = fromConfig(VellumConfig::path());
    return table;
}

bool TidalIdentities::contains(const QString& desktopEntry) const
{
    return !desktopEntry.isEmpty() && m_lookup.contains(desktopEntry);
}

bool TidalIdentities::matchesPlayer(const QString& desktopEntry, const QString& busName) const
{
    return contains(playerId(desktopEntry, busName));
}

QString TidalIdentities::playerId(const QString& desktopEntry, const QString& busName)
{
    return desktopEntry.isEmpty() ? MprisNames::busNameSuffix(busName) : desktopEntry;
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

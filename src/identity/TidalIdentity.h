#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The identity Vellum gives TIDAL whatever plays it: the desktop id of TIDAL's own app. A
// player recognised as TIDAL is reported under it, so the rest of Vellum knows one TIDAL.
namespace TidalIdentity {

inline const QString bundleIdentifier = QStringLiteral("com.tidal.desktop");
// Where TIDAL plays without an installed client.
inline const QString webPlayerAddress = QStringLiteral("https://listen.tidal.com");

}  // namespace TidalIdentity

// The desktop ids TIDAL runs under on Linux: TIDAL's own app and the third-party clients
// (tidal-hifi, also as a Flatpak, and High Tide), then any the user lists in the config
// file under `configKey`. A player is TIDAL when its MPRIS DesktopEntry is one of them, or,
// when it names none, its bus name's suffix.
class TidalIdentities {
public:
    static const QStringList& builtIn();
    static const QString configKey;  // "tidal/identities"

    // The user's ids in `settings`, read from `configFile` (VellumConfig::read), as listed.
    // Ids that could not name a desktop entry are left out with one line on standard error
    // for all of them, naming a few.
    static QStringList userIds(const QVariantMap& settings, const QString& configFile);
    // The built-in ids plus the user's from `configFile` (userIds).
    static TidalIdentities fromConfig(const QString& configFile);
    // The table of this user, read from their config file once, on first use.
    static const TidalIdentities& forUser();

    // `added` first, then the built-in ids, each once, in the order first seen; ids that
    // could not name a desktop entry are left out.
    explicit TidalIdentities(const QStringList& added = {});

    // In the order "Open TIDAL" tries them: the user's first, then the built-in ones.
    const QStringList& desktopEntries() const { return m_entries; }
    bool contains(const QString& desktopEntry) const;
    bool matchesPlayer(const QString& desktopEntry, const QString& busName) const;
    // The id a player is known by here: its MPRIS DesktopEntry, or for one that names none,
    // its bus name's suffix.
    static QString playerId(const QString& desktopEntry, const QString& busName);

    // Whether `id` can name a desktop entry: letters, digits, '.', '-' and '_'.
    static bool isValidId(const QString& id);

private:
    QStringList m_entries;
    QSet<QString> m_lookup;  // m_entries, for look-ups in constant time
};

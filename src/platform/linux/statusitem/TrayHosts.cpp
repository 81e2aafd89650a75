#include "TrayHosts.h"

#include <QFile>

#include <array>

namespace TrayHosts {

namespace {

struct KnownHost {
    QStringView program;
    Traits traits;
};

using Point = ActivationPoint;

// Measured on Debian 12 with each host's own wheel and clicks (docs/HOSTS.md).
constexpr std::array knownHosts{
    // The Ayatana indicator service, behind XFCE's and others' indicator plugins.
    KnownHost{u"ayatana-indicator-application-service", {.positiveScrollIsDown = true, .scrollNotch = 1}},
    KnownHost{u"indicator-application-service", {.positiveScrollIsDown = true, .scrollNotch = 1}},
    // The AppIndicator extension.
    KnownHost{u"gnome-shell", {.positiveScrollIsDown = true, .scrollNotch = 1}},
    // Cinnamon's.
    KnownHost{u"xapp-sn-watcher",
        {.positiveScrollIsDown = true,
            .activationPoint = Point::itemCorner,
            .drawsIconByName = false,
            .scrollNotch = 1}},
    // MATE's panel.
    KnownHost{u"notification-area-applet", {.activationPoint = Point::meaningless, .scrollNotch = 1}},
    KnownHost{u"swaybar", {.positiveScrollIsDown = true, .scrollNotch = 1}},
    KnownHost{u"waybar", {.positiveScrollIsDown = true, .activationPoint = Point::relativeToIcon, .scrollNotch = 2}},
    KnownHost{u"plasmashell", {}},
    KnownHost{u"lxqt-panel", {}},
};

}  // namespace

Traits traitsOf(QStringView program)
{
    for (const KnownHost& host : knownHosts) {
        if (host.program == program)
            return host.traits;
    }
    return {};
}

QString programName(QByteArrayView commandLine)
{
    const qsizetype end = commandLine.indexOf('\0');
    const QByteArrayView first = end < 0 ? commandLine : commandLine.first(end);
    const qsizetype slash = first.lastIndexOf('/');
    return QString::fromUtf8(slash < 0 ? first : first.sliced(slash + 1));
}

QString programOfProcess(uint processId)
{
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(processId));
    if (!commandLine.open(QIODevice::ReadOnly))
        return {};
    return programName(commandLine.read(4096));
}

std::optional<Traits> KnownCallers::find(const QString& caller) const
{
    const auto known = m_traits.constFind(caller);
    return known == m_traits.cend() ? std::nullopt : std::optional(*known);
}

void KnownCallers::remember(const QString& caller, const Traits& traits)
{
    if (m_traits.size() >= mostKept && !m_traits.contains(caller))
        m_traits.clear();
    m_traits.insert(caller, traits);
}

int notchesAwayFromUser(WheelNotches& wheel, int delta, const Traits& traits)
{
    if (wheel.notch() != traits.scrollNotch)
        wheel = WheelNotches(traits.scrollNotch);
    const int notches = wheel.add(delta);  // never INT_MIN, so it turns round
    return traits.positiveScrollIsDown ? -notches : notches;
}

}  // namespace TrayHosts

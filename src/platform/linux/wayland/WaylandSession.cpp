#include "WaylandSession.h"

#include "WaylandLogging.h"

#include <QGuiApplication>
#include <QtGlobal>

namespace WaylandSession {

Environment Environment::ofProcess()
{
    return {qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY"), qgetenv("QT_QPA_PLATFORM")};
}

bool isWaylandSession(const Environment& environment)
{
    return !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
}

QByteArray qtPlatformFor(const Environment& environment)
{
    if (!isWaylandSession(environment) || environment.x11Display.isEmpty() || !environment.qtPlatform.isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

void chooseQtPlatform()
{
    const QByteArray platform = qtPlatformFor(Environment::ofProcess());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

void reportPanelPlacement()
{
    if (QGuiApplication::platformName() != QLatin1String("wayland"))
        return;
    qCWarning(vellumWayland,
        "drawing on Wayland without XWayland, where the compositor chooses where the panel opens; "
        "it may not open beside the status item.");
}

}  // namespace WaylandSession

#include "WaylandDesktop.h"

#include "SwayIpc.h"
#include "WaylandLogging.h"
#include "WaylandSession.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWindow>

namespace WaylandDesktop {

namespace {

SwayIpc* followedSway = nullptr;

bool onXWayland()
{
    return QGuiApplication::platformName() == QLatin1String("xcb")
        && WaylandSession::isWaylandSession(WaylandSession::Environment::ofProcess());
}

void reportOnce(bool& reported, const char* line)
{
    if (reported)
        return;
    reported = true;
    qCWarning(vellumWayland, "%s", line);
}

// The window placed last and where it asked to be, watched until the compositor moves one.
struct Placement {
    QPointer<QWindow> window;
    QPoint origin;
    bool reported = false;
};
Placement lastPlacement;

void checkPlacement()
{
    QWindow* window = lastPlacement.window;
    if (window == nullptr || !window->isVisible() || window->position() == lastPlacement.origin)
        return;
    reportOnce(lastPlacement.reported,
        "the compositor places the panel itself; it may not open beside the status item.");
}

}  // namespace

QRect workArea(const QScreen& screen)
{
    if (followedSway != nullptr) {
        if (const std::optional<QRect> area = followedSway->workAreaWithin(screen.geometry()))
            return *area;
    }
    const QRect available = screen.availableGeometry();
    static bool reported = false;
    if (available == screen.geometry() && onXWayland())
        reportOnce(reported, "the compositor does not tell where its bars are; the panel opens at the click's point.");
    return available;
}

void placeWindow(QWindow& window, QPoint origin)
{
    if (followedSway != nullptr) {
        followedSway->moveWindow(quint32(window.winId()), origin);
        return;
    }
    if (lastPlacement.reported)
        return;
    if (lastPlacement.window != &window) {
        QObject::connect(&window, &QWindow::xChanged, &window, checkPlacement);
        QObject::connect(&window, &QWindow::yChanged, &window, checkPlacement);
    }
    lastPlacement.window = &window;
    lastPlacement.origin = origin;
}

Following::Following()
{
    const QByteArray socket = qgetenv("SWAYSOCK");
    if (socket.isEmpty() || !onXWayland())
        return;
    m_sway = std::make_unique<SwayIpc>(QString::fromLocal8Bit(socket));
    followedSway = m_sway.get();
}

Following::~Following()
{
    if (followedSway == m_sway.get())
        followedSway = nullptr;
}

}  // namespace WaylandDesktop

/*
 * Sends track notifications over D-Bus, one call at a time. show() puts the notification in a
 * single waiting slot; if no call is under way, sendWaiting() first asks for the service's
 * capabilities when they are unknown, then sends the notification. Both kinds of reply end in
 * finished(), which on success sends what waits by then, and on failure drops it and forgets what
 * was learnt of the service.
 */
#include "FreedesktopNotifications.h"

#include "LinuxLogging.h"
#include "VellumIdentity.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace {

// The "image-data" hint: (iiibiiay) width, height, row stride, alpha, bits per sample,
// channels, pixels.
struct NotificationImage {
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = false;
    int bitsPerSample = 8;
    int channels = 0;
    QByteArray pixels;
};

// The order and types written here make up the D-Bus signature, so they must stay in step with the
// hint's layout and with the reading operator below.
QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.pixels;
    argument.endStructure();
    return argument;
}

// Qt's registration of a D-Bus type takes a reading operator along with the writing one, even
// though the image is only sent here.
const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample
        >> image.channels >> image.pixels;
    argument.endStructure();
    return argument;
}

}  // namespace

Q_DECLARE_METATYPE(NotificationImage)

namespace {

// Never expires before the service's own time.
constexpr int serviceTimeout = -1;

NotificationImage notificationImage(const QImage& cover)
{
    QImage image = cover;
    // Covers are only ever shrunk: 640 by 320 becomes 256 by 128, while 100 by 100 goes out as it
    // is.
    if (image.width() > FreedesktopNotifications::coverSide || image.height() > FreedesktopNotifications::coverSide) {
        image = image.scaled(FreedesktopNotifications::coverSide, FreedesktopNotifications::coverSide,
            Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    const bool alpha = image.hasAlphaChannel();
    // These two formats fix the byte order in memory as red, green, blue (and alpha) on every
    // machine, which the raw pixels need.
    image = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // QImage pads each row to a multiple of four bytes: at three channels, a width of 255 gives
    // 765 bytes of pixels but a stride of 768. The stride therefore comes from the image, and the
    // byte array copies the pixels because the image ends with this function.
    return {.width = image.width(),
        .height = image.height(),
        .rowStride = int(image.bytesPerLine()),
        .hasAlpha = alpha,
        .bitsPerSample = 8,
        .channels = alpha ? 4 : 3,
        .pixels = QByteArray(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes())};
}

// The body as a service that reads markup shows it as written.
QString escapedMarkup(QString text)
{
    // The ampersand goes first: replaced later, it would escape the ampersands that the other two
    // replacements put in.
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

}  // namespace

FreedesktopNotifications::FreedesktopNotifications(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Without the registration QtDBus cannot marshal the image inside the hints.
    qDBusRegisterMetaType<NotificationImage>();
}

void FreedesktopNotifications::show(const Notification& notification)
{
    // Overwrites whatever was waiting: if B and then C are shown while A is being sent, only C
    // follows A.
    m_waiting = notification;
    if (!m_calling)
        sendWaiting();
}

void FreedesktopNotifications::sendWaiting()
{
    if (!m_waiting)
        return;
    // The notification stays in the slot while the capabilities are asked for; finished() comes
    // back here once they are known.
    if (!m_bodyMarkup) {
        askCapabilities();
        return;
    }
    // The slot is emptied before the call, so that finished() finds only what was shown during it
    // and does not send this one twice.
    const Notification notification = std::move(*m_waiting);
    m_waiting.reset();
    notify(notification);
}

void FreedesktopNotifications::askCapabilities()
{
    m_calling = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities"));
    // As a child of this object the watcher goes when it goes, so the reply cannot reach a
    // destroyed object.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* ended) {
        ended->deleteLater();
        const QDBusPendingReply<QStringList> reply = *ended;
        if (!reply.isError())
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        finished(reply.isError() ? std::optional(reply.error().message()) : std::nullopt);
    });
}

void FreedesktopNotifications::notify(const Notification& notification)
{
    QVariantMap hints{{QStringLiteral("desktop-entry"), VellumIdentity::applicationId}};
    if (!notification.cover.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(notificationImage(notification.cover)));
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // The arguments go by position. Only the body is escaped, and only for a service that reads
    // markup; another would show the entities literally.
    call << VellumIdentity::applicationName << m_shownId << VellumIdentity::iconName << notification.summary
         << (m_bodyMarkup.value_or(false) ? escapedMarkup(notification.body) : notification.body) << QStringList()
         << hints << serviceTimeout;
    m_calling = true;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* ended) {
        ended->deleteLater();
        const QDBusPendingReply<uint> reply = *ended;
        // The next notification replaces this id, which is known by then because no other call
        // starts before this reply.
        if (!reply.isError())
            m_shownId = reply.value();
        finished(reply.isError() ? std::optional(reply.error().message()) : std::nullopt);
    });
}

void FreedesktopNotifications::finished(const std::optional<QString>& failure)
{
    m_calling = false;
    if (failure) {
        // The service may come back, or another take its place: it is asked again then.
        m_bodyMarkup.reset();
        m_shownId = 0;
        // What was shown during the failed call goes as well; the next show() starts again with
        // the capabilities.
        m_waiting.reset();
        qCDebug(vellumLinux, "notifications: dropped, no service answers");
        if (!m_saidUnreachable) {
            qCWarning(vellumLinux,
                "notifications: no notification service answers (%s); track notifications are "
                "not shown.",
                qUtf8Printable(*failure));
            m_saidUnreachable = true;
        }
        return;
    }
    // A success arms the warning again, so it is given once for each outage.
    m_saidUnreachable = false;
    sendWaiting();
}

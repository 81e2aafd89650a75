#include "AccessibilityStatus.h"

#include "AtSpiProtocol.h"
#include "MprisNames.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

AccessibilityStatus::AccessibilityStatus(QDBusConnection sessionBus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(sessionBus))
    , m_watcher(new QDBusServiceWatcher(AtSpiProtocol::busLauncherService, m_bus,
          QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration, this))
{
    m_bus.connect(AtSpiProtocol::busLauncherService, AtSpiProtocol::busLauncherPath, MprisNames::propertiesInterface,
        QStringLiteral("PropertiesChanged"), this, SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    // A launcher that starts (again) may hold another value; one that goes away leaves none.
    connect(m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &AccessibilityStatus::read);
    connect(m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { store(false); });
    read();
}

void AccessibilityStatus::read()
{
    QDBusMessage request = QDBusMessage::createMethodCall(AtSpiProtocol::busLauncherService,
        AtSpiProtocol::busLauncherPath, MprisNames::propertiesInterface, QStringLiteral("Get"));
    request.setArguments({AtSpiProtocol::statusInterface, AtSpiProtocol::isEnabledProperty});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, MprisNames::callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *pending;
        if (reply.isValid())
            store(reply.value().variant().toBool());
    });
}

void AccessibilityStatus::enable()
{
    QDBusMessage request = QDBusMessage::createMethodCall(AtSpiProtocol::busLauncherService,
        AtSpiProtocol::busLauncherPath, MprisNames::propertiesInterface, QStringLiteral("Set"));
    request.setArguments(
        {AtSpiProtocol::statusInterface, AtSpiProtocol::isEnabledProperty, QVariant::fromValue(QDBusVariant(true))});
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(request, MprisNames::callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        if (!pending->isError())
            read();  // the launcher announces the change too, but not every version does
    });
}

void AccessibilityStatus::onPropertiesChanged(const QString& interface, const QVariantMap& changed,
    const QStringList& invalidated)
{
    if (interface != AtSpiProtocol::statusInterface)
        return;
    const auto value = changed.find(AtSpiProtocol::isEnabledProperty);
    if (value != changed.end())
        store(value->toBool());
    else if (invalidated.contains(AtSpiProtocol::isEnabledProperty))
        read();
}

void AccessibilityStatus::store(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged(enabled);
}

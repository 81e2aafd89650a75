#include "SingleInstance.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

namespace {

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
constexpr int activationTimeoutMs = 5000;

// org.freedesktop.Application, as far as Vellum has a use for it: being asked to show
// itself. Opening files and named actions are not offered, so they are unknown methods.
class ApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    ApplicationAdaptor(QObject* exported, std::function<void()> activate)
        : QDBusAbstractAdaptor(exported)
        , m_activate(std::move(activate))
    {
    }

public slots:
    void Activate(const QVariantMap&)
    {
        if (m_activate)
            m_activate();
    }

private:
    std::function<void()> m_activate;
};

}  // namespace

namespace SingleInstance {

Claim claim(QDBusConnection bus, const QString& name)
{
    if (!bus.isConnected() || bus.interface() == nullptr)
        return Claim::noBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(
        name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::noBus;
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owned : Claim::alreadyTaken;
}

bool activateRunning(QDBusConnection bus, const QString& name)
{
    QDBusMessage activate = QDBusMessage::createMethodCall(name, objectPath, applicationInterface, QStringLiteral("Activate"));
    activate << QVariantMap();
    return bus.call(activate, QDBus::Block, activationTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

Activation::Activation(QDBusConnection bus, std::function<void()> activate, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    new ApplicationAdaptor(this, std::move(activate));
    if (m_bus.isConnected() && !m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        qWarning("Vellum: %s is taken on the session bus; a second start cannot open this one's panel",
                 qUtf8Printable(objectPath));
}

Activation::~Activation()
{
    if (m_bus.isConnected())
        m_bus.unregisterObject(objectPath);
}

}  // namespace SingleInstance

#include "SingleInstance.moc"

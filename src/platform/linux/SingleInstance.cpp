#include "SingleInstance.h"

#include "LinuxLogging.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QVariantMap>

#include <utility>

namespace {

using SingleInstance::Claim;

const QString applicationInterface = QStringLiteral("org.freedesktop.Application");
// The running copy answers once its main thread runs its event loop: at once when it runs,
// within a few seconds when it is still starting on a loaded machine. One that has not
// answered in this long is stuck, not starting.
constexpr int activationTimeoutMs = 20000;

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

Claim claim(QDBusConnection bus, const QString& name)
{
    if (!bus.isConnected() || bus.interface() == nullptr)
        return Claim::noBus;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = bus.interface()->registerService(name,
        QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid())
        return Claim::noBus;
    return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owned : Claim::alreadyTaken;
}

}  // namespace

namespace SingleInstance {

Start start(QDBusConnection bus, const QString& name)
{
    Start started;
    started.activation = std::make_unique<Activation>(bus);
    started.claim = claim(bus, name);
    if (started.claim == Claim::alreadyTaken)
        started.activation.reset();
    return started;
}

bool activateRunning(QDBusConnection bus, const QString& name)
{
    QDBusMessage activate =
        QDBusMessage::createMethodCall(name, objectPath, applicationInterface, QStringLiteral("Activate"));
    activate << QVariantMap();
    return bus.call(activate, QDBus::Block, activationTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

Activation::Activation(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    new ApplicationAdaptor(this, [this] { activated(); });
    if (m_bus.isConnected() && !m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors))
        qCWarning(vellumLinux, "%s is taken on the session bus; a second start cannot open this one's panel",
            qUtf8Printable(objectPath));
}

Activation::~Activation()
{
    if (m_bus.isConnected())
        m_bus.unregisterObject(objectPath);
}

void Activation::setHandler(std::function<void()> activate)
{
    m_activate = std::move(activate);
    if (m_activate && std::exchange(m_activatedBeforeHandler, false))
        m_activate();
}

void Activation::activated()
{
    if (m_activate)
        m_activate();
    else
        m_activatedBeforeHandler = true;
}

}  // namespace SingleInstance

#include "SingleInstance.moc"

#include "DesktopSession.h"

#include "AtSpiProtocol.h"
#include "MprisNames.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QJsonDocument>

namespace {

const QString launcher = QStringLiteral("org.a11y.Bus");
const QString launcherPath = QStringLiteral("/org/a11y/bus");
constexpr int callTimeoutMs = 10000;

std::optional<QString> accessibilityBusAddress()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(launcher, launcherPath, launcher, QStringLiteral("GetAddress")), QDBus::Block,
        callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().toString();
}

}  // namespace

DesktopSession::DesktopSession(const QList<VirtualDisplay::Monitor>& monitors)
    : m_display(monitors)
{
    if (!m_display.isRunning() || !m_bus.isRunning())
        return;
    m_accessibilityBusStarted = accessibilityBusAddress().has_value();
}

bool DesktopSession::setAccessibilityEnabled(bool enabled)
{
    QDBusMessage request =
        QDBusMessage::createMethodCall(launcher, launcherPath, MprisNames::propertiesInterface, QStringLiteral("Set"));
    request.setArguments(
        {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(enabled))});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(request, QDBus::Block, callTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage && accessibilityEnabled() == enabled;
}

std::optional<bool> DesktopSession::accessibilityEnabled()
{
    QDBusMessage request =
        QDBusMessage::createMethodCall(launcher, launcherPath, MprisNames::propertiesInterface, QStringLiteral("Get"));
    request.setArguments({QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(request, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

QList<uint> DesktopSession::accessibleProcesses()
{
    const std::optional<QString> address = accessibilityBusAddress();
    if (!address)
        return {};
    QDBusConnection bus = QDBusConnection::connectToBus(*address, QStringLiteral("test-accessibility-bus"));
    QList<uint> processes;
    constexpr qsizetype everyApplication = 1000;  // far more than a test session starts
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
                                            QStringLiteral("/org/a11y/atspi/accessible/root"),
                                            QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("GetChildren")),
        QDBus::Block, callTimeoutMs);
    for (const AtSpiProtocol::ObjectReference& application :
        AtSpiProtocol::objectReferences(reply, everyApplication).value_or(QList<AtSpiProtocol::ObjectReference>{})) {
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetConnectionUnixProcessID"));
        ask.setArguments({application.service});
        const QDBusMessage pid = bus.call(ask, QDBus::Block, callTimeoutMs);
        if (pid.type() == QDBusMessage::ReplyMessage && !pid.arguments().isEmpty())
            processes.push_back(pid.arguments().constFirst().toUInt());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("test-accessibility-bus"));
    return processes;
}

QProcessEnvironment DesktopSession::qtProgramEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();  // the private bus and display
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

DemoPlayerProcess::DemoPlayerProcess(Options options)
    : m_options(std::move(options))
{
}

DemoPlayerProcess::~DemoPlayerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

bool DemoPlayerProcess::start()
{
    const QString busName = QStringLiteral("org.mpris.MediaPlayer2.") + m_options.instance;
    QDBusServiceWatcher watcher(busName, QDBusConnection::sessionBus(), QDBusServiceWatcher::WatchForRegistration);
    bool registered = false;
    QObject::connect(&watcher, &QDBusServiceWatcher::serviceRegistered, [&] { registered = true; });

    QStringList arguments{QStringLiteral("--instance=") + m_options.instance,
        QStringLiteral("--cover-dir=") + m_covers.path()};
    // A profile names its own desktop entry.
    if (m_options.profile.isEmpty())
        arguments << QStringLiteral("--desktop-entry=") + m_options.desktopEntry;
    if (m_options.play)
        arguments << QStringLiteral("--play");
    if (m_options.empty)
        arguments << QStringLiteral("--empty");
    if (m_options.hidden)
        arguments << QStringLiteral("--hidden");
    if (m_options.cannotRaise)
        arguments << QStringLiteral("--cannot-raise");
    if (!m_options.profile.isEmpty())
        arguments << QStringLiteral("--profile=") + m_options.profile;
    if (!m_options.artUrlBase.isEmpty())
        arguments << QStringLiteral("--art-url-base=") + m_options.artUrlBase;
    if (m_options.noMpris) {
        arguments << QStringLiteral("--no-mpris") << QStringLiteral("--print-state");
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine()) {
                const QJsonDocument line = QJsonDocument::fromJson(m_process.readLine());
                if (line.isObject())
                    m_state = line.object();
            }
        });
    }
    m_process.setProcessEnvironment(m_options.environment.value_or(DesktopSession::qtProgramEnvironment()));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(VELLUM_DEMO_PLAYER), arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    const auto ready = [&] { return m_options.noMpris ? !m_state.isEmpty() : registered; };
    // A sanitizer build drawing its covers beside other tests' programs may take a while.
    return waitUntil([&] { return ready() || m_process.state() == QProcess::NotRunning; }, std::chrono::seconds(30))
        && ready();
}

QString DemoPlayerProcess::printedState(const QString& what) const
{
    QCoreApplication::processEvents();  // takes in what it printed meanwhile
    if (what == u"mpris:trackid")
        return u'\'' + m_state.value(QStringLiteral("trackid")).toString() + u'\'';
    return m_state.value(what).toString();
}

QString DemoPlayerProcess::read(const QString& what) const
{
    if (m_options.noMpris)
        return printedState(what);
    QProcess playerctl;
    const QStringList command = what == u"status" || what == u"shuffle" || what == u"loop" || what == u"position"
            || what == u"volume"
        ? QStringList{what}
        : QStringList{QStringLiteral("metadata"), what};
    playerctl.start(QStringLiteral("playerctl"),
        QStringList{QStringLiteral("--player=") + m_options.instance} + command);
    if (!playerctl.waitForFinished(10000)) {
        playerctl.kill();
        playerctl.waitForFinished();
        return {};
    }
    return QString::fromUtf8(playerctl.readAllStandardOutput()).trimmed();
}

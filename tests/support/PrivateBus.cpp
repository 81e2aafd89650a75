#include "PrivateBus.h"

#include <QDeadlineTimer>

#include <csignal>
#include <sys/prctl.h>

PrivateBus::PrivateBus()
    : m_previousAddress(qgetenv("DBUS_SESSION_BUS_ADDRESS"))
    , m_previousRuntime(qgetenv("XDG_RUNTIME_DIR"))
{
    if (!m_runtime.isValid())
        return;
    m_daemon.setProgram(QStringLiteral("dbus-daemon"));
    m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
        QStringLiteral("--address=unix:dir=") + m_runtime.path(), QStringLiteral("--print-address=1")});
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A test that crashes takes its bus with it.
    m_daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // Services the bus starts on demand (the accessibility bus among them) keep their
    // sockets in the private runtime directory and their settings in memory, never in the
    // user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
    m_daemon.setProcessEnvironment(environment);
    m_daemon.start();
    if (!m_daemon.waitForStarted(10000))
        return;
    // The daemon prints its address once it listens.
    const QDeadlineTimer deadline(10000);
    while (!m_daemon.canReadLine() && !deadline.hasExpired()) {
        if (!m_daemon.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toUtf8());
}

PrivateBus::~PrivateBus()
{
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_previousAddress);
    qputenv("XDG_RUNTIME_DIR", m_previousRuntime);
}

void PrivateBus::kill()
{
    m_daemon.kill();
    m_daemon.waitForFinished(5000);
}

QDBusConnection PrivateBus::connect(const QString& connectionName) const
{
    return QDBusConnection::connectToBus(m_address, connectionName);
}

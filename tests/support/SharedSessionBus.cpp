#include "SharedSessionBus.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;

namespace {

constexpr char configuration[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

namespace SharedSessionBus {

QString start(QProcess& daemon, const QString& folder, QString& failure)
{
    const QString socket = QDir(folder).filePath(QStringLiteral("bus"));
    const QString configurationFile = QDir(folder).filePath(QStringLiteral("bus.conf"));
    QFile file(configurationFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QString::fromLatin1(configuration).arg(socket).toUtf8()) < 0) {
        failure = QStringLiteral("cannot write the bus configuration");
        return {};
    }
    file.close();
    daemon.setProgram(QStringLiteral("dbus-daemon"));
    daemon.setArguments({QStringLiteral("--config-file=") + configurationFile, QStringLiteral("--nofork"),
        QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
    daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    daemon.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    daemon.start();
    // The daemon prints its address once it listens.
    const QDeadlineTimer deadline(10s);
    while (daemon.waitForStarted(10000) && !daemon.canReadLine() && !deadline.hasExpired()) {
        if (!daemon.waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    if (!daemon.canReadLine()) {
        failure = QStringLiteral("dbus-daemon did not start");
        return {};
    }
    return QString::fromUtf8(daemon.readLine().trimmed());
}

}  // namespace SharedSessionBus

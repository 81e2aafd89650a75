#include "NotificationDaemon.h"

#include "EndProcess.h"
#include "Wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <iostream>

namespace {

using namespace std::chrono_literals;

const QString notificationService = QStringLiteral("org.freedesktop.Notifications");

// Runs one of dunst's tools to its end; its output, or nothing when it failed.
std::optional<QByteArray> dunstctl(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("dunstctl"), arguments);
    if (!tool.waitForFinished(10000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::cerr << "dunstctl " << arguments.join(u' ').toStdString()
                  << " failed (is dunst installed?): " << tool.readAllStandardError().toStdString() << '\n';
        return std::nullopt;
    }
    return tool.readAllStandardOutput();
}

// The text after "key: " on a line dunst prints, its quotes taken off.
QString printedValue(const QString& line, qsizetype keyLength)
{
    QString value = line.mid(keyLength).trimmed();
    if (value.size() >= 2 && value.startsWith(u'\'') && value.endsWith(u'\''))
        value = value.mid(1, value.size() - 2);
    return value;
}

}  // namespace

NotificationDaemon::NotificationDaemon() = default;

NotificationDaemon::~NotificationDaemon()
{
    endProcess(m_daemon);
}

bool NotificationDaemon::start()
{
    QFile config(m_config.filePath(QStringLiteral("dunstrc")));
    if (!m_config.isValid() || !config.open(QIODevice::WriteOnly))
        return false;
    // Notifications stay until the test closes them, so that each one it sends reaches the history.
    config.write("[global]\n    font = DejaVu Sans 10\n[urgency_normal]\n    timeout = 0\n");
    config.close();
    QObject::connect(&m_daemon, &QProcess::readyReadStandardOutput,
        [this] { m_printed += m_daemon.readAllStandardOutput(); });
    m_daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_daemon.start(QStringLiteral("dunst"), {QStringLiteral("-config"), config.fileName(), QStringLiteral("-print")});
    if (!m_daemon.waitForStarted(10000)) {
        std::cerr << "dunst is missing: scripts/install-deps installs it\n";
        return false;
    }
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    return waitUntil([&] {
        return bus->isServiceRegistered(notificationService).value() || m_daemon.state() == QProcess::NotRunning;
    }) && m_daemon.state() == QProcess::Running;
}

QList<NotificationDaemon::Notification> NotificationDaemon::received()
{
    QCoreApplication::processEvents();
    QList<Notification> notifications;
    for (const QString& line : QString::fromUtf8(m_printed).split(u'\n')) {
        const QString field = line.trimmed();
        if (field == u"{") {
            notifications.push_back({});
            continue;
        }
        if (notifications.isEmpty())
            continue;
        Notification& notification = notifications.back();
        const auto key = [&](const char* name) { return field.startsWith(QLatin1String(name) + u':'); };
        if (key("appname"))
            notification.appName = printedValue(field, 8);
        else if (key("summary"))
            notification.summary = printedValue(field, 8);
        else if (key("body"))
            notification.body = printedValue(field, 5);
        else if (key("icon"))
            notification.icon = printedValue(field, 5);
        else if (key("raw_icon set"))
            notification.rawIcon = printedValue(field, 13) == u"true";
        else if (key("desktop_entry"))
            notification.desktopEntry = printedValue(field, 14);
        else if (key("id"))
            notification.id = printedValue(field, 3).toUInt();
    }
    return notifications;
}

std::optional<QJsonArray> NotificationDaemon::history()
{
    const std::optional<QByteArray> printed = dunstctl({QStringLiteral("history")});
    if (!printed)
        return std::nullopt;
    // {"type": "aa{sv}", "data": [[{field: {"type": …, "data": …}, …}, …]]}
    const QJsonArray data = QJsonDocument::fromJson(*printed).object().value(QStringLiteral("data")).toArray();
    return data.first().toArray();
}

bool NotificationDaemon::closeAll()
{
    return dunstctl({QStringLiteral("close-all")}).has_value();
}

NotifyCallMonitor::~NotifyCallMonitor()
{
    endProcess(m_monitor);
}

bool NotifyCallMonitor::start(const QString& busAddress)
{
    QObject::connect(&m_monitor, &QProcess::readyReadStandardOutput,
        [this] { m_printed += m_monitor.readAllStandardOutput(); });
    m_monitor.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_monitor.start(QStringLiteral("dbus-monitor"),
        {QStringLiteral("--address"), busAddress,
            QStringLiteral("type='method_call',interface='org.freedesktop.Notifications',member='Notify'")});
    if (!m_monitor.waitForStarted(10000)) {
        std::cerr << "dbus-monitor is missing: scripts/install-deps installs dbus\n";
        return false;
    }
    // It says which name it got before anything else.
    return waitUntil([&] { return m_printed.contains("NameAcquired") || m_monitor.state() == QProcess::NotRunning; })
        && m_monitor.state() == QProcess::Running;
}

QList<NotifyCallMonitor::Call> NotifyCallMonitor::calls()
{
    QCoreApplication::processEvents();
    QList<Call> calls;
    // The call's arguments in order: app name, replaces id, icon, summary, body, actions, hints.
    int argument = -1;
    int imageFieldsLeft = 0;  // of the image-data hint's, still to come
    static const QRegularExpression string(QStringLiteral("^string \"(.*)\"$"));
    for (const QByteArray& raw : m_printed.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (raw.startsWith("method call") || raw.startsWith("signal") || raw.startsWith("method return")
            || raw.startsWith("error")) {
            argument = raw.startsWith("method call") && raw.contains("member=Notify") ? 0 : -1;
            if (argument == 0)
                calls.push_back({});
            imageFieldsLeft = 0;
            continue;
        }
        if (argument < 0 || line.isEmpty())
            continue;
        Call& call = calls.back();
        if (imageFieldsLeft > 0) {
            if (line.startsWith(QLatin1String("int32 ")) || line.startsWith(QLatin1String("boolean "))) {
                if (line.startsWith(QLatin1String("int32 ")))
                    call.image->push_back(line.mid(6).toInt());
                --imageFieldsLeft;
            }
            continue;
        }
        if (line == u"string \"image-data\"") {
            call.image = QList<int>();
            imageFieldsLeft = 6;
            continue;
        }
        // Only the top-level arguments, before the actions' array.
        if (argument > 4)
            continue;
        const QRegularExpressionMatch text = string.match(line);
        if (argument == 1 && line.startsWith(QLatin1String("uint32 ")))
            call.replacesId = line.mid(7).toUInt();
        else if (argument == 3 && text.hasMatch())
            call.summary = text.captured(1);
        else if (argument == 4 && text.hasMatch())
            call.body = text.captured(1);
        ++argument;
    }
    return calls;
}

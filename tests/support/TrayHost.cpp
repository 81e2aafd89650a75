#include "TrayHost.h"

#include "DesktopSession.h"
#include "EndProcess.h"
#include "KWinWindows.h"
#include "PointerInput.h"
#include "ProcessProbe.h"
#include "TestFiles.h"
#include "TrayPixels.h"
#include "VirtualDisplay.h"
#include "Wait.h"
#include "X11Probe.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <csignal>
#include <sys/prctl.h>

using namespace std::chrono_literals;

namespace {

const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString indicatorServiceName = QStringLiteral("org.ayatana.indicator.application");
const QString settingsName = QStringLiteral("org.xfce.Xfconf");
const QString mateAppletName = QStringLiteral("org.mate.panel.applet.NotificationAreaAppletFactory");
const QString xappWatcherName = QStringLiteral("org.x.StatusNotifierWatcher");
const QString kwinName = QStringLiteral("org.kde.KWin");
const QString activityManagerName = QStringLiteral("org.kde.ActivityManager");
const QString shortcutsName = QStringLiteral("org.kde.kglobalaccel");
const QString splashName = QStringLiteral("org.kde.KSplash");
const char* const xembedTraySelection = "_NET_SYSTEM_TRAY_S0";
constexpr int barHeight = 28;
// Hosts take a while on a loaded machine (or a sanitizer build beside them).
constexpr auto startTimeout = 30s;

// xfce4-panel's layout: one bar along the top (or bottom) of its screen, an expanding
// transparent separator, then the tray.
QByteArray xfcePanelLayout(const QString& trayPlugin, TrayHost::Bar bar, TrayHost::Edge edge)
{
    // The bar's snap position: 6 is the top left corner, 8 the bottom left one.
    const QByteArray position = edge == TrayHost::Edge::Top ? "p=6;x=0;y=0" : "p=8;x=0;y=0";
    // A dark bar as a user sets it: the dark theme variant and a solid near-black colour.
    const QByteArray darkMode = bar == TrayHost::Bar::Dark
        ? QByteArrayLiteral(R"(      <property name="dark-mode" type="bool" value="true"/>
      <property name="background-style" type="uint" value="1"/>
      <property name="background-rgba" type="array">
        <value type="double" value="0.1"/>
        <value type="double" value="0.1"/>
        <value type="double" value="0.1"/>
        <value type="double" value="1"/>
      </property>
)")
        : QByteArray();
    return QByteArrayLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value=")")
        + position + QByteArrayLiteral(R"("/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value=")")
        + QByteArray::number(barHeight) + QByteArrayLiteral(R"("/>
      <property name="icon-size" type="uint" value="16"/>
)") + darkMode
        + QByteArrayLiteral(R"(      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-2" type="string" value=")")
        + trayPlugin.toUtf8() + QByteArrayLiteral(R"(">
      <property name="show-ayatana-labels" type="bool" value="true"/>
    </property>
  </property>
</channel>
)");
}

// lxqt-panel's layout: one top bar holding the status notifier plugin alone.
QByteArray lxqtPanelLayout()
{
    return QByteArrayLiteral("[General]\n__userfile__=true\n\n[panel1]\nplugins=statusnotifier\nposition=Top\n"
                             "desktop=0\niconSize=16\npanelSize=")
        + QByteArray::number(barHeight)
        + QByteArrayLiteral("\n\n[statusnotifier]\ntype=statusnotifier\nalignment=Right\n");
}

// mate-panel's layout (GSettings' keyfile backend): one top bar holding the notification
// area alone, at its right end.
QByteArray matePanelLayout()
{
    return QByteArrayLiteral("[org/mate/panel/general]\ntoplevel-id-list=['top']\nobject-id-list=['tray']\n\n"
                             "[org/mate/panel/toplevels/top]\norientation='top'\nexpand=true\nsize=")
        + QByteArray::number(barHeight)
        + QByteArrayLiteral("\n\n[org/mate/panel/objects/tray]\nobject-type='applet'\n"
                            "applet-iid='NotificationAreaAppletFactory::NotificationArea'\ntoplevel-id='top'\n"
                            "position=0\npanel-right-stick=true\nlocked=true\n");
}

// Cinnamon's layout: its one bar at the bottom, as Cinnamon has it, holding the tray applet
// alone.
QByteArray cinnamonLayout()
{
    return QByteArrayLiteral("[org/cinnamon]\nenabled-applets=['panel1:right:0:xapp-status@cinnamon.org']\n"
                             "panels-enabled=['1:0:bottom']\npanels-height=['1:")
        + QByteArray::number(barHeight) + QByteArrayLiteral("']\n");
}

// The plasmoids Plasma's system tray would add to itself on its own (battery, clipboard,
// media player, …): the tray takes every one it has not yet seen, so naming them all as seen
// keeps it to status items.
QStringList notificationAreaPlasmoids()
{
    const QDir plasmoids(QStringLiteral("/usr/share/plasma/plasmoids"));
    QStringList found;
    for (const QString& entry : plasmoids.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile metadata(plasmoids.filePath(entry + QStringLiteral("/metadata.json")));
        if (!metadata.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject plasmoid = QJsonDocument::fromJson(metadata.readAll()).object();
        if (plasmoid.value(QLatin1String("X-Plasma-NotificationArea")).toString() == u"true")
            found << plasmoid.value(QLatin1String("KPlugin")).toObject().value(QLatin1String("Id")).toString(entry);
    }
    return found;
}

// Plasma's layout: its one bar at the bottom, as Plasma has it, holding a spacer and the
// system tray, at the right end as in Plasma's own layout.
QByteArray plasmaLayout()
{
    return QByteArrayLiteral("[Containments][1]\nformfactor=2\nimmutability=1\nlastScreen=0\nlocation=4\n"
                             "plugin=org.kde.panel\nwallpaperplugin=org.kde.image\n\n"
                             "[Containments][1][Applets][2]\nimmutability=1\nplugin=org.kde.plasma.panelspacer\n\n"
                             "[Containments][1][Applets][3]\nimmutability=1\nplugin=org.kde.plasma.systemtray\n\n"
                             "[Containments][1][Applets][3][Configuration]\nSystrayContainmentId=4\n\n"
                             "[Containments][1][General]\nAppletOrder=2;3\n\n"
                             "[Containments][4]\nformfactor=2\nimmutability=1\nlastScreen=0\nlocation=4\n"
                             "plugin=org.kde.plasma.private.systemtray\nwallpaperplugin=org.kde.image\n\n"
                             "[Containments][4][General]\nextraItems=\nknownItems=")
        + notificationAreaPlasmoids().join(u',').toUtf8() + '\n';
}

// The bar's look: Plasma's own thickness, and opaque, as Plasma draws it beside a maximised
// window. Its default over the bare desktop is translucent, which lets the wallpaper through
// where the test reads the bar's own colour.
QByteArray plasmaBarSettings()
{
    return QByteArrayLiteral(
        "[PlasmaViews][Panel 1]\npanelOpacity=1\n\n[PlasmaViews][Panel 1][Defaults]\nthickness=44\n");
}

// The display the compositor's XWayland serves: its argument that names one (":2").
std::optional<QByteArray> xwaylandDisplayOf(qint64 compositor)
{
    for (const pid_t child : ProcessProbe::children(pid_t(compositor))) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (!commandLine.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> arguments = commandLine.readAll().split('\0');
        if (arguments.isEmpty() || !arguments[0].endsWith("Xwayland"))
            continue;
        for (const QByteArray& argument : arguments) {
            if (argument.startsWith(':'))
                return argument;
        }
    }
    return std::nullopt;
}

bool owned(const QString& name)
{
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(name);
}

// The process and every process below it.
QList<qint64> processTree(qint64 root)
{
    QList<qint64> tree{root};
    for (qsizetype i = 0; i < tree.size(); ++i) {
        for (const pid_t child : ProcessProbe::children(pid_t(tree[i])))
            tree << child;
    }
    return tree;
}

// The process that owns a bus name (a watcher the bus started on demand).
std::optional<qint64> ownerOf(const QString& name)
{
    const QDBusReply<uint> process = QDBusConnection::sessionBus().interface()->servicePid(name);
    return process.isValid() ? std::optional<qint64>(process.value()) : std::nullopt;
}

// Whether some name on the bus starts with `prefix`.
bool ownedWithPrefix(const QString& prefix)
{
    const QStringList names = QDBusConnection::sessionBus().interface()->registeredServiceNames().value();
    return std::any_of(names.begin(), names.end(), [&](const QString& name) { return name.startsWith(prefix); });
}

// Cinnamon draws its bar on its own stage, not in a window of its own: its shell says where.
std::optional<QRect> cinnamonBar()
{
    QDBusMessage eval = QDBusMessage::createMethodCall(QStringLiteral("org.Cinnamon"), QStringLiteral("/org/Cinnamon"),
        QStringLiteral("org.Cinnamon"), QStringLiteral("Eval"));
    eval.setArguments({QStringLiteral("(() => { const panel = Main.panelManager.panels.find(p => p);"
                                      " if (!panel) return null;"
                                      " return [...panel.actor.get_transformed_position(),"
                                      " ...panel.actor.get_transformed_size()].map(Math.round); })()")});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(eval, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2 || !reply.arguments()[0].toBool())
        return std::nullopt;
    const QJsonArray box = QJsonDocument::fromJson(reply.arguments()[1].toString().toUtf8()).array();
    if (box.size() != 4)
        return std::nullopt;
    return QRect(box[0].toInt(), box[1].toInt(), box[2].toInt(), box[3].toInt());
}

}  // namespace

const QList<TrayHost::Description>& TrayHost::all()
{
    static const QList<Description> hosts{
        {Kind::Ayatana, "ayatana", "xfce4-panel xfce4-indicator-plugin ayatana-indicator-application"},
        {Kind::XfceSystray, "xfce-systray", "xfce4-panel"},
        {Kind::Sntray, "sntray", "xfce4-panel xfce4-sntray-plugin"},
        {Kind::GtkSniTray, "gtk-sni-tray", "haskell-gtk-sni-tray-utils"},
        {Kind::Lxqt, "lxqt", "lxqt-panel"},
        {Kind::Trayer, "trayer", "trayer"},
        {Kind::Mate, "mate", "mate-panel"},
        {Kind::Cinnamon, "cinnamon", "cinnamon xapp-sn-watcher"},
        {Kind::KdeX11, "kde-x11", "plasma-workspace plasma-desktop kwin-x11"},
        {Kind::KdeWayland, "kde-wayland", "plasma-workspace plasma-desktop qtwayland5 kwin-wayland"},
    };
    return hosts;
}

std::optional<TrayHost::Kind> TrayHost::kindNamed(const QString& name)
{
    for (const Description& host : all()) {
        if (name == QLatin1String(host.name))
            return host.kind;
    }
    return std::nullopt;
}

const TrayHost::Description& TrayHost::describe(Kind kind)
{
    for (const Description& host : all()) {
        if (host.kind == kind)
            return host;
    }
    Q_UNREACHABLE();
}

TrayHost::TrayHost(Kind kind, Bar bar, Edge edge, int scale)
    : m_kind(kind)
    , m_barStyle(bar)
    , m_edge(edge)
    , m_environment(DesktopSession::qtProgramEnvironment())
{
    if (scale != 1)
        m_environment.insert(QStringLiteral("GDK_SCALE"), QString::number(scale));
    // The host's settings and caches stay in the test's directory, never in the user's home.
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        m_environment.insert(QLatin1String(variable), m_home.path() + u'/' + QLatin1String(variable));
    // gtk-sni-tray-standalone hangs on the accessibility bus.
    if (kind == Kind::GtkSniTray)
        m_environment.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    // mate-panel and Cinnamon read their layouts through GSettings: a keyfile in the test's
    // configuration directory, never the user's dconf.
    if (kind == Kind::Mate || kind == Kind::Cinnamon)
        m_environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
    if (kind == Kind::Cinnamon)
        m_environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("X-Cinnamon"));
    if (isPlasma()) {
        // What Plasma's login says of its session.
        m_environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
        m_environment.insert(QStringLiteral("KDE_FULL_SESSION"), QStringLiteral("true"));
        m_environment.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
        m_environment.insert(QStringLiteral("XDG_SESSION_TYPE"),
            drawsOnWayland() ? QStringLiteral("wayland") : QStringLiteral("x11"));
        // Xvfb has no OpenGL: KWin composites nothing on X11, as on a machine without a GPU,
        // and on Wayland composites with QPainter.
        m_environment.insert(QStringLiteral("KWIN_COMPOSE"),
            drawsOnWayland() ? QStringLiteral("Q") : QStringLiteral("N"));
    }
}

TrayHost::~TrayHost()
{
    stop();
    endProcess(m_settings);
    endProcess(m_activities);
    endProcess(m_shortcuts);
    m_kwin.reset();
    endProcess(m_compositor);
    if (m_holdsSplashName)
        QDBusConnection::sessionBus().unregisterService(splashName);
}

QProcessEnvironment TrayHost::programEnvironment() const
{
    QProcessEnvironment environment = DesktopSession::qtProgramEnvironment();
    if (!isPlasma())
        return environment;
    for (const char* variable : {"XDG_CURRENT_DESKTOP", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "XDG_SESSION_TYPE",
             "WAYLAND_DISPLAY", "DISPLAY"}) {
        const QString name = QLatin1String(variable);
        if (m_environment.contains(name))
            environment.insert(name, m_environment.value(name));
    }
    // KWin hands its own Qt platform on to no program, and Plasma's login sets none.
    if (drawsOnWayland())
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return environment;
}

void TrayHost::writeConfigFile(const QString& relativePath, const QByteArray& contents)
{
    writeFile(m_environment.value(QStringLiteral("XDG_CONFIG_HOME")) + u'/' + relativePath, contents);
}

bool TrayHost::startProgram(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProcessEnvironment(m_environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    // A test that crashes takes its host with it.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        m_failure = program + QStringLiteral(" is missing");
        return false;
    }
    return true;
}

bool TrayHost::startXfcePanel(const QString& trayPlugin)
{
    writeConfigFile(QStringLiteral("xfce4/xfconf/xfce-perchannel-xml/xfce4-panel.xml"),
        xfcePanelLayout(trayPlugin, m_barStyle, m_edge));
    // The bus would start xfconfd in its own environment, which does not name the test's
    // configuration directory; one started here with it takes the name first.
    if (m_settings.state() == QProcess::NotRunning) {
        if (!startProgram(m_settings, QStringLiteral("/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd"), {}))
            return false;
        if (!waitUntil([] { return owned(settingsName); }, startTimeout)) {
            m_failure = QStringLiteral("xfconfd did not take its name");
            return false;
        }
    }
    return startProgram(m_host, QStringLiteral("xfce4-panel"), {QStringLiteral("--disable-wm-check")});
}

bool TrayHost::startMatePanel()
{
    writeConfigFile(QStringLiteral("glib-2.0/settings/keyfile"), matePanelLayout());
    // The notification area hides an item's icon whenever the item has a label unless
    // buttons show images; mate-settings-daemon turns that on in a MATE login.
    writeConfigFile(QStringLiteral("gtk-3.0/settings.ini"), QByteArrayLiteral("[Settings]\ngtk-button-images=true\n"));
    // The bus would start the applet in its own environment, without those settings; one
    // started here takes the factory's name first, and ends with the panel.
    return startProgram(m_helper, QStringLiteral("/usr/lib/mate-panel/notification-area-applet"), {})
        && waitUntil([] { return owned(mateAppletName); }, startTimeout)
        && startProgram(m_host, QStringLiteral("mate-panel"), {});
}

bool TrayHost::startCinnamon()
{
    writeConfigFile(QStringLiteral("glib-2.0/settings/keyfile"), cinnamonLayout());
    if (!startProgram(m_host, QStringLiteral("cinnamon"), {})
        || !waitForSettledBar(cinnamonBar, QStringLiteral("Cinnamon's bar never showed")))
        return false;
    // xapp-sn-watcher started before the tray applet watches for it exits without a word;
    // the applet's monitor on the bus says it is there. The applet may have the bus start the
    // watcher meanwhile, and then that one serves.
    if (!waitUntil([] { return ownedWithPrefix(QStringLiteral("org.x.StatusIconMonitor.")); }, startTimeout)) {
        m_failure = QStringLiteral("Cinnamon's tray applet never watched for icons");
        return false;
    }
    return owned(xappWatcherName)
        || startProgram(m_helper, QStringLiteral("/usr/libexec/xapps/sn-watcher/xapp-sn-watcher"), {});
}

bool TrayHost::startKWin()
{
    // KWin and plasmashell report their start to the splash screen. With its name held here
    // the bus starts no stand-in for it (plasma_waitforname), which would wait half a
    // minute for a splash screen and outlive the test.
    m_holdsSplashName = QDBusConnection::sessionBus().registerService(splashName);
    if (!drawsOnWayland()) {
        // Started here rather than by the bus, which would leave it behind when the test ends.
        if (!startProgram(m_shortcuts, QStringLiteral("kglobalaccel5"), {})
            || !waitUntil([] { return owned(shortcutsName); }, startTimeout)) {
            m_failure = QStringLiteral("kglobalaccel5 did not take its name");
            return false;
        }
        X11Probe x11;
        const bool managing = startProgram(m_compositor, QStringLiteral("kwin_x11"), {})
            && waitUntil([&] { return x11.hasSelectionOwner("WM_S0") && owned(kwinName); }, startTimeout);
        if (!managing && m_failure.isEmpty())
            m_failure = QStringLiteral("kwin_x11 never managed the display");
        return managing;
    }
    // The installed kwin_wayland carries a file capability (CAP_SYS_RESOURCE) that a
    // container may refuse to run ("Operation not permitted"); a plain copy runs.
    const QString kwin = m_home.filePath(QStringLiteral("kwin_wayland"));
    if (!QFile::exists(kwin) && !QFile::copy(QStringLiteral("/usr/bin/kwin_wayland"), kwin)) {
        m_failure = QStringLiteral("kwin_wayland is missing");
        return false;
    }
    // In a window on the test's display.
    const QString socket = QStringLiteral("wayland-kde");
    const bool started = startProgram(m_compositor, kwin,
        {QStringLiteral("--x11-display"), m_environment.value(QStringLiteral("DISPLAY")), QStringLiteral("--width"),
            QString::number(VirtualDisplay::screenSize.width()), QStringLiteral("--height"),
            QString::number(VirtualDisplay::screenSize.height()), QStringLiteral("--xwayland"),
            QStringLiteral("--socket"), socket, QStringLiteral("--no-lockscreen"),
            QStringLiteral("--no-global-shortcuts")});
    // Up once XWayland takes clients and KWin manages its windows.
    std::optional<QByteArray> xwayland;
    const bool up = started
        && waitUntil(
            [&] {
                xwayland = xwaylandDisplayOf(m_compositor.processId());
                return owned(kwinName) && xwayland && X11Probe(*xwayland).hasSelectionOwner("WM_S0");
            },
            startTimeout);
    if (!up) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("kwin_wayland never served XWayland");
        return false;
    }
    // Plasma's programs from here on live in the compositor's session.
    m_environment.insert(QStringLiteral("WAYLAND_DISPLAY"), socket);
    m_environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(*xwayland));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    return true;
}

bool TrayHost::startPlasma()
{
    writeConfigFile(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc"), plasmaLayout());
    writeConfigFile(QStringLiteral("plasmashellrc"), plasmaBarSettings());
    if (m_compositor.state() == QProcess::NotRunning && !startKWin())
        return false;
    if (!m_kwin)
        m_kwin = std::make_unique<KWinWindows>();
    // plasmashell refuses to load its shell until the activity manager answers.
    if (m_activities.state() == QProcess::NotRunning
        && !(startProgram(m_activities, QStringLiteral("/usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd"), {})
            && waitUntil([] { return owned(activityManagerName); }, startTimeout))) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("kactivitymanagerd did not take its name");
        return false;
    }
    // kded5 runs the StatusNotifierWatcher among its modules, as in a Plasma login.
    return startProgram(m_helper, QStringLiteral("kded5"), {})
        && startProgram(m_host, QStringLiteral("plasmashell"), {QStringLiteral("--no-respawn")})
        && waitForSettledBar([this] { return plasmaBar(); }, QStringLiteral("Plasma's bar never showed"));
}

bool TrayHost::start()
{
    m_failure.clear();
    m_bar.reset();
    bool started = false;
    switch (m_kind) {
    case Kind::Ayatana:
        // The indicator plugin finds the items through the service, so it comes first.
        started =
            startProgram(m_indicators,
                QStringLiteral("/usr/libexec/ayatana-indicator-application/ayatana-indicator-application-service"), {})
            && waitUntil([] { return owned(indicatorServiceName); }, startTimeout)
            && startXfcePanel(QStringLiteral("indicator"));
        break;
    case Kind::XfceSystray: started = startXfcePanel(QStringLiteral("systray")); break;
    case Kind::Sntray: started = startXfcePanel(QStringLiteral("sntray")); break;
    case Kind::GtkSniTray:
        started = startProgram(m_host, QStringLiteral("gtk-sni-tray-standalone"), {QStringLiteral("--watcher")});
        break;
    case Kind::Lxqt:
        writeConfigFile(QStringLiteral("lxqt/panel.conf"), lxqtPanelLayout());
        started = startProgram(m_host, QStringLiteral("lxqt-panel"), {});
        break;
    case Kind::Trayer:
        started = startProgram(m_host, QStringLiteral("trayer"),
            {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"), QStringLiteral("right"),
                QStringLiteral("--widthtype"), QStringLiteral("pixel"), QStringLiteral("--width"),
                QStringLiteral("240"), QStringLiteral("--height"), QString::number(barHeight),
                QStringLiteral("--transparent"), QStringLiteral("false")});
        break;
    case Kind::Mate: started = startMatePanel(); break;
    case Kind::Cinnamon: started = startCinnamon(); break;
    case Kind::KdeX11:
    case Kind::KdeWayland: started = startPlasma(); break;
    }
    if (!started) {
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("the host's helpers did not come up");
        return false;
    }
    // Cinnamon and Plasma have waited for their bars as they started.
    if (!m_bar && !waitForBar())
        return false;
    X11Probe x11;
    const bool listens = waitUntil(
        [&] { return speaksStatusNotifier() ? owned(watcherName) : x11.hasSelectionOwner(xembedTraySelection); },
        startTimeout);
    if (!listens)
        m_failure = QStringLiteral("the host never took the watcher name or the tray selection");
    return listens;
}

std::optional<QRect> TrayHost::barWindow() const
{
    X11Probe x11;
    std::optional<QRect> found;
    for (const X11Probe::Window& window : x11.visibleWindowsAnywhere(m_host.processId())) {
        if (window.geometry.height() >= barHeight / 2 && window.geometry.width() >= 4 * barHeight)
            found = window.geometry;
    }
    return found;
}

std::optional<QRect> TrayHost::plasmaBar() const
{
    const std::optional<QList<KWinWindows::Window>> windows = m_kwin ? m_kwin->windows() : std::nullopt;
    for (const KWinWindows::Window& window : windows.value_or(QList<KWinWindows::Window>())) {
        if (window.dock && window.processId == m_host.processId())
            return window.geometry;
    }
    return std::nullopt;
}

std::optional<QRect> TrayHost::bar() const
{
    if (!m_bar)
        return std::nullopt;
    switch (m_kind) {
    case Kind::Cinnamon: return cinnamonBar().value_or(*m_bar);
    case Kind::KdeX11:
    case Kind::KdeWayland: return plasmaBar().value_or(*m_bar);
    default: return barWindow().value_or(*m_bar);
    }
}

bool TrayHost::waitForBar()
{
    const bool mapped = waitUntil(
                            [&] {
                                m_bar = barWindow();
                                return m_bar.has_value() || m_host.state() == QProcess::NotRunning;
                            },
                            startTimeout)
        && m_bar;
    if (!mapped)
        m_failure = QStringLiteral("the host's bar never showed");
    return mapped;
}

bool TrayHost::waitForSettledBar(const std::function<std::optional<QRect>()>& place, const QString& failure)
{
    std::optional<QRect> previous;
    const bool shown =
        waitUntil(
            [&] {
                const std::optional<QRect> now = place();
                if (now && now == previous && now->height() >= barHeight / 2 && now->width() >= 4 * barHeight)
                    m_bar = now;
                previous = now;
                return m_bar.has_value() || m_host.state() == QProcess::NotRunning;
            },
            startTimeout)
        && m_bar;
    if (!shown)
        m_failure = failure;
    return shown;
}

bool TrayHost::stop()
{
    if (m_host.state() == QProcess::NotRunning && m_indicators.state() == QProcess::NotRunning
        && m_helper.state() == QProcess::NotRunning)
        return true;
    // xfce4-panel's plugins run in helper processes, and one of them (the sntray plugin
    // while it spins on an item's menu) outlives the panel; they end with it here.
    const QList<qint64> processes = processIds();
    endProcess(m_host);
    endProcess(m_indicators);
    endProcess(m_helper);
    m_bar.reset();
    for (const qint64 process : processes) {
        if (ProcessProbe::isAlive(pid_t(process)))
            ::kill(pid_t(process), SIGTERM);
    }
    X11Probe x11;
    return waitUntil(
        [&] {
            return std::none_of(processes.begin(), processes.end(), [](qint64 process) {
                return ProcessProbe::isAlive(pid_t(process));
            }) && (speaksStatusNotifier() ? !owned(watcherName) : !x11.hasSelectionOwner(xembedTraySelection));
        },
        startTimeout);
}

QList<qint64> TrayHost::processIds() const
{
    QList<qint64> ids;
    if (m_host.state() != QProcess::NotRunning)
        ids += processTree(m_host.processId());
    if (m_indicators.state() != QProcess::NotRunning)
        ids += m_indicators.processId();
    if (m_helper.state() != QProcess::NotRunning)
        ids += m_helper.processId();
    // A watcher the bus started (xapp-sn-watcher) outlives Cinnamon unless ended with it.
    if (const std::optional<qint64> watcher = ownerOf(watcherName); watcher && !ids.contains(*watcher))
        ids += *watcher;
    return ids;
}

QStringList TrayHost::indicatorLabels() const
{
    // GetApplications: a(sisossssss), the label sixth (icon name, position, bus name,
    // object path, icon path, label, label guide, accessible description, hint, title).
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(indicatorServiceName,
            QStringLiteral("/org/ayatana/indicator/application/service"),
            QStringLiteral("org.ayatana.indicator.application.service"), QStringLiteral("GetApplications")),
        QDBus::Block, 5000);
    QStringList labels;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return labels;
    const QDBusArgument applications = reply.arguments().constFirst().value<QDBusArgument>();
    applications.beginArray();
    while (!applications.atEnd()) {
        QString iconName, busName, iconPath, label, guide, description, hint, title;
        int position = 0;
        QDBusObjectPath object;
        applications.beginStructure();
        applications >> iconName >> position >> busName >> object >> iconPath >> label >> guide >> description >> hint
            >> title;
        applications.endStructure();
        labels << label;
    }
    applications.endArray();
    return labels;
}

QImage TrayHost::barImage() const
{
    const std::optional<QRect> place = bar();
    if (!place)
        return {};
    X11Probe x11;
    return x11.grab(*place);
}

QRgb TrayHost::barColour() const
{
    return TrayPixels::commonestColour(barImage());
}

std::optional<QRect> TrayHost::itemArea() const
{
    const std::optional<QRect> place = bar();
    if (!place || m_kind != Kind::Mate)
        return place;
    X11Probe x11;
    for (const X11Probe::Window& window : x11.visibleWindowsAnywhere(m_helper.processId())) {
        if (window.geometry.height() >= barHeight / 2 && place->contains(window.geometry))
            return window.geometry;
    }
    return std::nullopt;
}

std::optional<QRect> TrayHost::drawnArea() const
{
    const std::optional<QRect> area = itemArea();
    const QImage image = area ? X11Probe().grab(*area) : QImage();
    const std::optional<QRect> drawn = TrayPixels::inkArea(image, barColour());
    return drawn ? std::optional(drawn->translated(area->topLeft())) : std::nullopt;
}

std::optional<QRect> TrayHost::iconArea() const
{
    // Hosts leave a few pixels between icon and label; an icon's own gaps are narrower.
    constexpr int labelGap = 3;
    const std::optional<QRect> area = itemArea();
    const QImage image = area ? X11Probe().grab(*area) : QImage();
    const std::optional<QRect> icon = TrayPixels::leadingInk(image, barColour(), labelGap);
    return icon ? std::optional(icon->translated(area->topLeft())) : std::nullopt;
}

std::optional<QRect> TrayHost::waitForIcon() const
{
    constexpr qint64 settledMs = 300;
    std::optional<QRect> icon;
    std::optional<QRect> item;
    QElapsedTimer unchanged;
    waitUntil(
        [&] {
            const std::optional<QRect> nowIcon = iconArea();
            const std::optional<QRect> nowItem = drawnArea();
            if (!nowIcon || nowIcon != icon || nowItem != item)
                unchanged.start();
            icon = nowIcon;
            item = nowItem;
            return icon && unchanged.elapsed() >= settledMs;
        },
        15s);
    return icon && unchanged.elapsed() >= settledMs ? icon : std::nullopt;
}

std::optional<QPoint> TrayHost::firstMenuEntryAfterClick(QPoint point, int button) const
{
    if (drawsOnWayland())
        return firstDrawnMenuEntryAfterClick(point, button);
    X11Probe x11;
    QList<quint32> before;
    for (const X11Probe::Window& window : x11.viewableTopLevels())
        before << window.id;
    PointerInput::click(point, button);
    // The host may fill the menu in steps as the item's layout arrives: the entry counts
    // once the menu looks the same twice in a row.
    std::optional<QPoint> entry;
    QImage previous;
    waitUntil(
        [&] {
            for (const X11Probe::Window& window : x11.viewableTopLevels()) {
                // A tooltip may show beside the menu: the window type tells them apart.
                const bool isMenu = x11.atomNames(window.id, "_NET_WM_WINDOW_TYPE").join(u' ').contains(u"MENU");
                if (before.contains(window.id) || !isMenu)
                    continue;
                const QImage menu = x11.grab(window.geometry);
                const auto band = TrayPixels::firstInkBand(menu, TrayPixels::commonestColour(menu));
                if (band && menu == previous)
                    entry = window.geometry.topLeft() + band->center();
                previous = menu;
            }
            return entry.has_value();
        },
        10s);
    return entry;
}

std::optional<QPoint> TrayHost::firstDrawnMenuEntryAfterClick(QPoint point, int button) const
{
    // How far from the click a host's menu opens (clear of the host tests' other window for
    // an item at the screen's right end), and the frame whose rounded corners the
    // compositor blends with what lies beneath.
    constexpr int menuReach = 320;
    constexpr int menuFrame = 4;
    X11Probe x11;
    const QRect reach = QRect(point - QPoint(menuReach, menuReach), QSize(2 * menuReach, 2 * menuReach))
        & QRect(QPoint(), VirtualDisplay::screenSize);
    const QImage before = x11.grab(reach);
    const QRect onBar = bar().value_or(QRect()).translated(-reach.topLeft());
    PointerInput::click(point, button);
    std::optional<QPoint> entry;
    QImage previous;
    waitUntil(
        [&] {
            const QImage now = x11.grab(reach);
            const std::optional<QRect> opened = TrayPixels::changedArea(before, now, onBar);
            const QRect inside = opened ? opened->adjusted(menuFrame, menuFrame, -menuFrame, -menuFrame) : QRect();
            const QImage menu = now.copy(inside);
            const auto band = inside.isEmpty() ? std::nullopt
                                               : TrayPixels::firstInkBand(menu, TrayPixels::commonestColour(menu));
            if (band && menu == previous)
                entry = reach.topLeft() + inside.topLeft() + band->center();
            previous = menu;
            return entry.has_value();
        },
        10s);
    return entry;
}

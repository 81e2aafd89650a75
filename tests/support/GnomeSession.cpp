#include "GnomeSession.h"

#include "EndProcess.h"
#include "HandPace.h"
#include "PointerInput.h"
#include "SharedSessionBus.h"
#include "TestFiles.h"
#include "Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

const QString connectionName = QStringLiteral("gnome-session");
const QString helperUuid = QStringLiteral("vellum-test@local");
constexpr int callTimeoutMs = 10000;

// Run as root inside `unshare -m`: the mounts hide the machine's logind and system bus
// from the shell and last as long as the namespace; the system bus of its own goes when
// the script does. $1 is the session's folder, $2 the session bus's address.
constexpr char shellScript[] = R"(set -e
mount -t tmpfs tmpfs /run/systemd
mount -t tmpfs tmpfs /run/dbus
system_bus=$(dbus-daemon --system --fork --print-pid)
trap 'kill $system_bus' EXIT
chown -R nobody:nogroup "$1/runtime" "$1/home"
# XWayland's sockets: mutter, as nobody, cannot make the folder, and refuses one it cannot write.
mkdir -p /tmp/.X11-unix
chmod 1777 /tmp/.X11-unix
set +e
setpriv --reuid=nobody --regid=nogroup --clear-groups --pdeathsig=TERM \
  env -i PATH="$PATH" HOME="$1/home" XDG_RUNTIME_DIR="$1/runtime" XDG_DATA_HOME="$1/data" \
  XDG_CONFIG_HOME="$1/home/.config" GSETTINGS_BACKEND=keyfile XDG_SESSION_TYPE=wayland \
  XDG_CURRENT_DESKTOP=GNOME DBUS_SESSION_BUS_ADDRESS="$2" \
  gnome-shell --headless --wayland --virtual-monitor %1x%2 --wayland-display %3 &
shell=$!
trap 'kill $shell' TERM
wait $shell || wait $shell
)";

constexpr char waylandDisplay[] = "vellum-gnome";
constexpr char appIndicatorUuid[] = "ubuntu-appindicators@ubuntu.com";

// The shell's settings, in its keyfile backend: both extensions on, no welcome tour, and no
// animations, so that what a click does is on the screen as soon as it is done.
constexpr char settings[] = R"([org/gnome/shell]
enabled-extensions=['%1', '%2']
disable-extension-version-validation=true
welcome-dialog-last-shown-version='999'

[org/gnome/desktop/interface]
enable-animations=false
)";

// The test's extension: the shell answers Eval and Screenshot only in its unsafe mode, and
// the banner that announces that mode would cover the top bar.
constexpr char helperMetadata[] =
    R"({"uuid": "%1", "name": "Vellum tests", "description": "Eval and Screenshot for Vellum's tests", "shell-version": ["43"]})";
constexpr char helperExtension[] = R"(const Main = imports.ui.main;
function init() {}
function enable() { Main.messageTray.bannerBlocked = true; global.context.unsafe_mode = true; }
function disable() {}
)";

// The status item's button in the top bar, found by the item's Id.
constexpr char findItem[] = R"(const id = %1;
const button = Object.values(Main.panel.statusArea).find(b => b?._indicator?.id === id && b.visible && b.is_mapped());
const rect = actor => { const [x, y] = actor.get_transformed_position(); const [w, h] = actor.get_transformed_size(); return [x, y, w, h]; };
)";

// `text` as a JavaScript string literal.
QString jsString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

std::optional<QRect> rectOf(const QJsonValue& value)
{
    const QJsonArray numbers = value.toArray();
    if (numbers.size() != 4)
        return std::nullopt;
    return QRect(qRound(numbers[0].toDouble()), qRound(numbers[1].toDouble()), qRound(numbers[2].toDouble()),
        qRound(numbers[3].toDouble()));
}

}  // namespace

GnomeSession::GnomeSession() = default;

GnomeSession::~GnomeSession()
{
    QDBusConnection::disconnectFromBus(connectionName);
    for (QProcess* process : {&m_foot, &m_shell, &m_bus})
        endProcess(*process);
}

QString GnomeSession::unavailableReason()
{
    if (::getuid() != 0)
        return QStringLiteral("GNOME Shell runs here as nobody in a mount namespace of its own, which takes root");
    for (const char* program : {"gnome-shell", "unshare", "setpriv", "dbus-daemon"}) {
        if (QStandardPaths::findExecutable(QLatin1String(program)).isEmpty())
            return QStringLiteral("%1 is not installed").arg(QLatin1String(program));
    }
    if (!QFile::exists(
            QStringLiteral("/usr/share/gnome-shell/extensions/%1/metadata.json").arg(QLatin1String(appIndicatorUuid))))
        return QStringLiteral("the AppIndicator extension (gnome-shell-extension-appindicator) is not installed");
    return {};
}
QString GnomeSession::log() const
{
    QFile file(m_directory.filePath(QStringLiteral("shell.log")));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool GnomeSession::start()
{
    m_failure = unavailableReason();
    if (!m_failure.isEmpty())
        return false;
    return prepareFolders() && startBus() && startShell() && waitForDesktop() && takeXWayland();
}

bool GnomeSession::prepareFolders()
{
    if (!m_directory.isValid()) {
        m_failure = QStringLiteral("no temporary folder");
        return false;
    }
    // nobody reaches its folders, and reads its extension, through the test's folder.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
        | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(m_directory.path(), open);
    QDir root(m_directory.path());
    m_runtime = root.filePath(QStringLiteral("runtime"));
    const QString extension = QStringLiteral("data/gnome-shell/extensions/") + helperUuid;
    if (!root.mkpath(QStringLiteral("runtime")) || !root.mkpath(QStringLiteral("home/.config/glib-2.0/settings"))
        || !root.mkpath(extension) || !root.mkpath(QStringLiteral("client-runtime"))) {
        m_failure = QStringLiteral("cannot make the session's folders");
        return false;
    }
    QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(root.filePath(QStringLiteral("client-runtime")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& folder : {QStringLiteral("data"), QStringLiteral("data/gnome-shell"),
             QStringLiteral("data/gnome-shell/extensions"), extension})
        QFile::setPermissions(root.filePath(folder), open);
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QString metadata = root.filePath(extension + QStringLiteral("/metadata.json"));
    const QString code = root.filePath(extension + QStringLiteral("/extension.js"));
    if (!writeFile(root.filePath(QStringLiteral("home/.config/glib-2.0/settings/keyfile")),
            QString::fromLatin1(settings).arg(QLatin1String(appIndicatorUuid), helperUuid).toUtf8())
        || !writeFile(metadata, QString::fromLatin1(helperMetadata).arg(helperUuid).toUtf8())
        || !writeFile(code, helperExtension)
        || !writeFile(root.filePath(QStringLiteral("gnome-shell.sh")),
            QString::fromLatin1(shellScript)
                .arg(screenSize.width())
                .arg(screenSize.height())
                .arg(QLatin1String(waylandDisplay))
                .toUtf8())) {
        m_failure = QStringLiteral("cannot write the shell's files");
        return false;
    }
    QFile::setPermissions(metadata, readable);
    QFile::setPermissions(code, readable);
    return true;
}

bool GnomeSession::startBus()
{
    m_busAddress = SharedSessionBus::start(m_bus, m_directory.path(), m_failure);
    if (m_busAddress.isEmpty())
        return false;
    m_environment.set("DBUS_SESSION_BUS_ADDRESS", m_busAddress.toUtf8());
    return true;
}

bool GnomeSession::startShell()
{
    m_shell.setProcessChannelMode(QProcess::MergedChannels);
    m_shell.setStandardOutputFile(m_directory.filePath(QStringLiteral("shell.log")));
    // A test that dies takes the script with it, and the script the shell and its system bus.
    m_shell.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_shell.start(QStringLiteral("unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation=private"), QStringLiteral("sh"),
            m_directory.filePath(QStringLiteral("gnome-shell.sh")), m_directory.path(), m_busAddress});
    if (!m_shell.waitForStarted(10000)) {
        m_failure = QStringLiteral("unshare did not start");
        return false;
    }
    const QDBusConnection bus = QDBusConnection::connectToBus(m_busAddress, connectionName);
    const auto owned = [&](const QString& name) { return bus.interface()->isServiceRegistered(name).value(); };
    const bool up = waitUntil(
        [&] {
            return m_shell.state() == QProcess::NotRunning
                || (owned(QStringLiteral("org.gnome.Shell")) && owned(QStringLiteral("org.kde.StatusNotifierWatcher")));
        },
        60s);
    if (!up || m_shell.state() == QProcess::NotRunning) {
        m_failure = QStringLiteral("gnome-shell did not start, or the AppIndicator extension did not become the "
                                   "StatusNotifierWatcher:\n")
            + log();
        return false;
    }
    return true;
}

bool GnomeSession::waitForDesktop()
{
    // The headless shell starts in its overview, which covers the windows.
    const bool desktop = waitUntil(
        [&] {
            const std::optional<QJsonValue> shown = evalValue(QStringLiteral(
                "if (!Main.layoutManager._startingUp) Main.overview.hide(); "
                "!Main.layoutManager._startingUp && !Main.overview.visible && !Main.overview.animationInProgress"));
            return shown && shown->toBool();
        },
        30s);
    if (!desktop) {
        m_failure = QStringLiteral("the shell did not leave its overview, or did not answer Eval:\n") + log();
        return false;
    }
    return true;
}

bool GnomeSession::takeXWayland()
{
    // mutter starts XWayland and writes its cookie in nobody's runtime folder; a copy of the
    // test's own lets this process's children in whatever user it runs as.
    const std::optional<QJsonValue> environment =
        evalValue(QStringLiteral("[GLib.getenv('DISPLAY'), GLib.getenv('XAUTHORITY')]"));
    const QJsonArray values = environment ? environment->toArray() : QJsonArray();
    const QString display = values.at(0).toString();
    const QString cookie = values.at(1).toString();
    const QString copy = m_directory.filePath(QStringLiteral("Xauthority"));
    if (display.isEmpty() || cookie.isEmpty() || !QFile::copy(cookie, copy)) {
        m_failure =
            QStringLiteral("the shell has no XWayland to share: DISPLAY %1, XAUTHORITY %2").arg(display, cookie);
        return false;
    }
    m_environment.set("DISPLAY", display.toUtf8());
    m_environment.set("XAUTHORITY", copy.toUtf8());
    m_environment.set("WAYLAND_DISPLAY", QDir(m_runtime).filePath(QLatin1String(waylandDisplay)).toUtf8());
    m_environment.set("XDG_SESSION_TYPE", "wayland");
    m_environment.set("XDG_CURRENT_DESKTOP", "GNOME");
    return true;
}

std::optional<QString> GnomeSession::eval(const QString& script)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"),
        QStringLiteral("/org/gnome/Shell"), QStringLiteral("org.gnome.Shell"), QStringLiteral("Eval"));
    call.setArguments({script});
    const QDBusMessage reply = QDBusConnection(connectionName).call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2) {
        qWarning("Eval failed: %s", qPrintable(reply.errorMessage()));
        return std::nullopt;
    }
    if (!reply.arguments().at(0).toBool()) {
        qWarning("Eval of %s: %s", qPrintable(script.left(200)), qPrintable(reply.arguments().at(1).toString()));
        return std::nullopt;
    }
    return reply.arguments().at(1).toString();
}

std::optional<QJsonValue> GnomeSession::evalValue(const QString& script)
{
    const std::optional<QString> text = eval(script);
    if (!text)
        return std::nullopt;
    // Inside an array, so that a lone string or number parses too; undefined comes back empty.
    const QJsonDocument document = QJsonDocument::fromJson('[' + text->toUtf8() + ']');
    return document.array().isEmpty() ? QJsonValue() : document.array().first();
}

QImage GnomeSession::screenshot()
{
    // The shell writes it as nobody, in nobody's folder, which this process reads.
    const QString file = QDir(m_runtime).filePath(QStringLiteral("screenshot.png"));
    QFile::remove(file);
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell.Screenshot"),
        QStringLiteral("/org/gnome/Shell/Screenshot"), QStringLiteral("org.gnome.Shell.Screenshot"),
        QStringLiteral("Screenshot"));
    call.setArguments({false, false, file});
    const QDBusMessage reply = QDBusConnection(connectionName).call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()
        || !reply.arguments().first().toBool())
        return {};
    QImage image(file);
    QFile::remove(file);
    return image;
}

std::optional<QRect> GnomeSession::workArea()
{
    const std::optional<QJsonValue> area = evalValue(
        QStringLiteral("(() => { const r = Main.layoutManager.getWorkAreaForMonitor(Main.layoutManager.primaryIndex); "
                       "return [r.x, r.y, r.width, r.height]; })()"));
    return area ? rectOf(*area) : std::nullopt;
}

bool GnomeSession::pointer(const QString& actions)
{
    // One device for the whole session, kept on the shell's global object between calls.
    const QString script = QStringLiteral(R"((() => {
const Clutter = imports.gi.Clutter;
const seat = Clutter.get_default_backend().get_default_seat();
global.vellumTestPointer ??= seat.create_virtual_device(Clutter.InputDeviceType.POINTER_DEVICE);
const device = global.vellumTestPointer;
const now = () => GLib.get_monotonic_time();
const move = (x, y) => device.notify_absolute_motion(now(), x, y);
const press = button => device.notify_button(now(), button, Clutter.ButtonState.PRESSED);
const release = button => device.notify_button(now(), button, Clutter.ButtonState.RELEASED);
const click = button => {
    press(button);
    release(button);
};
const wheel = down => device.notify_discrete_scroll(now(),
    down ? Clutter.ScrollDirection.DOWN : Clutter.ScrollDirection.UP, Clutter.ScrollSource.WHEEL);
%1;
return true;
})())")
                               .arg(actions);
    const std::optional<QJsonValue> done = evalValue(script);
    return done && done->toBool();
}

bool GnomeSession::click(QPoint point, Qt::MouseButton button)
{
    const int number = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
    return pointer(QStringLiteral("move(%1, %2); click(%3)").arg(point.x()).arg(point.y()).arg(number));
}

bool GnomeSession::pressAndRelease(QPoint point)
{
    // The release in a call of its own, a hand's moment later: the shell handles the press (a
    // menu entry takes it as the start of its choice) before the release comes, and under
    // load a release right behind the press leaves the menu open now and then.
    if (!pointer(QStringLiteral("move(%1, %2); press(1)").arg(point.x()).arg(point.y())))
        return false;
    holdAsAHandWould();
    return pointer(QStringLiteral("release(1)"));
}

bool GnomeSession::setAppIndicatorsEnabled(bool enabled)
{
    const std::optional<QJsonValue> done =
        evalValue(QStringLiteral("Main.extensionManager.%1Extension('%2')")
                      .arg(QLatin1String(enabled ? "enable" : "disable"), QLatin1String(appIndicatorUuid)));
    return done && done->toBool();
}

bool GnomeSession::movePointer(QPoint point)
{
    return pointer(QStringLiteral("move(%1, %2)").arg(point.x()).arg(point.y()));
}

bool GnomeSession::doubleClick(QPoint point)
{
    return pointer(QStringLiteral("move(%1, %2); click(1); click(1)").arg(point.x()).arg(point.y()));
}

bool GnomeSession::turnWheel(QPoint point, bool down)
{
    return pointer(
        QStringLiteral("move(%1, %2); wheel(%3)").arg(point.x()).arg(point.y()).arg(down ? "true" : "false"));
}

bool GnomeSession::pressEscape()
{
    // Through XWayland's XTEST, to the X11 window the shell gave the focus: the shell's own
    // virtual keyboard reaches its overview but, headless, no client.
    return PointerInput::xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
}

std::optional<GnomeSession::Item> GnomeSession::item(const QString& id)
{
    const std::optional<QJsonValue> found =
        evalValue(QStringLiteral("(() => {") + QString::fromLatin1(findItem).arg(jsString(id))
            + QStringLiteral(
                "if (!button) return null; "
                "return {icon: rect(button.icon), label: button._label?.text ?? '', menuOpen: button.menu.isOpen, "
                "area: rect(button)}; })()"));
    if (!found || !found->isObject())
        return std::nullopt;
    const QJsonObject object = found->toObject();
    const std::optional<QRect> icon = rectOf(object.value(QLatin1String("icon")));
    if (!icon)
        return std::nullopt;
    return Item{*icon, object.value(QLatin1String("label")).toString(),
        object.value(QLatin1String("menuOpen")).toBool(), rectOf(object.value(QLatin1String("area"))).value_or(*icon)};
}

namespace {

// A script that finds the visible entry labelled `text` in item `id`'s open menu and
// answers `answer` of it (`entry`, possibly undefined), or `closed` while the menu is closed.
QString menuEntryScript(const QString& id, const QString& text, const char* closed, const char* answer)
{
    return QStringLiteral("(() => {") + QString::fromLatin1(findItem).arg(jsString(id))
        + QStringLiteral(
            "const text = %1; if (!button?.menu.isOpen) return %2; "
            "const entry = button.menu._getMenuItems().find(e => e.visible && e.label?.text.replace(/_/g, '') === text); "
            "return %3; })()")
              .arg(jsString(text), QLatin1String(closed), QLatin1String(answer));
}

}  // namespace

std::optional<QRect> GnomeSession::menuEntry(const QString& id, const QString& text)
{
    const std::optional<QJsonValue> found = evalValue(menuEntryScript(id, text, "null", "entry ? rect(entry) : null"));
    return found ? rectOf(*found) : std::nullopt;
}

bool GnomeSession::menuEntryActive(const QString& id, const QString& text)
{
    const std::optional<QJsonValue> found = evalValue(menuEntryScript(id, text, "false", "!!entry?.hover"));
    return found && found->toBool();
}

void GnomeSession::closeMenus()
{
    eval(QStringLiteral("Main.panel.menuManager.activeMenu?.close(); true"));
}

QString GnomeSession::focusedWindow()
{
    const std::optional<QJsonValue> focused = evalValue(QStringLiteral(
        "(() => { const w = global.display.focus_window; return w ? (w.get_wm_class() || w.get_title() || '') : ''; })()"));
    return focused ? focused->toString() : QString();
}

QList<QRect> GnomeSession::windows(const QString& windowClass)
{
    const std::optional<QJsonValue> found = evalValue(QStringLiteral(
        "global.get_window_actors().filter(a => a.visible && !a.meta_window.minimized && a.meta_window.get_wm_class() === %1)"
        ".map(a => { const r = a.meta_window.get_frame_rect(); return [r.x, r.y, r.width, r.height]; })")
                                                          .arg(jsString(windowClass)));
    QList<QRect> rects;
    for (const QJsonValue& value : found.value_or(QJsonValue()).toArray()) {
        if (const std::optional<QRect> rect = rectOf(value))
            rects.push_back(*rect);
    }
    return rects;
}

bool GnomeSession::startFoot()
{
    // foot runs as the test's user, in a runtime folder of its own, on the shell's socket
    // (named by its full path); cat keeps the terminal open.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_directory.filePath(QStringLiteral("client-runtime")));
    m_foot.setProcessEnvironment(environment);
    m_foot.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_foot.setStandardOutputFile(QProcess::nullDevice());
    m_foot.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_foot.start(QStringLiteral("foot"), {QStringLiteral("cat")});
    return m_foot.waitForStarted(10000)
        && waitUntil([&] { return focusedWindow() == QLatin1String("foot") || m_foot.state() == QProcess::NotRunning; },
            20s)
        && m_foot.state() == QProcess::Running;
}

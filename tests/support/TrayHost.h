#pragma once

#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

class KWinWindows;

// A real tray host from Debian, started inside the test's DesktopSession (its display and
// session bus must already be up). Each host's bar holds the tray and nothing else, so
// whatever the bar draws beyond its background is the status item (MATE's panel adds a grip
// beside its notification area: see itemArea()). KDE's Wayland session runs its compositor
// in a window on the test's display, which shows what the compositor draws and passes it
// the test's input; its programs draw there, not on the display itself (programEnvironment()).
//
// The item is found in screenshots of the bar rather than in the hosts' accessibility
// trees: xfce4-panel runs its tray plugins in helper processes whose content its tree does
// not reach, gtk-sni-tray-standalone hangs unless its accessibility bridge is off, and an
// XEmbed tray has no tree at all; the screen is the one view every host shares.
class TrayHost {
public:
    enum class Kind {
        Ayatana,      // xfce4-panel + its indicator plugin + ayatana-indicator-application-service
        XfceSystray,  // xfce4-panel's own Status Tray
        Sntray,       // xfce4-panel + xfce4-sntray-plugin
        GtkSniTray,   // gtk-sni-tray-standalone --watcher
        Lxqt,         // lxqt-panel with its statusnotifier plugin
        Trayer,       // trayer: XEmbed only
        Mate,         // mate-panel with its notification area applet
        Cinnamon,     // Cinnamon (a whole shell and window manager) with xapp-sn-watcher
        KdeX11,       // Plasma's shell with KWin on X11
        KdeWayland,   // Plasma's shell on Wayland, KWin its compositor (nested), with XWayland
    };
    // The bar's background, where the host lets the test choose it (xfce4-panel).
    enum class Bar { Default, Dark };
    // The screen edge the bar runs along, where the host lets the test choose it
    // (xfce4-panel): the top, or the bottom as on desktops laid out like Windows.
    enum class Edge { Top, Bottom };

    struct Description {
        Kind kind;
        const char* name;      // as scripts/hosts and VELLUM_TRAY_HOSTS spell it
        const char* packages;  // the Debian packages that bring it
    };
    static const QList<Description>& all();
    static std::optional<Kind> kindNamed(const QString& name);
    static const Description& describe(Kind kind);

    // `scale`: the host's own scale factor, for the GTK hosts (GDK_SCALE; one for every
    // screen, as GTK has on X11).
    explicit TrayHost(Kind kind, Bar bar = Bar::Default, Edge edge = Edge::Top, int scale = 1);
    ~TrayHost();
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    Kind kind() const { return m_kind; }
    bool speaksStatusNotifier() const { return m_kind != Kind::Trayer; }
    // Cinnamon and KDE's sessions manage windows themselves; the others run beside the
    // test's openbox.
    static bool bringsWindowManager(Kind kind)
    {
        return kind == Kind::Cinnamon || kind == Kind::KdeX11 || kind == Kind::KdeWayland;
    }
    // Whether the host's bar and menus are Wayland surfaces, which no X11 view holds (the
    // screen shows them all the same).
    bool drawsOnWayland() const { return m_kind == Kind::KdeWayland; }
    // Whether indicatorLabels() can tell the label's text (only the Ayatana service says).
    bool tellsLabels() const { return m_kind == Kind::Ayatana; }

    // Starts the host and waits until its bar is mapped and it listens for items (owns the
    // StatusNotifierWatcher name, or the XEmbed tray selection). False with a reason in
    // failure() when it did not come up.
    bool start();
    // Ends the host and waits until the watcher name or the tray selection is free again.
    bool stop();
    QString failure() const { return m_failure; }

    // The environment of a program started in the host's session, as its login hands it on:
    // the test's display, but for KDE's session variables, and in its Wayland session the
    // compositor's socket and XWayland, with Qt's platform left to the program. Once started.
    QProcessEnvironment programEnvironment() const;

    // The host's processes (the bar, its plugin helpers, the indicator service, the watcher
    // the bus started for it; for KDE the shell and kded5, not KWin), for CPU use.
    QList<qint64> processIds() const;

    // The bar's place on the screen, once mapped, as it is now: a bar may still grow to its
    // full length after it first shows (mate-panel's does). Cinnamon's as its shell says,
    // since it draws the bar on its own stage rather than in a window; Plasma's as KWin
    // says, since on Wayland it is no X11 window.
    std::optional<QRect> bar() const;
    QImage barImage() const;
    // The bar's own colour: the colour most of it has.
    QRgb barColour() const;
    // Where on the bar items show: the bar, but for MATE's notification area, whose applet
    // draws into a window of its own beside a grip the panel draws for it.
    std::optional<QRect> itemArea() const;
    // What the item area draws beyond the bar's background (the item: icon, and label where
    // shown), in root coordinates; nothing when the bar is bare.
    std::optional<QRect> drawnArea() const;
    // The item's icon: the start of what the bar draws, before the label's gap.
    std::optional<QRect> iconArea() const;
    // The icon once the host has laid the item out: MATE's notification area grows from the
    // bar's end as it adds the icon and then the label, and a look too early finds a part.
    std::optional<QRect> waitForIcon() const;

    // A click at `point` that opens a pop-up menu (the item's, drawn by the host): the
    // menu's first entry, on the screen.
    std::optional<QPoint> firstMenuEntryAfterClick(QPoint point, int button) const;

    // The labels the Ayatana host shows, as its indicator service hands them to the panel.
    QStringList indicatorLabels() const;

private:
    // The same for a host whose menus are Wayland surfaces, which no X11 view holds: the
    // menu is what the click changed on the screen near it, off the bar.
    std::optional<QPoint> firstDrawnMenuEntryAfterClick(QPoint point, int button) const;
    bool isPlasma() const { return m_kind == Kind::KdeX11 || m_kind == Kind::KdeWayland; }
    bool startProgram(QProcess& process, const QString& program, const QStringList& arguments);
    bool startXfcePanel(const QString& trayPlugin);
    bool startMatePanel();
    bool startCinnamon();
    bool startPlasma();
    bool startKWin();
    bool waitForBar();
    // Waits until `place` gives the same bar twice in a row (a bar may slide in).
    bool waitForSettledBar(const std::function<std::optional<QRect>()>& place, const QString& failure);
    std::optional<QRect> barWindow() const;
    std::optional<QRect> plasmaBar() const;
    // A file of the host's in its configuration folder (XDG_CONFIG_HOME of its environment).
    void writeConfigFile(const QString& relativePath, const QByteArray& contents);

    Kind m_kind;
    Bar m_barStyle;
    Edge m_edge;
    QTemporaryDir m_home;  // the host's XDG config, cache and data directories
    QProcessEnvironment m_environment;
    QProcess m_settings;    // xfconfd: xfce4-panel reads its layout through it
    QProcess m_indicators;  // ayatana-indicator-application-service
    // MATE's notification area applet, started here rather than by the bus so that it reads
    // the test's GTK settings; Cinnamon's xapp-sn-watcher, when the bus has not started it;
    // KDE's kded5, which runs the StatusNotifierWatcher.
    QProcess m_helper;
    QProcess m_host;
    // KDE: KWin, the activity manager plasmashell refuses to start without, and on X11 the
    // global shortcuts service KWin asks for; they outlive a restart of the shell (stop()
    // and start() again), as in a session.
    QProcess m_compositor;
    QProcess m_activities;
    QProcess m_shortcuts;
    bool m_holdsSplashName = false;
    std::unique_ptr<KWinWindows> m_kwin;
    std::optional<QRect> m_bar;  // where the bar first showed
    QString m_failure;
};

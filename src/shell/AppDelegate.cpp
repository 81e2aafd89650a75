#include "AppDelegate.h"

#include "AppMenu.h"
#include "KeyablePanel.h"
#include "Logo.h"
#include "PanelPlacement.h"
#include "PlayerView.h"
#include "PreferencesWindow.h"
#include "SettingsFile.h"
#include "ShellLogging.h"
#include "WaylandDesktop.h"
#include "X11PanelWindow.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

QRect nearestOnScreen(QRect rect, const QRect& screen)
{
    rect.moveTo(std::clamp(rect.x(), screen.left(), std::max(screen.left(), screen.right() - rect.width() + 1)),
        std::clamp(rect.y(), screen.top(), std::max(screen.top(), screen.bottom() - rect.height() + 1)));
    return rect;
}

// Covers are decoded for the sharpest screen there is, and no sharper.
qreal largestPixelRatio()
{
    qreal largest = 1;
    for (const QScreen* screen : QGuiApplication::screens())
        largest = std::max(largest, screen->devicePixelRatio());
    return largest;
}

}  // namespace

AppDelegate::AppDelegate(Services services, const NowPlayingStore::Options& storeOptions, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
    , m_catalogueUrl(storeOptions.catalogueUrl)
    , m_tidalControl(std::make_unique<TidalControl>(m_services.desktop.workspace, m_services.desktop.tidalRemotes))
    , m_store(std::make_unique<NowPlayingStore>(*m_tidalControl, storeOptions))
{
    const auto followScreens = [this] { m_store->setArtworkDisplaySide(PlayerView::side, largestPixelRatio()); };
    followScreens();
    connect(qApp, &QGuiApplication::screenAdded, this, followScreens);
    connect(qApp, &QGuiApplication::screenRemoved, this, followScreens);
    if (SettingsFile* settings = m_services.settings) {
        m_settings = settings->settings();
        m_store->setCatalogueLookup(m_settings.coverLookup);
        connect(settings, &SettingsFile::changed, this, &AppDelegate::applySettings);
    }
    if (TrackNotifications* notifications = m_services.desktop.trackNotifications.get()) {
        m_trackAnnouncer = std::make_unique<TrackAnnouncer>(*notifications);
        m_trackAnnouncer->setEnabled(m_settings.notifications);
        m_trackAnnouncer->follow(*m_store);
        connect(this, &AppDelegate::panelVisibilityChanged, m_trackAnnouncer.get(), &TrackAnnouncer::setPanelOpen);
    }
    // Large covers are looked up once something shows them, and from then on: the panel, or
    // a track's notification, which takes the cover that comes within its wait. Until then
    // the cover lookup's network half is not even loaded.
    m_store->setLargeCoversWanted(notificationsShown());
}

AppDelegate::~AppDelegate()
{
    if (m_statusItem)
        m_statusItem->setMenu(nullptr);  // the menu goes first
    m_outsideClickMonitor.reset();
    disconnect(m_statusButtonSubscription);
}

const QIcon& AppDelegate::statusMark()
{
    static const QIcon image = Logo::icon();
    return image;
}

void AppDelegate::applicationDidFinishLaunching()
{
    m_statusItem = m_services.makeStatusItem ? m_services.makeStatusItem() : nullptr;
    setUpMenu();
    // Only the panel shows the time; while it is hidden, nothing needs the tick.
    m_store->setTicking(false);
    updateStatusButton();
    // Queued: the button reads the store after the new record is stored, outside the
    // store's own notification.
    m_statusButtonSubscription = connect(m_store.get(), &NowPlayingStore::nowChanged, this,
        &AppDelegate::updateStatusButton, Qt::QueuedConnection);
}

void AppDelegate::applySettings(const VellumSettings& settings, const VellumSettings& before)
{
    m_settings = settings;
    if (settings.coverLookup != before.coverLookup)
        m_store->setCatalogueLookup(settings.coverLookup);
    // The stream reads the identities from the file when it starts.
    if (settings.tidalIdentities != before.tidalIdentities)
        m_store->restartAdapterStream();
    if (settings.statusText != before.statusText)
        updateStatusButton();
    if (m_trackAnnouncer)
        m_trackAnnouncer->setEnabled(settings.notifications);
    if (notificationsShown())
        m_store->setLargeCoversWanted(true);
}

bool AppDelegate::notificationsShown() const
{
    return m_trackAnnouncer && m_settings.notifications;
}

void AppDelegate::setUpMenu()
{
    m_appMenu = std::make_unique<AppMenu>(*m_store);
    AppMenu& menu = *m_appMenu;
    menu.setStartAtLogin(m_services.desktop.startAtLogin);
    menu.menu()->winId();  // the native window, typed before it is first shown
    if (QWindow* window = menu.menu()->windowHandle())
        X11PanelWindow::setType(*window, X11PanelWindow::WindowType::popupMenu);
    connect(&menu, &AppMenu::playerToggleRequested, this, &AppDelegate::togglePanel);
    connect(&menu, &AppMenu::preferencesRequested, this, &AppDelegate::openPreferences);
    connect(this, &AppDelegate::panelVisibilityChanged, &menu, &AppMenu::setPlayerShown);
    if (m_statusItem) {
        StatusItem* item = m_statusItem.get();
        connect(item, &StatusItem::activated, this, &AppDelegate::onItemActivated);
        connect(item, &StatusItem::contextMenuRequested, this, &AppDelegate::showStatusMenu);
        connect(item, &StatusItem::secondaryActivated, m_store.get(), &NowPlayingStore::togglePlayPause);
        connect(item, &StatusItem::wheelTurned, this, [this](int notches) {
            const bool reversed = m_settings.wheelDirection == VellumSettings::WheelDirection::reversed;
            m_store->changeVolume((reversed ? -notches : notches) * volumeStepPerNotch);
        });
        // A status area that appears later shows the current title at once.
        connect(item, &StatusItem::buttonChanged, this, &AppDelegate::updateStatusButton);
        connect(this, &AppDelegate::panelVisibilityChanged, item,
            [item](bool visible) { item->setToolTipOffered(!visible); });
        item->setMenu(menu.menu());
    }
}

void AppDelegate::makePanel()
{
    auto* view = new PlayerView(*m_store, *m_appMenu);
    view->setFixedSize(PlayerView::side, PlayerView::side);
    m_panel = std::make_unique<KeyablePanel>(view, PlayerView::cornerRadius, m_services.panelFocus);
    connect(m_panel.get(), &KeyablePanel::closeRequested, this, &AppDelegate::closePanel);
}

void AppDelegate::updateStatusButton()
{
    if (!m_statusItem || !m_statusItem->hasButton())
        return;
    m_statusItem->setImage(statusMark(), logoDescription);
    using StatusText = VellumSettings::StatusText;
    if (const std::optional<QString> title =
            m_store->menuBarTitle(m_settings.statusText == StatusText::titleAndArtist)) {
        // With the icon alone, the title is still the tooltip.
        m_statusItem->setTitle(QStringLiteral(" ") + *title);
        m_statusItem->setImagePosition(m_settings.statusText == StatusText::iconOnly
                ? StatusItem::ImagePosition::imageOnly
                : StatusItem::ImagePosition::imageLeading);
    } else {
        m_statusItem->setTitle(QString());
        m_statusItem->setImagePosition(StatusItem::ImagePosition::imageOnly);
    }
}

void AppDelegate::openPreferences()
{
    if (!m_services.settings)
        return;
    if (!m_preferences) {
        m_preferences = std::make_unique<PreferencesWindow>(*m_services.settings, m_services.desktop.players,
            m_services.desktop.startAtLogin, m_catalogueUrl);
    }
    m_preferences->show();
    m_preferences->raise();
    m_preferences->activateWindow();
}

void AppDelegate::togglePanel()
{
    if (m_panel && m_panel->isVisible())
        closePanel();
    else
        openPanel();
}

void AppDelegate::onItemActivated()
{
    // The click that closed the panel from outside it was on the item after all.
    if (m_services.mouseLocation
        && m_pressThatClosed.activationEndsIt(PressThatClosed::Clock::now(), m_services.mouseLocation()))
        return;
    togglePanel();
}

void AppDelegate::openPanel()
{
    // Where the item was last clicked, even if its host's welcome has not been read yet:
    // a click is the surest sign of where it shows.
    std::optional<QRect> anchor = m_statusItem ? m_statusItem->buttonRect() : std::nullopt;
    QScreen* screen = anchor ? QGuiApplication::screenAt(anchor->center()) : nullptr;
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
        // A host that reports a point on no screen (some send points relative to their bar)
        // still gets the panel on the screen, at the nearest edge.
        if (anchor && screen)
            anchor = nearestOnScreen(*anchor, screen->geometry());
    }
    if (!m_panel)
        makePanel();
    m_store->setLargeCoversWanted(true);
    m_store->setTicking(true);  // before the view shows, so it starts from the time now
    if (anchor && screen) {
        const QRect workArea = WaylandDesktop::workArea(*screen);
        const QPoint origin = PanelPlacement::origin(QRectF(*anchor), QRectF(workArea), PlayerView::side).toPoint();
        qCDebug(vellumShell, "panel: at %d,%d for the status item at %d,%d %dx%d, in the work area %d,%d %dx%d of %s",
            origin.x(), origin.y(), anchor->x(), anchor->y(), anchor->width(), anchor->height(), workArea.x(),
            workArea.y(), workArea.width(), workArea.height(), qUtf8Printable(screen->name()));
        m_panel->presentAt(origin);
    } else {
        qCDebug(vellumShell, "panel: where the window system puts it (no status item's place known)");
        m_panel->present();
    }
    emit panelVisibilityChanged(true);

    m_outsideClickMonitor.reset();  // exactly one watch per open panel
    if (m_services.addGlobalMouseMonitor) {
        m_outsideClickMonitor = m_services.addGlobalMouseMonitor([self = QPointer(this)] {
            if (self)
                self->handleOutsideClick();
        });
    }
}

void AppDelegate::closePanel()
{
    if (m_panel)
        m_panel->hide();
    m_store->setTicking(false);
    m_outsideClickMonitor.reset();
    emit panelVisibilityChanged(false);
}

void AppDelegate::handleOutsideClick()
{
    if (!m_services.mouseLocation)
        return;
    const QPoint point = m_services.mouseLocation();
    const bool inPanel = m_panel && m_panel->frameGeometry().contains(point);
    const bool inButton = m_statusItem && m_statusItem->hasButton() && m_statusItem->contains(point);
    if (!inPanel && !inButton && !isInOwnWindow(point)) {
        closePanel();
        m_pressThatClosed.closedPanel(PressThatClosed::Clock::now(), point);
    }
}

// The panel's context menu and any other window of Vellum's own.
bool AppDelegate::isInOwnWindow(const QPoint& point) const
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
        [&](const QWidget* window) { return window->isVisible() && window->frameGeometry().contains(point); });
}

void AppDelegate::showStatusMenu(const QPoint& point)
{
    if (m_appMenu)
        m_appMenu->menu()->popup(point);
}

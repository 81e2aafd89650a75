/*
 * Builds one menu whose entries act on the store, the login switch or the application directly, or
 * emit signals for others to answer. Visibility and the login check are pulled in by refresh(),
 * while the panel's state is pushed in through setPlayerShown(). The menu owns its actions, so the
 * raw pointers last as long as it does.
 */
#include "AppMenu.h"

#include "NowPlayingStore.h"
#include "Painting.h"
#include "StartAtLogin.h"

#include <QCoreApplication>
#include <QMenu>

AppMenu::AppMenu(NowPlayingStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setPalette(Painting::darkPalette());
    m_showPlayer = m_menu->addAction(tr("Show Player"));
    m_showPlayer->setCheckable(true);
    connect(m_showPlayer, &QAction::triggered, this, [this] {
        // The check follows the panel, not the click, which has just flipped it.
        m_showPlayer->setChecked(m_playerShown);
        emit playerToggleRequested();
    });
    m_menu->addAction(tr("Open TIDAL"), this, [this] { m_store.openTidal(); });
    m_backgroundControls =
        m_menu->addAction(tr("Enable Background Controls…"), this, [this] { m_store.enableBackgroundControls(); });
    m_menu->addSeparator();
    m_menu->addAction(tr("Preferences…"), this, &AppMenu::preferencesRequested);
    m_startAtLogin = m_menu->addAction(tr("Start at Login"));
    m_startAtLogin->setCheckable(true);
    connect(m_startAtLogin, &QAction::triggered, this, [this](bool on) {
        if (m_startAtLoginSwitch)
            m_startAtLoginSwitch->setOn(on);
        refresh();  // shows what the desktop has now, also when the change failed
    });
    m_menu->addAction(tr("Quit Vellum"), [] { QCoreApplication::quit(); });
    connect(m_menu.get(), &QMenu::aboutToShow, this, &AppMenu::refresh);
    // Hides "Start at Login" until setStartAtLogin() hands in a switch.
    refresh();
}

// Defined here, where QMenu is a complete type, as the unique_ptr needs to delete it.
AppMenu::~AppMenu() = default;

void AppMenu::setPlayerShown(bool shown)
{
    m_playerShown = shown;
    // setChecked() does not emit triggered(), so following the panel requests no further toggle.
    m_showPlayer->setChecked(shown);
}

void AppMenu::setStartAtLogin(std::shared_ptr<StartAtLogin> startAtLogin)
{
    m_startAtLoginSwitch = std::move(startAtLogin);
    refresh();
}

void AppMenu::refresh()
{
    m_backgroundControls->setVisible(m_store.offersBackgroundControls());
    m_startAtLogin->setVisible(m_startAtLoginSwitch != nullptr);
    m_startAtLogin->setChecked(m_startAtLoginSwitch && m_startAtLoginSwitch->isOn());
}

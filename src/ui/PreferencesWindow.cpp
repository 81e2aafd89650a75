/*
 * Builds the preferences window section by section and keeps its controls in step with the
 * settings file, the players on the bus and the start-at-login state. A choice by the user goes
 * through change(), which edits a copy of the settings and saves it; the file's changed signal
 * leads to showSettings, which sets the controls again. To keep that from looping, the handlers
 * listen to signals that only user actions raise, or the control is filled with its signals
 * blocked. Start at login stays outside this path: it is read back from its own object.
 */
#include "PreferencesWindow.h"

#include "PlayerDirectory.h"
#include "SettingsFile.h"
#include "StartAtLogin.h"
#include "TidalIdentity.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QShortcut>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The window's width: narrow enough for a small screen beside other windows.
constexpr int windowWidth = 480;
// How many rows of players show before the list scrolls.
constexpr int shownPlayerRows = 5;

// One row of the players' list: a desktop id, by the name of the first player on the bus
// that has it.
struct PlayerRow {
    // Unique within the list playerRows returns, so a row can be found again by it.
    QString desktopId;
    QString name;  // empty for a player that gives none, and for an id no player on the bus has
    bool onTheBus = false;
};

// Players on the bus come first, in the directory's order, then the user's ids that none of them
// has. With players a "One", a "Two" and b "Three" and user ids b and c, the rows are a "One", b
// "Three" and c without a name.
QList<PlayerRow> playerRows(const QList<PlayerDirectory::Player>& players, const QStringList& userIds)
{
    QList<PlayerRow> rows;
    // Holds the growing list by reference, so it also catches an id repeated among the players or
    // in the user's own list.
    const auto has = [&rows](const QString& id) {
        return std::any_of(rows.cbegin(), rows.cend(), [&](const PlayerRow& row) { return row.desktopId == id; });
    };
    for (const PlayerDirectory::Player& player : players) {
        if (!has(player.desktopId))
            rows.push_back({player.desktopId, player.name, true});
    }
    // The user's own ids whose players are not running now, so that they can be taken back.
    for (const QString& id : userIds) {
        if (!has(id))
            rows.push_back({id, QString(), false});
    }
    return rows;
}

// A section of the window: a titled group around `content`.
QGroupBox* section(const QString& title, QLayout* content)
{
    // Made without a parent: setLayout moves the content's widgets under the group, and adding the
    // group to the window's layout gives it to the window.
    auto* group = new QGroupBox(title);
    group->setLayout(content);
    return group;
}

QLabel* note(const QString& text)
{
    auto* label = new QLabel(text);
    // Wrapping makes the label's height depend on its width, which is why the constructor asks for
    // a height at a given width.
    label->setWordWrap(true);
    return label;
}

// Finds the item by the enumerator stored in its data, not by its position, so items can be
// reordered freely. findData gives -1 for a value without an item, which max turns into 0, the
// first item.
template <typename Value>
void select(QComboBox* choice, Value value)
{
    const QSignalBlocker quiet(choice);
    choice->setCurrentIndex(std::max(0, choice->findData(QVariant::fromValue(static_cast<int>(value)))));
}

}  // namespace

PreferencesWindow::PreferencesWindow(SettingsFile& settings, std::shared_ptr<PlayerDirectory> players,
    std::shared_ptr<StartAtLogin> startAtLogin, const QString& catalogueUrl, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_settings(settings)
    , m_directory(std::move(players))
    , m_startAtLogin(std::move(startAtLogin))
{
    setWindowTitle(tr("Vellum Preferences"));
    setAccessibleName(windowTitle());

    // Made in the order Tab visits them.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(makePlayersSection());
    layout->addWidget(makeStatusItemSection());
    layout->addWidget(makeCoverArtSection(catalogueUrl));
    layout->addWidget(makeNotificationsSection());
    layout->addWidget(makeWheelSection());
    // Without the section m_startAtLoginCheck stays null, which showStartAtLogin tests for.
    if (m_startAtLogin)
        layout->addWidget(makeStartAtLoginSection());
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The button box gives Close the reject role, so a click arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);
    layout->addWidget(buttons);

    // The desktop's keys for closing a window, Ctrl+W among them whatever the desktop says.
    QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::Key_Escape)}) {
        if (!closeKeys.contains(keys))
            closeKeys.append(keys);
    }
    auto* closing = new QShortcut(this);
    closing->setKeys(closeKeys);
    connect(closing, &QShortcut::activated, this, &QWidget::close);

    connect(&m_settings, &SettingsFile::changed, this, &PreferencesWindow::showSettings);
    if (m_directory)
        m_directory->onChanged(this, [this] { showPlayers(); });
    // Comes after all sections are made, as showSettings uses their controls without checking
    // them.
    showSettings();
    showStartAtLogin();
    // As tall as its wrapped texts need at that width.
    resize(windowWidth, hasHeightForWidth() ? heightForWidth(windowWidth) : sizeHint().height());
}

PreferencesWindow::~PreferencesWindow() = default;

QWidget* PreferencesWindow::makePlayersSection()
{
    m_players = new QListWidget;
    m_players->setAccessibleName(tr("Players taken for TIDAL"));
    // A few rows tall; more players scroll.
    m_players->setFixedHeight(m_players->fontMetrics().lineSpacing() * (shownPlayerRows + 1));
    m_players->setUniformItemSizes(true);
    // itemChanged is raised by changes made in code too, so whoever fills the list must block its
    // signals.
    connect(m_players, &QListWidget::itemChanged, this, &PreferencesWindow::playerTicked);
    auto* label = new QLabel(tr("&Players:"));
    // The buddy gives the label's mnemonic its target: it moves the focus to the list.
    label->setBuddy(m_players);

    auto* content = new QVBoxLayout;
    content->addWidget(label);
    content->addWidget(m_players);
    content->addWidget(note(tr("Vellum follows the ticked players as TIDAL, from the moment you tick them. The "
                               "built-in ones are TIDAL's own app and the TIDAL clients Vellum knows.")));
    return section(tr("Which players are TIDAL"), content);
}

QWidget* PreferencesWindow::makeStatusItemSection()
{
    using StatusText = VellumSettings::StatusText;
    m_statusText = new QComboBox;
    m_statusText->addItem(tr("Title — Artist"), int(StatusText::titleAndArtist));
    m_statusText->addItem(tr("Title only"), int(StatusText::titleOnly));
    m_statusText->addItem(tr("Icon only"), int(StatusText::iconOnly));
    // activated is raised by a user's pick only, though also when the same item is picked again;
    // change() then finds nothing to save.
    connect(m_statusText, &QComboBox::activated, this, [this] {
        const auto chosen = StatusText(m_statusText->currentData().toInt());
        change([chosen](VellumSettings& settings) { settings.statusText = chosen; });
    });
    auto* form = new QFormLayout;
    // The form makes the field the label's buddy, so the mnemonic needs no further setup.
    form->addRow(tr("&Show:"), m_statusText);
    return section(tr("Status item"), form);
}

QWidget* PreferencesWindow::makeCoverArtSection(const QString& catalogueUrl)
{
    m_coverLookup = new QCheckBox(tr("Look up large cover &art online"));
    // clicked, unlike toggled, is not raised by setChecked, so showing the settings does not save
    // them.
    connect(m_coverLookup, &QCheckBox::clicked, this,
        [this](bool on) { change([on](VellumSettings& settings) { settings.coverLookup = on; }); });
    // The note names just the host. A text without a scheme is parsed as a path and has no host,
    // so it is shown whole instead.
    const QUrl catalogue(catalogueUrl);
    const QString host = catalogue.host().isEmpty() ? catalogueUrl : catalogue.host();
    m_coverNote = note(tr("For each new track, its artist, album and title are sent to %1 to find its cover. "
                          "When this is off, nothing is sent and only the player's own cover shows.")
                           .arg(host));
    // The note is a separate label; this ties its text to the check box for screen readers.
    m_coverLookup->setAccessibleDescription(m_coverNote->text());

    auto* content = new QVBoxLayout;
    content->addWidget(m_coverLookup);
    content->addWidget(m_coverNote);
    return section(tr("Cover art"), content);
}

QWidget* PreferencesWindow::makeNotificationsSection()
{
    m_notifications = new QCheckBox(tr("Show a &notification for each new TIDAL track"));
    connect(m_notifications, &QCheckBox::clicked, this,
        [this](bool on) { change([on](VellumSettings& settings) { settings.notifications = on; }); });
    auto* content = new QVBoxLayout;
    content->addWidget(m_notifications);
    return section(tr("Notifications"), content);
}

QWidget* PreferencesWindow::makeWheelSection()
{
    using WheelDirection = VellumSettings::WheelDirection;
    m_wheel = new QComboBox;
    m_wheel->addItem(tr("Automatic"), int(WheelDirection::automatic));
    m_wheel->addItem(tr("Reversed"), int(WheelDirection::reversed));
    connect(m_wheel, &QComboBox::activated, this, [this] {
        const auto chosen = WheelDirection(m_wheel->currentData().toInt());
        change([chosen](VellumSettings& settings) { settings.wheelDirection = chosen; });
    });
    auto* form = new QFormLayout;
    form->addRow(tr("&Direction:"), m_wheel);
    return section(tr("Wheel over the status item"), form);
}

// Called only when m_startAtLogin is set; the handler below relies on that.
QWidget* PreferencesWindow::makeStartAtLoginSection()
{
    m_startAtLoginCheck = new QCheckBox(tr("Start Vellum when you &log in"));
    connect(m_startAtLoginCheck, &QCheckBox::clicked, this, [this](bool on) {
        m_startAtLogin->setOn(on);
        showStartAtLogin();  // what the desktop has now, also when the change failed
    });
    auto* content = new QVBoxLayout;
    content->addWidget(m_startAtLoginCheck);
    return section(tr("Start at Login"), content);
}

bool PreferencesWindow::event(QEvent* event)
{
    // Start at login has no change signal, and the menu switches it too.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        showStartAtLogin();
    // The event is only looked at, not consumed: the base class still gets it.
    return QWidget::event(event);
}

void PreferencesWindow::showSettings()
{
    const VellumSettings& settings = m_settings.settings();
    select(m_statusText, settings.statusText);
    select(m_wheel, settings.wheelDirection);
    m_coverLookup->setChecked(settings.coverLookup);
    m_notifications->setChecked(settings.notifications);
    // The user's own ids are part of the settings, so the list has to follow them as well as the
    // bus.
    showPlayers();
}

void PreferencesWindow::showPlayers()
{
    const QStringList& userIds = m_settings.settings().tidalIdentities;
    const QList<PlayerRow> rows =
        playerRows(m_directory ? m_directory->players() : QList<PlayerDirectory::Player>(), userIds);
    // Setting an item's data, check state or flags raises itemChanged. Unblocked, each row built
    // here would count as a tick by the user and queue a save.
    const QSignalBlocker quiet(m_players);
    // Remembered before clear() deletes the items, and by id, since rows shift when players come
    // or go. If the id is gone, no row is made current again.
    const QString current = m_players->currentItem() ? m_players->currentItem()->data(desktopIdRole).toString()
                                                     : QString();
    m_players->clear();
    if (rows.isEmpty()) {
        auto* none = new QListWidgetItem(tr("No player is running"), m_players);
        // Without flags the line can be neither selected nor ticked, so it cannot be taken for a
        // player.
        none->setFlags(Qt::NoItemFlags);
        return;
    }
    for (const PlayerRow& row : rows) {
        const bool builtIn = TidalIdentities::builtIn().contains(row.desktopId);
        // A player Foo with id org.foo reads "Foo (org.foo)", a nameless one just "org.foo". Both
        // parts go into one arg call, so a "%2" inside a player's name stays as it is.
        QString text = row.name.isEmpty() ? row.desktopId : tr("%1 (%2)").arg(row.name, row.desktopId);
        if (builtIn)
            text = tr("%1 — built in").arg(text);
        else if (!row.onTheBus)
            text = tr("%1 — not running").arg(text);
        // Constructing the item with the list as parent adds it at once and makes the list its
        // owner.
        auto* item = new QListWidgetItem(text, m_players);
        item->setData(desktopIdRole, row.desktopId);
        item->setCheckState(builtIn || userIds.contains(row.desktopId) ? Qt::Checked : Qt::Unchecked);
        // A built-in one is always TIDAL; an id no desktop entry could have cannot be listed.
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (!builtIn && TidalIdentities::isValidId(row.desktopId))
            flags |= Qt::ItemIsUserCheckable;
        // A row without the checkable flag still shows its box, but a click does not change it.
        item->setFlags(flags);
        if (row.desktopId == current)
            m_players->setCurrentItem(item);
    }
}

void PreferencesWindow::showStartAtLogin()
{
    if (m_startAtLoginCheck)
        m_startAtLoginCheck->setChecked(m_startAtLogin->isOn());
}

void PreferencesWindow::playerTicked(QListWidgetItem* item)
{
    // Copied out now, because the item may have been deleted by a new listing when the queued call
    // runs.
    const QString id = item->data(desktopIdRole).toString();
    const bool ticked = item->checkState() == Qt::Checked;
    // Once the list is out of the item's signal: saving lists the players again, anew.
    QMetaObject::invokeMethod(
        this,
        [this, id, ticked] {
            // change() runs the edit before it returns, so capturing by reference is enough here,
            // while the queued call around it needs copies.
            change([&](VellumSettings& settings) {
                // Removing first keeps the id from being listed twice. From a and b, ticking c
                // gives a, b, c, and unticking a gives b alone.
                settings.tidalIdentities.removeAll(id);
                if (ticked)
                    settings.tidalIdentities.append(id);
            });
        },
        Qt::QueuedConnection);
}

// Starts from the settings in effect at this moment, so an edit touches its own field and keeps
// the others. Equal settings are not saved, which spares a write when a choice is repeated.
void PreferencesWindow::change(const std::function<void(VellumSettings&)>& edit)
{
    VellumSettings settings = m_settings.settings();
    edit(settings);
    if (settings != m_settings.settings())
        m_settings.save(settings);
}

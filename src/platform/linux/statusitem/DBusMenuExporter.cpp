/*
 * Shows a QMenu to a menu host over D-Bus and brings the host's clicks back to its actions.
 * Building a layout gives each action in it a numeric id, which the host then uses in its property
 * and event calls; rootId stands for the menu itself. Changes seen by the event filter schedule a
 * refresh, which compares a snapshot of the whole menu with the one last published and announces a
 * new revision when they differ. Clicks are checked against the action's present state and
 * triggered later from the event loop.
 */
#include "DBusMenuExporter.h"

#include "StatusItemLogging.h"

#include <QAction>
#include <QActionEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTimer>

#include <algorithm>

namespace {

const QString invalidArgs = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");

// Qt marks a mnemonic with '&' ("&&" for the character itself); the menu protocol with '_'
// ("__" for the character itself).
QString dbusMenuLabel(const QString& text)
{
    // "Save && E&xit_1" becomes "Save & E_xit__1".
    QString label;
    label.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'&') {
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                label += u'&';
                // Skips the second '&' of the pair, so that it is not read as a mnemonic: "&&&x"
                // gives "&_x".
                ++i;
            } else {
                label += u'_';
            }
        } else if (c == u'_') {
            label += QStringLiteral("__");
        } else {
            label += c;
        }
    }
    return label;
}

// Only the properties that differ from the protocol's defaults are sent.
QVariantMap actionProperties(const QAction& action)
{
    QVariantMap properties;
    if (action.isSeparator()) {
        properties.insert(QStringLiteral("type"), QStringLiteral("separator"));
    } else {
        properties.insert(QStringLiteral("label"), dbusMenuLabel(action.text()));
        if (!action.isEnabled())
            properties.insert(QStringLiteral("enabled"), false);
        if (action.isCheckable()) {
            properties.insert(QStringLiteral("toggle-type"), QStringLiteral("checkmark"));
            // Sent for an unchecked action too, since the protocol's default state is neither on
            // nor off.
            properties.insert(QStringLiteral("toggle-state"), action.isChecked() ? 1 : 0);
        }
        if (action.menu() != nullptr)
            properties.insert(QStringLiteral("children-display"), QStringLiteral("submenu"));
    }
    // Outside the branches above because a separator can be hidden as well.
    if (!action.isVisible())
        properties.insert(QStringLiteral("visible"), false);
    return properties;
}

// An empty list of names asks for everything. A name the item has no entry for is left out, which
// tells the host that the default applies.
QVariantMap onlyNamed(const QVariantMap& properties, const QStringList& names)
{
    if (names.isEmpty())
        return properties;
    QVariantMap chosen;
    for (const QString& name : names) {
        if (const auto found = properties.constFind(name); found != properties.cend())
            chosen.insert(name, *found);
    }
    return chosen;
}

}  // namespace

DBusMenuExporter::DBusMenuExporter(QDBusConnection bus, const QString& path, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_path(path)
{
    // Comes before registerObject: Qt has to know the menu's own types to marshal them in calls to
    // the exported slots.
    registerDBusMenuTypes();
    if (m_bus.isConnected()
        && !m_bus.registerObject(m_path, this,
            QDBusConnection::ExportScriptableSlots | QDBusConnection::ExportScriptableSignals
                | QDBusConnection::ExportAllProperties))
        qCWarning(vellumStatusItem, "status item menu: %s is taken on this connection", qUtf8Printable(m_path));
}

DBusMenuExporter::~DBusMenuExporter()
{
    if (m_bus.isConnected())
        m_bus.unregisterObject(m_path);
}

void DBusMenuExporter::setMenu(QMenu* menu)
{
    if (m_menu)
        m_menu->removeEventFilter(this);
    m_menu = menu;
    if (m_menu)
        watch(m_menu);
    // Done at once, not scheduled: building the layout also gives the new menu's actions their
    // ids, without which the host's calls could not name them. With no menu, an empty layout is
    // published.
    refreshLayout();
}

QString DBusMenuExporter::textDirection() const
{
    return QGuiApplication::layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl") : QStringLiteral("ltr");
}

// Reports an unknown id by an empty result and sends no error itself; GetLayout turns that into
// the error reply.
std::optional<DBusMenuLayoutItem> DBusMenuExporter::layout(int parentId, int depth, const QStringList& propertyNames)
{
    if (!isKnown(parentId))
        return std::nullopt;
    return layoutOf(parentId, depth, propertyNames);
}

uint DBusMenuExporter::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
    DBusMenuLayoutItem& layout)
{
    // The output parameter hides the method of the same name, hence "this->".
    if (const std::optional<DBusMenuLayoutItem> found = this->layout(parentId, recursionDepth, propertyNames))
        layout = *found;
    else
        replyUnknownId(parentId);
    return m_revision;
}

DBusMenuItemPropertiesList DBusMenuExporter::GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames)
{
    DBusMenuItemPropertiesList found;
    if (ids.isEmpty()) {
        // No ids: every item the menu has.
        found.push_back({rootId, onlyNamed(propertiesOf(rootId), propertyNames)});
        for (auto item = m_actions.cbegin(); item != m_actions.cend(); ++item) {
            if (*item)
                found.push_back({item.key(), onlyNamed(propertiesOf(item.key()), propertyNames)});
        }
        return found;
    }
    for (const int id : ids) {
        if (isKnown(id))  // unknown ids are left out, as the protocol has it
            found.push_back({id, onlyNamed(propertiesOf(id), propertyNames)});
    }
    return found;
}

QDBusVariant DBusMenuExporter::GetProperty(int id, const QString& name)
{
    if (!isKnown(id)) {
        replyUnknownId(id);
        // A D-Bus variant has to hold something, so 0 fills the return value; the error reply is
        // what the caller gets.
        return QDBusVariant(QVariant(0));
    }
    const QVariantMap properties = propertiesOf(id);
    if (const auto found = properties.constFind(name); found != properties.cend())
        return QDBusVariant(*found);
    sendErrorReply(invalidArgs, QStringLiteral("Menu item %1 has no property %2").arg(id).arg(name));
    return QDBusVariant(QVariant(0));
}

void DBusMenuExporter::Event(int id, const QString& eventId, const QDBusVariant&, uint)
{
    if (!handleEvent(id, eventId))
        replyUnknownId(id);
}

QList<int> DBusMenuExporter::EventGroup(const QList<DBusMenuEvent>& events)
{
    QList<int> idErrors;
    // Limits the work one call can cause. Events beyond the limit are neither handled nor listed
    // among the id errors.
    const QList<DBusMenuEvent> handled = events.first(std::min(events.size(), mostEventsPerGroup));
    for (const DBusMenuEvent& event : handled) {
        if (!handleEvent(event.id, event.eventId))
            idErrors.push_back(event.id);
    }
    // One unknown id among three events comes back in the list; three out of three give an error
    // instead. An empty group is no error.
    if (!handled.isEmpty() && idErrors.size() == handled.size())
        sendErrorReply(invalidArgs, QStringLiteral("None of the events names a menu item"));
    return idErrors;
}

bool DBusMenuExporter::AboutToShow(int id)
{
    QMenu* menu = menuOf(id);
    // An action without a submenu is known but has nothing to prepare, so it answers false without
    // an error.
    if (menu == nullptr) {
        if (!isKnown(id))
            replyUnknownId(id);
        return false;
    }
    if (id == rootId)
        hostShowedMenu();
    emit menu->aboutToShow();  // the menu brings itself up to date
    // Refreshes now because the answer tells the host whether to fetch the layout again, including
    // what aboutToShow has just changed.
    return refreshLayout();
}

QList<int> DBusMenuExporter::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors)
{
    // Noted in the loop and acted on after it, so that a group naming the root more than once
    // counts as one showing.
    bool opened = false;
    for (const int id : ids) {
        if (QMenu* menu = menuOf(id)) {
            opened = opened || id == rootId;
            emit menu->aboutToShow();
        } else if (!isKnown(id)) {
            idErrors.push_back(id);
        }
    }
    if (opened)
        hostShowedMenu();
    // Any change comes as a new layout from the root, so the root is the one to update.
    return refreshLayout() ? QList<int>{rootId} : QList<int>{};
}

bool DBusMenuExporter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ActionAdded:
    case QEvent::ActionChanged:
    case QEvent::ActionRemoved:
        // All three event types are QActionEvents, so the cast holds. A submenu that arrives with
        // a new action is watched from here on, or later changes inside it would go unnoticed.
        if (const auto* actionEvent = static_cast<QActionEvent*>(event);
            event->type() == QEvent::ActionAdded && actionEvent->action()->menu() != nullptr)
            watch(actionEvent->action()->menu());
        scheduleRefresh();
        break;
    default: break;
    }
    // The filter only observes: the event still goes on to the menu.
    return QObject::eventFilter(watched, event);
}

// The root is known while a menu is set and alive, any other id while its action exists.
bool DBusMenuExporter::isKnown(int id) const
{
    return id == rootId ? !m_menu.isNull() : actionOf(id) != nullptr;
}

QMenu* DBusMenuExporter::menuOf(int id) const
{
    if (id == rootId)
        return m_menu;
    const QAction* action = actionOf(id);
    return action != nullptr ? action->menu() : nullptr;
}

// Gives null for an id that was never handed out or whose action has been destroyed.
QAction* DBusMenuExporter::actionOf(int id) const
{
    return m_actions.value(id);
}

int DBusMenuExporter::idOf(QAction* action)
{
    if (const auto found = m_ids.constFind(action); found != m_ids.cend())
        return *found;
    // Ids count up and are not reused, so a late click from a host with an old layout cannot land
    // on a newer action.
    const int id = m_nextId++;
    m_ids.insert(action, id);
    m_actions.insert(id, action);
    // By this signal the QAction part is already gone, so the pointer serves as a key and is not
    // dereferenced. If its entry stayed, a new action allocated at the same address would inherit
    // the old id.
    connect(action, &QObject::destroyed, this, [this, action, id] {
        m_ids.remove(action);
        m_actions.remove(id);
        m_lastClicks.remove(id);
    });
    return id;
}

QVariantMap DBusMenuExporter::propertiesOf(int id)
{
    if (id == rootId)
        return {{QStringLiteral("children-display"), QStringLiteral("submenu")}};
    const QAction* action = actionOf(id);
    return action != nullptr ? actionProperties(*action) : QVariantMap();
}

DBusMenuLayoutItem DBusMenuExporter::layoutOf(int id, int depth, const QStringList& propertyNames)
{
    DBusMenuLayoutItem item{id, onlyNamed(propertiesOf(id), propertyNames), {}};
    const QMenu* menu = menuOf(id);
    // A negative depth has no limit; 0 gives the item alone.
    if (menu == nullptr || depth == 0)
        return item;
    // Depth 1 gives the item and its direct children, which are built with depth 0; -1 is passed
    // down unchanged and reaches every level. idOf numbers actions met here for the first time.
    for (QAction* action : menu->actions())
        item.children.push_back(layoutOf(idOf(action), depth < 0 ? depth : depth - 1, propertyNames));
    return item;
}

void DBusMenuExporter::watch(QMenu* menu)
{
    // Installing the filter again on a menu already watched does not make events arrive twice.
    menu->installEventFilter(this);
    for (QAction* action : menu->actions()) {
        if (action->menu() != nullptr)
            watch(action->menu());
    }
}

bool DBusMenuExporter::refreshLayout()
{
    // Cleared first, so that a refresh still waiting in the event loop finds its work done.
    m_refreshScheduled = false;
    DBusMenuLayoutItem now = m_menu ? layoutOf(rootId, -1, {}) : DBusMenuLayoutItem{};
    // An unchanged menu keeps its revision and sends no signal, which spares the host a reload.
    if (now == m_published)
        return false;
    m_published = std::move(now);
    // Raised before the signal, so that a GetLayout made in answer returns the announced number.
    ++m_revision;
    emit LayoutUpdated(m_revision, rootId);
    return true;
}

void DBusMenuExporter::scheduleRefresh()
{
    // A menu rebuilt action by action is announced once.
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // Runs when control is back in the event loop, after the code changing the menu has finished;
    // with this object as context, it is dropped if the exporter is destroyed first.
    QTimer::singleShot(0, this, [this] {
        if (m_refreshScheduled)
            refreshLayout();
    });
}

// The result says whether the id is known, not whether anything happened: a click on a disabled
// action also gives true.
bool DBusMenuExporter::handleEvent(int id, const QString& eventId)
{
    if (!isKnown(id))
        return false;
    if (eventId == QLatin1String("opened") && id == rootId) {
        hostShowedMenu();
    } else if (eventId == QLatin1String("clicked")) {
        QAction* action = actionOf(id);
        // The host may be showing an outdated layout, so the action's present state decides.
        // repeatsLastClick comes last because it records the click; a click refused by the earlier
        // tests leaves no record.
        if (action != nullptr && action->isEnabled() && action->isVisible() && !action->isSeparator()
            && action->menu() == nullptr && !repeatsLastClick(id)) {
            emit itemAboutToTrigger();
            // After the reply: an action may end the process.
            QTimer::singleShot(0, action, [action = QPointer(action)] {
                if (action)
                    action->trigger();
            });
        }
    }
    return true;  // other events ("hovered", "closed", a host's own) need nothing
}

// Reached from the AboutToShow calls and from the "opened" event. A host that sends both for one
// showing causes menuOpened twice, so its receivers must allow for that.
void DBusMenuExporter::hostShowedMenu()
{
    m_lastClicks.clear();  // a click from now on is a new one
    emit menuOpened();
}

bool DBusMenuExporter::repeatsLastClick(int id)
{
    // A steady clock keeps changes of the system time from stretching or shortening the interval.
    const auto now = std::chrono::steady_clock::now();
    const auto last = m_lastClicks.constFind(id);
    // A repeat does not renew the stored time. The interval runs from the last accepted click, so
    // even a steady stream of repeats gets one through each time it has passed.
    if (last != m_lastClicks.cend() && now - *last < sameClickWithin)
        return true;
    m_lastClicks.insert(id, now);
    return false;
}

// Has to run inside a D-Bus call, whose sender gets the error. Qt then drops the slot's normal
// reply, so the values callers return afterwards are not sent.
void DBusMenuExporter::replyUnknownId(int id)
{
    sendErrorReply(invalidArgs, QStringLiteral("No menu item has the id %1").arg(id));
}

#pragma once

#include "DBusMenuTypes.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <optional>

class QAction;
class QMenu;

// A QMenu published over com.canonical.dbusmenu, for status item hosts that draw the
// item's menu themselves: its actions (and their submenus) become the items, with their
// text, enabled, visible and check state, and a host's "clicked" triggers the action. The
// menu stays the one definition: a change to it reaches the hosts as a new layout, and a
// host about to show it first lets it refresh itself (QMenu::aboutToShow). Clicks on an item
// soon after the last click that triggered it, with no showing of the menu between, are that
// click: a flood of clicks makes a few actions, not one each. Bad calls from the bus (unknown
// ids or properties) get D-Bus errors. Main thread.
class DBusMenuExporter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ version)
    Q_PROPERTY(QString TextDirection READ textDirection)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(QStringList IconThemePath READ iconThemePath)

public:
    static constexpr int rootId = 0;
    // A host sends an event for each thing the user did (a click, a menu opened or closed),
    // a handful in a group; EventGroup handles this many of a group's first events and leaves
    // the rest, so that a caller's long list cannot hold the main thread.
    static constexpr qsizetype mostEventsPerGroup = 64;
    // A click on an item this soon after the last that triggered it, while the menu was not
    // shown again, is the same click: a hand opens the menu again between two clicks on an
    // item, and hosts say when they show it.
    static constexpr std::chrono::milliseconds sameClickWithin{250};

    // Publishes at `path` on `bus`; nothing until a menu is set.
    DBusMenuExporter(QDBusConnection bus, const QString& path, QObject* parent = nullptr);
    ~DBusMenuExporter() override;

    void setMenu(QMenu* menu);
    // The layout as GetLayout answers it, for the item `parentId` (none when unknown).
    std::optional<DBusMenuLayoutItem> layout(int parentId, int depth, const QStringList& propertyNames);
    uint revision() const { return m_revision; }

    uint version() const { return 3; }
    QString textDirection() const;
    QString status() const { return QStringLiteral("normal"); }
    QStringList iconThemePath() const { return {}; }

public slots:
    Q_SCRIPTABLE uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                                DBusMenuLayoutItem& layout);
    Q_SCRIPTABLE DBusMenuItemPropertiesList GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    Q_SCRIPTABLE QDBusVariant GetProperty(int id, const QString& name);
    Q_SCRIPTABLE void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    // QtDBus finds in-parameter types by their spelled name: no alias here.
    Q_SCRIPTABLE QList<int> EventGroup(const QList<DBusMenuEvent>& events);
    Q_SCRIPTABLE bool AboutToShow(int id);
    Q_SCRIPTABLE QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

signals:
    // Any change, also of an item's properties, comes as a new layout: the menu is small.
    Q_SCRIPTABLE void LayoutUpdated(uint revision, int parent);

    // Not on the bus: a host opened the menu (asked to show it, or said it opened).
    void menuOpened();
    // Not on the bus: a host's click is about to trigger an item.
    void itemAboutToTrigger();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isKnown(int id) const;
    QMenu* menuOf(int id) const;
    QAction* actionOf(int id) const;
    int idOf(QAction* action);
    QVariantMap propertiesOf(int id);
    DBusMenuLayoutItem layoutOf(int id, int depth, const QStringList& propertyNames);
    void watch(QMenu* menu);
    bool refreshLayout();
    void scheduleRefresh();
    bool handleEvent(int id, const QString& eventId);
    // Whether a click on `id` now is the last one again; remembers it when not.
    bool repeatsLastClick(int id);
    // A host showed the menu.
    void hostShowedMenu();
    void replyUnknownId(int id);

    QDBusConnection m_bus;
    QString m_path;
    QPointer<QMenu> m_menu;
    QHash<const QAction*, int> m_ids;
    QHash<int, QPointer<QAction>> m_actions;
    int m_nextId = rootId + 1;
    uint m_revision = 1;
    DBusMenuLayoutItem m_published;  // the whole layout as hosts last had it
    bool m_refreshScheduled = false;
    // When each item last took a click since the menu was last shown, by id; an item's
    // entry goes with it.
    QHash<int, std::chrono::steady_clock::time_point> m_lastClicks;
};

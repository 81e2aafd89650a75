/*
 * Finds one menu item in another application's accessible tree and presses it. The process is
 * first resolved to its application object, then a bounded breadth-first search finds the menu
 * bar, and the children of a matching top-level item are brought into one shape, a list of menus
 * that hold items. The questions go through the AtSpiTree passed in. Without an application or a
 * menu bar the press gives up, while a missing role, name or child list only makes the search move
 * on.
 */
#include "AtSpiMenuPress.h"

#include <algorithm>
#include <deque>
#include <utility>

namespace {

bool isMenu(std::uint32_t role)
{
    return role == AtSpiProtocol::menuRole || role == AtSpiProtocol::popupMenuRole;
}

// The object's children within the application, or none when they cannot be read.
QList<AtSpiObject> childrenWithin(AtSpiTree& tree, const AtSpiObject& object, const QString& application)
{
    QList<AtSpiObject> found = tree.children(object).value_or(QList<AtSpiObject>{});
    // An accessible object can have children owned by another connection, so they are dropped
    // here, before any caller follows them.
    found.removeIf([&](const AtSpiObject& child) { return child.service != application; });
    return found;
}

std::optional<AtSpiObject> findMenuBar(AtSpiTree& tree, const AtSpiObject& application, const MenuBarSearch& search)
{
    std::deque<std::pair<AtSpiObject, int>> pending{{application, 0}};
    // Counts elements whose role was asked for. The application itself, at depth 0, is expanded
    // without being counted or tested.
    int looked = 0;
    while (!pending.empty() && looked < search.nodes) {
        auto [object, depth] = std::move(pending.front());
        pending.pop_front();
        if (depth > 0) {
            ++looked;
            const std::optional<std::uint32_t> role = tree.role(object);
            if (role && *role == AtSpiProtocol::menuBarRole)
                return object;
        }
        // Elements on the last level are tested but not expanded: with a depth of 4, roles are
        // read at level 4 and nothing is asked about level 5.
        if (depth == search.depth)
            continue;
        for (const AtSpiObject& child : childrenWithin(tree, object, application.service)) {
            // Looked-at and queued elements share one limit: with 256 nodes, 10 looked at and 246
            // queued, no further child is queued.
            if (looked + qsizetype(pending.size()) >= search.nodes)
                break;  // the rest would never be looked at
            pending.emplace_back(child, depth + 1);
        }
    }
    return std::nullopt;
}

// The items of each of a top-level item's menus, in order.
QList<QList<AtSpiObject>> menusOf(AtSpiTree& tree, const AtSpiObject& topLevelItem)
{
    const QList<AtSpiObject> children = childrenWithin(tree, topLevelItem, topLevelItem.service);
    const bool hasMenu = std::any_of(children.begin(), children.end(), [&](const AtSpiObject& child) {
        const std::optional<std::uint32_t> role = tree.role(child);
        return role && isMenu(*role);
    });
    // No children gives no menus, rather than one empty menu.
    if (!hasMenu)
        return children.isEmpty() ? QList<QList<AtSpiObject>>{} : QList<QList<AtSpiObject>>{children};
    QList<QList<AtSpiObject>> menus;
    for (const AtSpiObject& menu : children)
        menus.append(childrenWithin(tree, menu, topLevelItem.service));
    return menus;
}

}  // namespace

bool pressMenuItem(AtSpiTree& tree, std::int64_t processIdentifier, const QString& menuTitle,
    const QStringList& itemTitles, const MenuBarSearch& search)
{
    const std::optional<AtSpiObject> application = tree.applicationOf(processIdentifier);
    if (!application)
        return false;
    const std::optional<AtSpiObject> menuBar = findMenuBar(tree, *application, search);
    if (!menuBar)
        return false;
    for (const AtSpiObject& topLevelItem : childrenWithin(tree, *menuBar, application->service)) {
        if (tree.name(topLevelItem).value_or(QString()) != menuTitle)
            continue;
        for (const QList<AtSpiObject>& menu : menusOf(tree, topLevelItem)) {
            for (const AtSpiObject& item : menu) {
                if (itemTitles.contains(tree.name(item).value_or(QString()))) {
                    tree.doAction(item, 0);
                    return true;
                }
            }
        }
    }
    return false;
}

#pragma once

#include "AtSpiProtocol.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

using AtSpiObject = AtSpiProtocol::ObjectReference;

// The questions a menu press asks of an application's accessible tree; AtSpiWalk asks them
// over the accessibility bus. Every answer may be missing (the call failed or timed out).
class AtSpiTree {
public:
    virtual ~AtSpiTree() = default;
    virtual std::optional<AtSpiObject> applicationOf(std::int64_t processIdentifier) = 0;
    virtual std::optional<QList<AtSpiObject>> children(const AtSpiObject& object) = 0;
    virtual std::optional<std::uint32_t> role(const AtSpiObject& object) = 0;
    virtual std::optional<QString> name(const AtSpiObject& object) = 0;
    // Carries out the object's action `index`; false when it has no such action or failed.
    virtual bool doAction(const AtSpiObject& object, int index) = 0;
};

// How far the press looks for the menu bar below the application.
struct MenuBarSearch {
    int depth = 4;    // levels below the application
    int nodes = 256;  // elements looked at
};

// Presses the first item, in menu order, of the application's menu titled `menuTitle` whose
// accessible name is one of `itemTitles`: the first element with the menu-bar role below
// the application's windows (breadth first), its top-level items titled `menuTitle` in
// order (a later one is searched when an earlier one has no match), each item's menus in
// order, each menu's items in order. Qt shows menu bar → top-level item → menu → items;
// GTK shows menu bar → menu → items, so a top-level item whose children include no menu is
// searched as one menu of those children. Names compare whole and case-sensitively; a name
// that cannot be read is empty; children that cannot be read are none. The walk never
// leaves the application it started in. The press is the item's first action ("Press" in
// Qt, "click" in GTK). Whether an item was pressed.
bool pressMenuItem(AtSpiTree& tree, std::int64_t processIdentifier, const QString& menuTitle,
    const QStringList& itemTitles, const MenuBarSearch& search = {});

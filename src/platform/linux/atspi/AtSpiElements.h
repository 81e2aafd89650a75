#pragma once

#include "Accessibility.h"
#include "AtSpiWalk.h"

#include <memory>
#include <optional>

// The elements a menu walk reads, over AT-SPI, in the shape the walk expects of every
// application: menu bar → top-level item → menu → items. Qt shows exactly that; GTK shows
// menu bar → menu → items, so a top-level item whose children are items rather than menus
// is given one synthetic menu holding them.

// One accessible object. "AXChildren" are its children, "AXTitle" its accessible name,
// "AXPress" its first action (what Qt calls "Press" and GTK "click").
class AtSpiElement final : public Accessibility::Element {
public:
    enum class Place { ordinary, menuBar, topLevelItem };

    AtSpiElement(std::shared_ptr<AtSpiWalk> walk, AtSpiObject object, Place place = Place::ordinary);

    Accessibility::AttributeCopy copyAttribute(const QString& name) const override;
    Accessibility::Error performAction(const QString& action) override;

private:
    Accessibility::AttributeCopy children() const;
    Accessibility::AttributeCopy title() const;
    // A top-level item's children as menus: themselves when one is a menu, else one
    // synthetic menu holding them all.
    Accessibility::Value::List asMenus(const QList<AtSpiObject>& children) const;
    Accessibility::Value elementValue(const AtSpiObject& object, Place place) const;

    std::shared_ptr<AtSpiWalk> m_walk;
    AtSpiObject m_object;
    Place m_place;
};

// The application element of a process. Made without asking anything; the first read
// finds the application in the registry. "AXMenuBar" is the first element with the
// menu-bar role below the application's windows, searched breadth-first to a small depth.
class AtSpiApplicationElement final : public Accessibility::Element {
public:
    AtSpiApplicationElement(std::shared_ptr<AtSpiWalk> walk, std::int64_t processIdentifier);

    Accessibility::AttributeCopy copyAttribute(const QString& name) const override;
    Accessibility::Error performAction(const QString& action) override;

private:
    const std::optional<AtSpiObject>& application() const;
    std::optional<AtSpiObject> findMenuBar(const AtSpiObject& application) const;

    std::shared_ptr<AtSpiWalk> m_walk;
    std::int64_t m_processIdentifier;
    mutable std::optional<std::optional<AtSpiObject>> m_application;  // looked up once
};

// A menu made up for items that a toolkit shows without one.
class SyntheticMenuElement final : public Accessibility::Element {
public:
    explicit SyntheticMenuElement(Accessibility::Value::List items);

    Accessibility::AttributeCopy copyAttribute(const QString& name) const override;
    Accessibility::Error performAction(const QString& action) override;

private:
    Accessibility::Value::List m_items;
};

#include "AtSpiElements.h"

#include "AtSpiProtocol.h"

#include <deque>
#include <utility>

namespace {

using Error = Accessibility::Error;
using AttributeCopy = Accessibility::AttributeCopy;
using Value = Accessibility::Value;

const QString menuBarAttribute = QStringLiteral("AXMenuBar");
const QString childrenAttribute = QStringLiteral("AXChildren");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString pressAction = QStringLiteral("AXPress");

bool isMenu(std::uint32_t role)
{
    return role == AtSpiProtocol::menuRole || role == AtSpiProtocol::popupMenuRole;
}

}  // namespace

AtSpiElement::AtSpiElement(std::shared_ptr<AtSpiWalk> walk, AtSpiObject object, Place place)
    : m_walk(std::move(walk))
    , m_object(std::move(object))
    , m_place(place)
{
}

AttributeCopy AtSpiElement::copyAttribute(const QString& name) const
{
    if (name == childrenAttribute)
        return children();
    if (name == titleAttribute)
        return title();
    return {Error::attributeUnsupported, std::nullopt};
}

Error AtSpiElement::performAction(const QString& action)
{
    if (action != pressAction)
        return Error::actionUnsupported;
    return m_walk->doAction(m_object, 0) ? Error::success : Error::failure;
}

AttributeCopy AtSpiElement::title() const
{
    const std::optional<QString> name = m_walk->name(m_object);
    if (!name)
        return {Error::failure, std::nullopt};
    return {Error::success, Value{*name}};
}

AttributeCopy AtSpiElement::children() const
{
    const std::optional<QList<AtSpiObject>> found = m_walk->children(m_object);
    if (!found)
        return {Error::failure, std::nullopt};
    if (m_place == Place::topLevelItem)
        return {Error::success, Value{asMenus(*found)}};
    const Place childPlace = m_place == Place::menuBar ? Place::topLevelItem : Place::ordinary;
    Value::List values;
    values.reserve(std::size_t(found->size()));
    for (const AtSpiObject& child : *found)
        values.push_back(elementValue(child, childPlace));
    return {Error::success, Value{std::move(values)}};
}

Value::List AtSpiElement::asMenus(const QList<AtSpiObject>& children) const
{
    Value::List elements;
    bool hasMenu = false;
    for (const AtSpiObject& child : children) {
        elements.push_back(elementValue(child, Place::ordinary));
        if (!hasMenu) {
            const std::optional<std::uint32_t> role = m_walk->role(child);
            hasMenu = role && isMenu(*role);
        }
    }
    if (hasMenu || elements.empty())
        return elements;
    return {Value{std::make_shared<SyntheticMenuElement>(std::move(elements))}};
}

Value AtSpiElement::elementValue(const AtSpiObject& object, Place place) const
{
    // A walk stays within the application it started in.
    if (object.service != m_object.service)
        return Value{Value::Other{}};
    return Value{std::make_shared<AtSpiElement>(m_walk, object, place)};
}

AtSpiApplicationElement::AtSpiApplicationElement(std::shared_ptr<AtSpiWalk> walk, std::int64_t processIdentifier)
    : m_walk(std::move(walk))
    , m_processIdentifier(processIdentifier)
{
}

const std::optional<AtSpiObject>& AtSpiApplicationElement::application() const
{
    if (!m_application)
        m_application = m_walk->applicationOf(m_processIdentifier);
    return *m_application;
}

AttributeCopy AtSpiApplicationElement::copyAttribute(const QString& name) const
{
    const std::optional<AtSpiObject>& found = application();
    if (!found)
        return {Error::failure, std::nullopt};
    if (name == menuBarAttribute) {
        const std::optional<AtSpiObject> menuBar = findMenuBar(*found);
        if (!menuBar)
            return {Error::noValue, std::nullopt};
        return {Error::success, Value{std::make_shared<AtSpiElement>(m_walk, *menuBar, AtSpiElement::Place::menuBar)}};
    }
    return AtSpiElement(m_walk, *found).copyAttribute(name);
}

Error AtSpiApplicationElement::performAction(const QString&)
{
    return Error::actionUnsupported;
}

std::optional<AtSpiObject> AtSpiApplicationElement::findMenuBar(const AtSpiObject& application) const
{
    const AtSpiLimits& limits = m_walk->limits();
    std::deque<std::pair<AtSpiObject, int>> pending{{application, 0}};
    int looked = 0;
    while (!pending.empty() && looked < limits.menuBarSearchNodes) {
        auto [object, depth] = std::move(pending.front());
        pending.pop_front();
        if (depth > 0) {
            ++looked;
            const std::optional<std::uint32_t> role = m_walk->role(object);
            if (role && *role == AtSpiProtocol::menuBarRole)
                return object;
        }
        if (depth == limits.menuBarSearchDepth)
            continue;
        if (const auto children = m_walk->children(object)) {
            for (const AtSpiObject& child : *children) {
                if (child.service == application.service)
                    pending.emplace_back(child, depth + 1);
            }
        }
    }
    return std::nullopt;
}

SyntheticMenuElement::SyntheticMenuElement(Value::List items)
    : m_items(std::move(items))
{
}

AttributeCopy SyntheticMenuElement::copyAttribute(const QString& name) const
{
    if (name == childrenAttribute)
        return {Error::success, Value{m_items}};
    if (name == titleAttribute)
        return {Error::noValue, std::nullopt};
    return {Error::attributeUnsupported, std::nullopt};
}

Error SyntheticMenuElement::performAction(const QString&)
{
    return Error::actionUnsupported;
}

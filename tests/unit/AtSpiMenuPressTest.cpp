#include "AtSpiMenuPress.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

const QString own = u":1.10"_s;      // the bus name of the application pressed
const QString another = u":1.99"_s;  // another application's
constexpr std::int64_t processIdentifier = 4242;

// Roles the walk does not look for.
constexpr std::uint32_t frameRole = 23;
constexpr std::uint32_t panelRole = 39;
constexpr std::uint32_t applicationRole = 75;

// An accessible tree in memory. Every object is named by a label (its path); a missing
// answer stands for a call that failed. Records the actions carried out as "<label>:<index>"
// and every object of another application that was asked anything.
class MemoryTree final : public AtSpiTree {
public:
    struct Object {
        std::optional<std::uint32_t> role;
        std::optional<QString> name;
        std::optional<QList<AtSpiObject>> children;
    };

    std::map<std::int64_t, AtSpiObject> applications;
    std::vector<std::string> actions;
    std::vector<std::string> askedOfAnother;

    // Adds an object; a label already taken gets a number, so only unique labels name presses.
    AtSpiObject add(QString label, Object object, const QString& service = own)
    {
        const QString base = label;
        for (int n = 2; m_objects.count({service, label}) != 0; ++n)
            label = base + u" #"_s + QString::number(n);
        m_objects[{service, label}] = std::move(object);
        return {service, label};
    }

    // A label for an object that is never pressed.
    QString unnamed(const char* kind) { return QString::fromLatin1(kind) + u' ' + QString::number(++m_unnamed); }

    std::optional<AtSpiObject> applicationOf(std::int64_t process) override
    {
        const auto found = applications.find(process);
        return found == applications.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<QList<AtSpiObject>> children(const AtSpiObject& object) override
    {
        const Object* found = find(object);
        return found ? found->children : std::nullopt;
    }
    std::optional<std::uint32_t> role(const AtSpiObject& object) override
    {
        const Object* found = find(object);
        return found ? found->role : std::nullopt;
    }
    std::optional<QString> name(const AtSpiObject& object) override
    {
        const Object* found = find(object);
        return found ? found->name : std::nullopt;
    }
    bool doAction(const AtSpiObject& object, int index) override
    {
        if (find(object) == nullptr)
            return false;
        actions.push_back(object.path.toStdString() + ':' + std::to_string(index));
        return true;
    }

private:
    const Object* find(const AtSpiObject& object)
    {
        if (object.service != own)
            askedOfAnother.push_back((object.service + u' ' + object.path).toStdString());
        const auto found = m_objects.find({object.service, object.path});
        return found == m_objects.end() ? nullptr : &found->second;
    }

    std::map<std::pair<QString, QString>, Object> m_objects;
    int m_unnamed = 0;
};

using Objects = QList<AtSpiObject>;

// --- Tree builders -----------------------------------------------------------------

// A menu item titled `title`, labelled `label` (its title unless told).
AtSpiObject item(MemoryTree& t, const QString& title, const QString& label = {}, const QString& service = own)
{
    return t.add(label.isEmpty() ? title : label, {AtSpiProtocol::menuItemRole, title, Objects{}}, service);
}

AtSpiObject menu(MemoryTree& t, Objects items)
{
    return t.add(t.unnamed("menu"), {AtSpiProtocol::menuRole, QString(), std::move(items)});
}

// A menu of items with these titles, in order.
AtSpiObject menuOf(MemoryTree& t, std::initializer_list<QString> titles)
{
    Objects items;
    for (const QString& title : titles)
        items.append(item(t, title));
    return menu(t, std::move(items));
}

// A top-level item of a Qt menu bar: a menu item holding its menus.
AtSpiObject topLevel(MemoryTree& t, const QString& title, Objects menus, const QString& service = own)
{
    return t.add(t.unnamed("top-level"), {AtSpiProtocol::menuItemRole, title, std::move(menus)}, service);
}

AtSpiObject playback(MemoryTree& t, Objects menus)
{
    return topLevel(t, u"Playback"_s, std::move(menus));
}

// A top-level item of a GTK menu bar: a menu holding its items.
AtSpiObject gtkMenu(MemoryTree& t, const QString& title, Objects items)
{
    return t.add(t.unnamed("gtk menu"), {AtSpiProtocol::menuRole, title, std::move(items)});
}

AtSpiObject bar(MemoryTree& t, Objects topLevelItems, const QString& service = own)
{
    return t.add(t.unnamed("menu bar"), {AtSpiProtocol::menuBarRole, QString(), std::move(topLevelItems)}, service);
}

AtSpiObject window(MemoryTree& t, Objects children)
{
    return t.add(t.unnamed("window"), {frameRole, QString(), std::move(children)});
}

// `inner` below `levels` panels.
AtSpiObject nested(MemoryTree& t, int levels, AtSpiObject inner)
{
    for (int level = 0; level < levels; ++level)
        inner = t.add(t.unnamed("panel"), {panelRole, QString(), Objects{inner}});
    return inner;
}

// The application of the process, holding `children` (its windows).
void application(MemoryTree& t, Objects children, std::int64_t process = processIdentifier)
{
    t.applications[process] = t.add(u"application"_s, {applicationRole, u"TIDAL"_s, std::move(children)});
}

// The application with one window holding one menu bar of these top-level items.
void withBar(MemoryTree& t, Objects topLevelItems)
{
    application(t, {window(t, {bar(t, std::move(topLevelItems))})});
}

void withPlayback(MemoryTree& t, Objects menus)
{
    withBar(t, {playback(t, std::move(menus))});
}

// A menu bar that gives `label` to the "Next" of a walk that reaches it.
AtSpiObject workingBar(MemoryTree& t, const QString& label = u"Next"_s)
{
    return bar(t, {playback(t, {menu(t, {item(t, u"Next"_s, label)})})});
}

// Another application's "Next".
AtSpiObject theirNext(MemoryTree& t)
{
    return item(t, u"Next"_s, u"their Next"_s, another);
}

// --- The walk ------------------------------------------------------------------------

const QStringList playPause{u"Play"_s, u"Pause"_s};
const QStringList next{u"Next"_s};

struct WalkCase {
    const char* name;
    QStringList titles;
    void (*build)(MemoryTree&);
    const char* pressed;  // the label of the item pressed, or nullptr for none
    MenuBarSearch search = {};
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class AtSpiMenuPressTest : public testing::TestWithParam<WalkCase> {};

TEST_P(AtSpiMenuPressTest, PressesAtMostTheFirstMatchOfTheApplicationsPlaybackMenu)
{
    MemoryTree tree;
    GetParam().build(tree);

    const bool pressed = pressMenuItem(tree, processIdentifier, u"Playback"_s, GetParam().titles, GetParam().search);

    std::vector<std::string> expected;
    if (GetParam().pressed != nullptr)
        expected.push_back(std::string(GetParam().pressed) + ":0");
    EXPECT_EQ(tree.actions, expected);
    EXPECT_EQ(pressed, GetParam().pressed != nullptr);
    EXPECT_EQ(tree.askedOfAnother, std::vector<std::string>{});
}

const WalkCase walkCases[] = {
    // Menu order decides; the order of the titles does not.
    {"pauseAlone", playPause, [](MemoryTree& t) { withPlayback(t, {menuOf(t, {u"Pause"_s})}); }, "Pause"},
    {"playBeforePause", playPause, [](MemoryTree& t) { withPlayback(t, {menuOf(t, {u"Play"_s, u"Pause"_s})}); },
     "Play"},
    {"pauseBeforePlay", playPause,
     [](MemoryTree& t) { withPlayback(t, {menuOf(t, {u"Shuffle"_s, u"Pause"_s, u"Play"_s})}); }, "Pause"},
    {"titlesListedPauseFirst", {u"Pause"_s, u"Play"_s},
     [](MemoryTree& t) { withPlayback(t, {menuOf(t, {u"Play"_s, u"Pause"_s})}); }, "Play"},
    {"earlierMenuWins", playPause,
     [](MemoryTree& t) { withPlayback(t, {menuOf(t, {u"Next"_s}), menuOf(t, {u"Pause"_s}), menuOf(t, {u"Play"_s})}); },
     "Pause"},
    {"earlierPlaybackItemWins", playPause,
     [](MemoryTree& t) {
         withBar(t, {playback(t, {menuOf(t, {u"Pause"_s})}), playback(t, {menuOf(t, {u"Play"_s})})});
     },
     "Pause"},
    {"firstOfTwoEqualTitles", next,
     [](MemoryTree& t) {
         withPlayback(t, {menu(t, {item(t, u"Next"_s, u"first Next"_s), item(t, u"Next"_s, u"second Next"_s)})});
     },
     "first Next"},
    {"otherTopLevelMenusIgnored", next,
     [](MemoryTree& t) {
         withBar(t, {topLevel(t, u"Go"_s, {menu(t, {item(t, u"Next"_s, u"Go Next"_s)})}),
                     playback(t, {menuOf(t, {u"Play"_s}), menuOf(t, {u"Previous"_s, u"Next"_s})}),
                     topLevel(t, u"Window"_s, {menu(t, {item(t, u"Next"_s, u"Window Next"_s)})})});
     },
     "Next"},
    {"laterPlaybackItemSearchedWhenFirstHasNoMatch", {u"Shuffle"_s},
     [](MemoryTree& t) {
         withBar(t, {playback(t, {menuOf(t, {u"Play"_s})}), playback(t, {menuOf(t, {u"Shuffle"_s})})});
     },
     "Shuffle"},
    {"noMatch", {u"Repeat"_s},
     [](MemoryTree& t) { withPlayback(t, {menuOf(t, {u"Play"_s, u"Next"_s, u"Shuffle"_s})}); }, nullptr},

    // Whole names, compared exactly.
    {"nearMissesOfRepeatSkipped", {u"Repeat"_s},
     [](MemoryTree& t) {
         withPlayback(t, {menuOf(t, {u"Repeat One"_s, u"repeat"_s, u"Repea"_s, u" Repeat"_s, u"Repeat"_s})});
     },
     "Repeat"},
    {"nearMissesOfNextOnly", next,
     [](MemoryTree& t) { withPlayback(t, {menuOf(t, {u"Next "_s, u"next"_s, u"NEXT"_s, u"Next Track"_s})}); },
     nullptr},
    {"lowercasePlaybackIsNotTheMenu", next,
     [](MemoryTree& t) {
         withBar(t, {topLevel(t, u"playback"_s, {menuOf(t, {u"Next"_s})}),
                     topLevel(t, u"Playback "_s, {menuOf(t, {u"Next"_s})})});
     },
     nullptr},

    // "Playback" items without menus are passed over.
    {"firstPlaybackWithoutChildren", next,
     [](MemoryTree& t) { withBar(t, {playback(t, {}), playback(t, {menuOf(t, {u"Next"_s})})}); }, "Next"},
    {"firstPlaybackWithEmptyMenu", next,
     [](MemoryTree& t) { withBar(t, {playback(t, {menu(t, {})}), playback(t, {menuOf(t, {u"Next"_s})})}); },
     "Next"},

    // Children that cannot be read are none; the walk goes on past them.
    {"applicationChildrenUnreadable", next,
     [](MemoryTree& t) {
         workingBar(t);
         t.applications[processIdentifier] = t.add(u"application"_s, {applicationRole, u"TIDAL"_s, std::nullopt});
     },
     nullptr},
    {"windowChildrenUnreadable", next,
     [](MemoryTree& t) {
         const AtSpiObject unreadable = t.add(u"unreadable window"_s, {frameRole, QString(), std::nullopt});
         application(t, {unreadable, window(t, {workingBar(t)})});
     },
     "Next"},
    {"menuBarChildrenUnreadable", next,
     [](MemoryTree& t) {
         application(t, {window(t, {t.add(u"bar"_s, {AtSpiProtocol::menuBarRole, QString(), std::nullopt})})});
     },
     nullptr},
    {"playbackChildrenUnreadable", next,
     [](MemoryTree& t) {
         const AtSpiObject unreadable =
             t.add(u"unreadable Playback"_s, {AtSpiProtocol::menuItemRole, u"Playback"_s, std::nullopt});
         withBar(t, {unreadable, playback(t, {menuOf(t, {u"Next"_s})})});
     },
     "Next"},
    {"menuChildrenUnreadable", next,
     [](MemoryTree& t) {
         const AtSpiObject unreadable = t.add(u"unreadable menu"_s, {AtSpiProtocol::menuRole, QString(), std::nullopt});
         withPlayback(t, {unreadable, menuOf(t, {u"Next"_s})});
     },
     "Next"},

    // Names that cannot be read are empty.
    {"unreadableItemNamesSkipped", {u"Previous"_s},
     [](MemoryTree& t) {
         const AtSpiObject unnamed = t.add(u"unnamed"_s, {AtSpiProtocol::menuItemRole, std::nullopt, Objects{}});
         withPlayback(t, {menu(t, {unnamed, item(t, u"Previous"_s)})});
     },
     "Previous"},
    {"unreadablePlaybackNameIsNotTheMenu", next,
     [](MemoryTree& t) {
         const Objects menus{menuOf(t, {u"Next"_s})};
         withBar(t, {t.add(u"unnamed Playback"_s, {AtSpiProtocol::menuItemRole, std::nullopt, menus})});
     },
     nullptr},

    // GTK: the top-level item is the menu and holds the items.
    {"gtkMenus", next,
     [](MemoryTree& t) {
         withBar(t, {gtkMenu(t, u"File"_s, {item(t, u"Next"_s, u"File Next"_s)}),
                     gtkMenu(t, u"Playback"_s, {item(t, u"Play"_s), item(t, u"Next"_s)})});
     },
     "Next"},
    {"gtkPopupMenus", playPause,
     [](MemoryTree& t) {
         const Objects items{item(t, u"Pause"_s)};
         const AtSpiObject popup = t.add(u"popup"_s, {AtSpiProtocol::popupMenuRole, QString(), items});
         withBar(t, {playback(t, {popup})});
     },
     "Pause"},

    // Another application's objects are never asked anything, let alone pressed.
    {"anotherApplicationsMenuBarFirst", next,
     [](MemoryTree& t) {
         const AtSpiObject theirs = bar(t, {topLevel(t, u"Playback"_s, {theirNext(t)}, another)}, another);
         application(t, {theirs, window(t, {workingBar(t)})});
     },
     "Next"},
    {"anotherApplicationsPlaybackFirst", next,
     [](MemoryTree& t) {
         const AtSpiObject theirs = topLevel(t, u"Playback"_s, {theirNext(t)}, another);
         withBar(t, {theirs, playback(t, {menuOf(t, {u"Next"_s})})});
     },
     "Next"},
    {"anotherApplicationsItemFirst", next,
     [](MemoryTree& t) { withPlayback(t, {menu(t, {theirNext(t), item(t, u"Next"_s)})}); },
     "Next"},
    {"onlyAnotherApplicationsItem", next,
     [](MemoryTree& t) { withPlayback(t, {menu(t, {theirNext(t)})}); }, nullptr},
    {"anotherApplicationsGtkItem", next,
     [](MemoryTree& t) { withBar(t, {gtkMenu(t, u"Playback"_s, {theirNext(t)})}); },
     nullptr},

    // Finding the application and its menu bar.
    {"noApplicationForTheProcess", next,
     [](MemoryTree& t) { application(t, {window(t, {workingBar(t)})}, processIdentifier + 1); }, nullptr},
    {"noMenuBarRole", next,
     [](MemoryTree& t) {
         const Objects items{playback(t, {menuOf(t, {u"Next"_s})})};
         application(t, {window(t, {t.add(u"not a bar"_s, {AtSpiProtocol::menuRole, QString(), items})})});
     },
     nullptr},
    {"menuBarRoleUnreadable", next,
     [](MemoryTree& t) {
         const Objects items{playback(t, {menuOf(t, {u"Next"_s})})};
         application(t, {window(t, {t.add(u"bar"_s, {std::nullopt, QString(), items})})});
     },
     nullptr},
    {"windowRoleUnreadableStillSearched", next,
     [](MemoryTree& t) { application(t, {t.add(u"window"_s, {std::nullopt, QString(), Objects{workingBar(t)}})}); },
     "Next"},
    {"menuBarAtTheDepthLimit", next, [](MemoryTree& t) { application(t, {nested(t, 3, workingBar(t))}); }, "Next"},
    {"menuBarBeyondTheDepthLimit", next, [](MemoryTree& t) { application(t, {nested(t, 4, workingBar(t))}); },
     nullptr},
    {"menuBarBelowTheGivenDepth", next, [](MemoryTree& t) { application(t, {nested(t, 2, workingBar(t))}); }, nullptr,
     {.depth = 2}},
    {"shallowerMenuBarInALaterWindowWins", next,
     [](MemoryTree& t) {
         application(t, {nested(t, 2, workingBar(t, u"deep Next"_s)), window(t, {workingBar(t, u"shallow Next"_s)})});
     },
     "shallow Next"},
    {"onlyTheFirstMenuBarIsSearched", next,
     [](MemoryTree& t) {
         application(t, {window(t, {bar(t, {topLevel(t, u"File"_s, {menuOf(t, {u"Quit"_s})})})}),
                         window(t, {workingBar(t)})});
     },
     nullptr},
    {"menuBarWithinTheNodeLimit", next,
     [](MemoryTree& t) { application(t, {window(t, {}), window(t, {}), window(t, {}), workingBar(t)}); }, "Next",
     {.nodes = 4}},
    {"menuBarBeyondTheNodeLimit", next,
     [](MemoryTree& t) { application(t, {window(t, {}), window(t, {}), window(t, {}), workingBar(t)}); }, nullptr,
     {.nodes = 3}},
};

INSTANTIATE_TEST_SUITE_P(AtSpiMenuPressTrees, AtSpiMenuPressTest, testing::ValuesIn(walkCases),
    [](const testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.name); });

}  // namespace

#include "TidalControl.h"

#include "FakeDesktop.h"
#include "Platform.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;

using Command = TidalControl::Command;
using Copy = Accessibility::AttributeCopy;
using Error = Accessibility::Error;
using Value = Accessibility::Value;
using List = Value::List;
using Node = std::shared_ptr<FakeElement>;

const QString titleAttribute = u"AXTitle"_s;
const QString childrenAttribute = u"AXChildren"_s;
const QString menuBarAttribute = u"AXMenuBar"_s;

std::vector<std::string> readable(const std::vector<QString>& presses)
{
    std::vector<std::string> out;
    for (const QString& press : presses)
        out.push_back(press.toStdString());
    return out;
}

// --- Tree builders -----------------------------------------------------------------

Value of(const Node& element)
{
    return FakeTree::value(element);
}

Value text(const QString& string)
{
    return Value{string};
}

Value other()
{
    return Value{Value::Other{}};
}

// A menu item titled `title`, logged under `name` (its title unless told).
Node item(FakeTree& tree, const QString& title, const QString& name = {})
{
    Node made = tree.element(name.isEmpty() ? title : name);
    made->set(titleAttribute, Value{title});
    return made;
}

// A menu of items with these titles, in order.
Value menuOf(FakeTree& tree, std::initializer_list<QString> titles)
{
    List items;
    for (const QString& title : titles)
        items.push_back(of(item(tree, title)));
    return of(tree.menu(std::move(items)));
}

// A top-level "Playback" item holding `menus`.
Value playback(FakeTree& tree, List menus)
{
    return of(tree.titled(u"Playback"_s, std::move(menus)));
}

// An application whose menu bar holds one "Playback" item holding `menus`.
Node withPlayback(FakeTree& tree, List menus)
{
    return tree.application({playback(tree, std::move(menus))});
}

// A menu bar element holding `topLevelItems`.
Node bar(FakeTree& tree, List topLevelItems)
{
    Node made = tree.element(u"menu bar"_s);
    made->set(childrenAttribute, Value{std::move(topLevelItems)});
    return made;
}

// An application whose "AXMenuBar" answers `copy`.
Node withMenuBar(FakeTree& tree, Copy copy)
{
    Node app = tree.element(u"application"_s);
    app->set(menuBarAttribute, std::move(copy));
    return app;
}

// A menu bar that would give "Next" to a walk that reached it.
Node workingBar(FakeTree& tree)
{
    return bar(tree, {playback(tree, {menuOf(tree, {u"Next"_s})})});
}

// An element whose "AXChildren" answers `copy`, titled `title` when given.
Node withChildren(FakeTree& tree, const QString& name, Copy copy, const QString& title = {})
{
    Node made = tree.element(name);
    if (!title.isEmpty())
        made->set(titleAttribute, Value{title});
    made->set(childrenAttribute, std::move(copy));
    return made;
}

// --- The walk ------------------------------------------------------------------------

struct WalkCase {
    const char* name;
    Command command;
    Node (*build)(FakeTree&);
    const char* pressed;  // the element name pressed, or nullptr for none
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class TidalControlWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(TidalControlWalkTest, PressesAtMostTheFirstMatchingPlaybackItem)
{
    FakeTree tree;
    const Node application = GetParam().build(tree);
    TidalControl::pressMenuItem(application, GetParam().command);

    std::vector<std::string> expected;
    if (GetParam().pressed != nullptr)
        expected.push_back(std::string(GetParam().pressed) + ":AXPress");
    EXPECT_EQ(readable(tree.log->presses()), expected);
}

const WalkCase walkCases[] = {
    // Menu order decides; the order of a command's titles does not.
    {"pauseAlone", Command::playPause,
     [](FakeTree& t) { return withPlayback(t, {menuOf(t, {u"Pause"_s})}); }, "Pause"},
    {"playBeforePause", Command::playPause,
     [](FakeTree& t) { return withPlayback(t, {menuOf(t, {u"Play"_s, u"Pause"_s})}); }, "Play"},
    {"pauseBeforePlay", Command::playPause,
     [](FakeTree& t) { return withPlayback(t, {menuOf(t, {u"Shuffle"_s, u"Pause"_s, u"Play"_s})}); }, "Pause"},
    {"earlierMenuWins", Command::playPause,
     [](FakeTree& t) {
         return withPlayback(t, {menuOf(t, {u"Next"_s}), menuOf(t, {u"Pause"_s}), menuOf(t, {u"Play"_s})});
     },
     "Pause"},
    {"earlierPlaybackItemWins", Command::playPause,
     [](FakeTree& t) {
         return t.application({playback(t, {menuOf(t, {u"Pause"_s})}), playback(t, {menuOf(t, {u"Play"_s})})});
     },
     "Pause"},
    {"firstOfTwoEqualTitles", Command::next,
     [](FakeTree& t) {
         return withPlayback(t, {of(t.menu({of(item(t, u"Next"_s, u"first Next"_s)),
                                             of(item(t, u"Next"_s, u"second Next"_s))}))});
     },
     "first Next"},
    {"otherTopLevelMenusIgnored", Command::next,
     [](FakeTree& t) {
         return t.application({of(t.titled(u"Go"_s, {of(t.menu({of(item(t, u"Next"_s, u"Go Next"_s))}))})),
                               playback(t, {menuOf(t, {u"Play"_s}), menuOf(t, {u"Previous"_s, u"Next"_s})}),
                               of(t.titled(u"Window"_s, {of(t.menu({of(item(t, u"Next"_s, u"Window Next"_s))}))}))});
     },
     "Next"},
    {"laterPlaybackItemSearchedWhenFirstHasNoMatch", Command::shuffle,
     [](FakeTree& t) {
         return t.application({playback(t, {menuOf(t, {u"Play"_s})}), playback(t, {menuOf(t, {u"Shuffle"_s})})});
     },
     "Shuffle"},
    {"noMatch", Command::repeatMode,
     [](FakeTree& t) { return withPlayback(t, {menuOf(t, {u"Play"_s, u"Next"_s, u"Shuffle"_s})}); }, nullptr},

    // Whole titles, compared exactly.
    {"nearMissesOfRepeatSkipped", Command::repeatMode,
     [](FakeTree& t) {
         return withPlayback(t, {menuOf(t, {u"Repeat One"_s, u"repeat"_s, u"Repea"_s, u" Repeat"_s, u"Repeat"_s})});
     },
     "Repeat"},
    {"nearMissesOfNextOnly", Command::next,
     [](FakeTree& t) { return withPlayback(t, {menuOf(t, {u"Next "_s, u"next"_s, u"NEXT"_s, u"Next Track"_s})}); },
     nullptr},
    {"lowercasePlaybackIsNotTheMenu", Command::next,
     [](FakeTree& t) {
         return t.application({of(t.titled(u"playback"_s, {menuOf(t, {u"Next"_s})})),
                               of(t.titled(u"Playback "_s, {menuOf(t, {u"Next"_s})}))});
     },
     nullptr},

    // "Playback" items without menus are passed over.
    {"firstPlaybackWithEmptyChildren", Command::next,
     [](FakeTree& t) { return t.application({playback(t, {}), playback(t, {menuOf(t, {u"Next"_s})})}); }, "Next"},
    {"firstPlaybackWithoutChildrenAttribute", Command::next,
     [](FakeTree& t) {
         return t.application({of(item(t, u"Playback"_s)), playback(t, {menuOf(t, {u"Next"_s})})});
     },
     "Next"},

    // A menu bar that is not an element ends the walk.
    {"menuBarString", Command::next,
     [](FakeTree& t) { return withMenuBar(t, {.value = text(u"Playback"_s)}); }, nullptr},
    {"menuBarListHoldingTheBar", Command::next,
     [](FakeTree& t) { return withMenuBar(t, {.value = Value{List{of(workingBar(t))}}}); }, nullptr},
    {"menuBarOther", Command::next, [](FakeTree& t) { return withMenuBar(t, {.value = other()}); }, nullptr},
    {"menuBarFailureDespiteValue", Command::next,
     [](FakeTree& t) { return withMenuBar(t, {.error = Error::failure, .value = of(workingBar(t))}); }, nullptr},
    {"menuBarNoValueDespiteValue", Command::next,
     [](FakeTree& t) { return withMenuBar(t, {.error = Error::noValue, .value = of(workingBar(t))}); }, nullptr},
    {"menuBarAbsentValue", Command::next, [](FakeTree& t) { return withMenuBar(t, {}); }, nullptr},
    {"menuBarUnsupported", Command::next, [](FakeTree& t) { return t.element(u"application"_s); }, nullptr},

    // Children that are not a list count as empty: the walk goes on past them.
    {"menuBarChildrenString", Command::next,
     [](FakeTree& t) {
         return withMenuBar(t, {.value = of(withChildren(t, u"menu bar"_s, {.value = text(u"Playback"_s)}))});
     },
     nullptr},
    {"menuBarChildrenFailureDespiteList", Command::next,
     [](FakeTree& t) {
         const Copy failed{.error = Error::failure, .value = Value{List{playback(t, {menuOf(t, {u"Next"_s})})}}};
         return withMenuBar(t, {.value = of(withChildren(t, u"menu bar"_s, failed))});
     },
     nullptr},
    {"playbackChildrenOther", Command::next,
     [](FakeTree& t) {
         return t.application({of(withChildren(t, u"Playback"_s, {.value = other()}, u"Playback"_s)),
                               playback(t, {menuOf(t, {u"Next"_s})})});
     },
     "Next"},
    {"playbackChildrenFailureDespiteList", Command::next,
     [](FakeTree& t) {
         const Copy failed{.error = Error::failure,
                           .value = Value{List{of(t.menu({of(item(t, u"Next"_s, u"unreadable Next"_s))}))}}};
         return t.application({of(withChildren(t, u"Playback"_s, failed, u"Playback"_s)),
                               playback(t, {menuOf(t, {u"Next"_s})})});
     },
     "Next"},
    {"menuChildrenString", Command::next,
     [](FakeTree& t) {
         return withPlayback(t, {of(withChildren(t, u"menu"_s, {.value = text(u"Next"_s)})), menuOf(t, {u"Next"_s})});
     },
     "Next"},
    {"menuChildrenFailureDespiteList", Command::next,
     [](FakeTree& t) {
         const Copy failed{.error = Error::attributeUnsupported,
                           .value = Value{List{of(item(t, u"Next"_s, u"unreadable Next"_s))}}};
         return withPlayback(t, {of(withChildren(t, u"menu"_s, failed)), menuOf(t, {u"Next"_s})});
     },
     "Next"},

    // Entries that are not elements have no title and no children.
    {"nonElementEntriesAtEveryLevel", Command::next,
     [](FakeTree& t) {
         List items{text(u"Next"_s), other(), of(item(t, u"Next"_s))};
         List menus{text(u"Next"_s), other(), Value{List{of(item(t, u"Next"_s, u"nested Next"_s))}},
                    of(t.menu(std::move(items)))};
         return t.application({text(u"Playback"_s), other(), playback(t, std::move(menus))});
     },
     "Next"},
    {"stringEntryEqualToTheTitleOnly", Command::next,
     [](FakeTree& t) { return withPlayback(t, {of(t.menu({text(u"Next"_s), other()}))}); }, nullptr},

    // Titles that are not strings are empty.
    {"unreadableItemTitlesSkipped", Command::previous,
     [](FakeTree& t) {
         Node otherTitle = t.element(u"Other-titled"_s);
         otherTitle->set(titleAttribute, other());
         Node failedTitle = t.element(u"failed Previous"_s);
         failedTitle->set(titleAttribute, Copy{.error = Error::failure, .value = text(u"Previous"_s)});
         Node listTitle = t.element(u"list-titled"_s);
         listTitle->set(titleAttribute, Value{List{text(u"Previous"_s)}});
         return withPlayback(
             t, {of(t.menu({of(otherTitle), of(failedTitle), of(listTitle), of(item(t, u"Previous"_s))}))});
     },
     "Previous"},
    {"unreadablePlaybackTitleIsNotTheMenu", Command::next,
     [](FakeTree& t) {
         Node top = t.element(u"Playback"_s);
         top->set(titleAttribute, Copy{.error = Error::failure, .value = text(u"Playback"_s)});
         top->set(childrenAttribute, Value{List{menuOf(t, {u"Next"_s})}});
         return t.application({of(top)});
     },
     nullptr},

    {"nullApplication", Command::next, [](FakeTree&) { return Node{}; }, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Trees, TidalControlWalkTest, testing::ValuesIn(walkCases),
                         [](const testing::TestParamInfo<WalkCase>& param) { return std::string(param.param.name); });

TEST(TidalControlTest, EachCommandPressesItsOwnItem)
{
    const struct {
        Command command;
        const char* titles;  // joined by '|'
        const char* pressed;
    } cases[] = {
        {Command::playPause, "Play|Pause", "Pause:AXPress"},
        {Command::next, "Next", "Next:AXPress"},
        {Command::previous, "Previous", "Previous:AXPress"},
        {Command::shuffle, "Shuffle", "Shuffle:AXPress"},
        {Command::repeatMode, "Repeat", "Repeat:AXPress"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pressed);
        EXPECT_EQ(TidalControl::titles(c.command).join(u'|').toStdString(), c.titles);
        FakeTree tree;
        const Node application = withPlayback(
            tree, {menuOf(tree, {u"Repeat"_s, u"Shuffle"_s, u"Previous"_s, u"Next"_s, u"Pause"_s, u"Play"_s})});
        TidalControl::pressMenuItem(application, c.command);
        EXPECT_EQ(readable(tree.log->presses()), std::vector<std::string>{c.pressed});
    }
}

// --- perform, with the desktop services installed -------------------------------------

class TidalControlPerformTest : public testing::Test {
protected:
    void SetUp() override { Platform::install(accessibility, workspace); }

    void TearDown() override
    {
        EXPECT_TRUE(walksDone());
        Platform::reset();
    }

    static bool walksDone() { return TidalControl::waitForWalks(std::chrono::seconds(10)); }

    // TIDAL running as `processIdentifier`, its Playback menu holding every command's item.
    void runTidal(int processIdentifier)
    {
        workspace->running[TidalControl::bundleID].append(Workspace::RunningApplication{processIdentifier});
        accessibility->applications[processIdentifier] = withPlayback(
            tree, {menuOf(tree, {u"Play"_s, u"Next"_s, u"Previous"_s, u"Shuffle"_s, u"Repeat"_s})});
    }

    std::vector<std::string> presses() const { return readable(tree.log->presses()); }

    FakeTree tree;
    std::shared_ptr<FakeAccessibility> accessibility = std::make_shared<FakeAccessibility>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
};

TEST_F(TidalControlPerformTest, NothingWhenTidalIsNotRunning)
{
    // Another application's process has a perfectly walkable menu.
    workspace->running[u"com.example.player"_s] = {Workspace::RunningApplication{7}};
    accessibility->applications[7] = withPlayback(tree, {menuOf(tree, {u"Next"_s})});

    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        for (const bool emptyEntry : {false, true}) {
            if (emptyEntry)
                workspace->running[TidalControl::bundleID] = {};
            accessibility->trusted = trusted;
            TidalControl::perform(Command::next);
            ASSERT_TRUE(walksDone());
            EXPECT_EQ(accessibility->prompts, 0);
            EXPECT_TRUE(accessibility->requestedProcesses.empty());
            EXPECT_TRUE(presses().empty());
        }
        workspace->running.erase(TidalControl::bundleID);
    }
}

TEST_F(TidalControlPerformTest, WithoutPermissionPromptsOnceAndDropsTheCommand)
{
    runTidal(42);

    TidalControl::perform(Command::next);
    EXPECT_EQ(accessibility->prompts, 1);
    TidalControl::perform(Command::playPause);
    EXPECT_EQ(accessibility->prompts, 2);
    ASSERT_TRUE(walksDone());
    EXPECT_TRUE(accessibility->requestedProcesses.empty());
    EXPECT_TRUE(presses().empty());

    // The permission arrives: nothing that was asked before is carried out.
    accessibility->trusted = true;
    QCoreApplication::processEvents();
    ASSERT_TRUE(walksDone());
    EXPECT_TRUE(accessibility->requestedProcesses.empty());
    EXPECT_TRUE(presses().empty());

    // Only what is asked from now on, without another prompt.
    TidalControl::perform(Command::previous);
    ASSERT_TRUE(walksDone());
    EXPECT_EQ(presses(), std::vector<std::string>{"Previous:AXPress"});
    EXPECT_EQ(accessibility->prompts, 2);
}

TEST_F(TidalControlPerformTest, WithPermissionPressesOffTheMainThread)
{
    runTidal(42);
    accessibility->trusted = true;

    TidalControl::perform(Command::playPause);
    ASSERT_TRUE(walksDone());

    EXPECT_EQ(presses(), std::vector<std::string>{"Play:AXPress"});
    EXPECT_EQ(accessibility->requestedProcesses, std::vector<int>{42});
    EXPECT_EQ(accessibility->prompts, 0);
    const std::set<QThread*> threads = tree.log->threads();
    EXPECT_FALSE(threads.empty());
    EXPECT_EQ(threads.count(QCoreApplication::instance()->thread()), 0u);
}

TEST_F(TidalControlPerformTest, FirstListedTidalProcessIsTheOneDriven)
{
    accessibility->trusted = true;
    for (const int processIdentifier : {42, 17}) {
        workspace->running[TidalControl::bundleID].append(Workspace::RunningApplication{processIdentifier});
        const QString name = u"Next of %1"_s.arg(processIdentifier);
        accessibility->applications[processIdentifier] =
            withPlayback(tree, {of(tree.menu({of(item(tree, u"Next"_s, name))}))});
    }

    TidalControl::perform(Command::next);
    ASSERT_TRUE(walksDone());

    EXPECT_EQ(accessibility->requestedProcesses, std::vector<int>{42});
    EXPECT_EQ(presses(), std::vector<std::string>{"Next of 42:AXPress"});
}

TEST_F(TidalControlPerformTest, AccessibilityFollowsTheInstalledService)
{
    for (const bool trusted : {false, true, false}) {
        accessibility->trusted = trusted;
        EXPECT_EQ(TidalControl::hasAccessibility(), trusted);
    }
    EXPECT_EQ(accessibility->prompts, 0);

    for (const bool trusted : {false, true}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        accessibility->trusted = trusted;
        const int before = accessibility->prompts;
        EXPECT_EQ(TidalControl::promptForAccessibility(), trusted);
        EXPECT_EQ(accessibility->prompts, before + 1);
    }

    accessibility->trusted = true;
    Platform::reset();
    EXPECT_FALSE(TidalControl::hasAccessibility());
    EXPECT_FALSE(TidalControl::promptForAccessibility());
}

TEST_F(TidalControlPerformTest, CommandsInQuickSuccessionAllComplete)
{
    runTidal(42);
    accessibility->trusted = true;

    const Command commands[] = {Command::playPause, Command::next, Command::previous, Command::shuffle,
                                Command::repeatMode};
    constexpr int rounds = 4;
    for (int round = 0; round < rounds; ++round)
        for (const Command command : commands)
            TidalControl::perform(command);
    ASSERT_TRUE(walksDone());

    std::vector<std::string> pressed = presses();
    std::sort(pressed.begin(), pressed.end());
    std::vector<std::string> expected;
    for (const char* title : {"Next", "Play", "Previous", "Repeat", "Shuffle"})
        expected.insert(expected.end(), rounds, std::string(title) + ":AXPress");
    EXPECT_EQ(pressed, expected);
    EXPECT_EQ(accessibility->requestedProcesses, std::vector<int>(std::size(commands) * rounds, 42));
}

}  // namespace

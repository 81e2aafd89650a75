// Pressing menu items of other applications over AT-SPI, on a desktop session of the
// test's own (Xvfb, a private session bus and its accessibility bus): the Qt menu of a
// demo player that is not on the bus (TIDAL without MPRIS, found by its window), a
// GTK-shaped menu, an application that never answers, and the consent that turning
// accessibility on needs.

#include "AccessibilityBus.h"
#include "AccessibilityConsent.h"
#include "AtSpiTidalRemote.h"
#include "DesktopSession.h"
#include "LinuxWorkspace.h"
#include "MprisApplications.h"
#include "MprisTidalRemote.h"
#include "QtPrinters.h"
#include "TestFiles.h"
#include "TidalControl.h"
#include "TidalIdentity.h"
#include "Wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace std::chrono_literals;
using Command = PlayerCommand;

class AtSpiTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_session.isRunning()) << "Xvfb, dbus-daemon or at-spi2-core is missing";
        // TIDAL's entry says its windows' class is the demo player's; set before the first lookup.
        ASSERT_TRUE(m_dataHome.isValid());
        qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
        ASSERT_TRUE(writeDesktopEntry(m_dataHome.path(), QStringLiteral("tidal-hifi"), QStringLiteral("TIDAL"),
            "Exec=true\nStartupWMClass=demo-player\n"));
    }

    void TearDown() override
    {
        if (m_remote)
            m_remote->waitForWalks(30s);
    }

    // The real workspace and both ways to TIDAL in their order: its MPRIS player, which a
    // TIDAL off the bus does not have, then its menu over AT-SPI; the consent dialog kept
    // at hand.
    void installServices(AtSpiLimits limits = {})
    {
        m_remote = std::make_shared<AtSpiTidalRemote>(QDBusConnection::sessionBus(), m_consent, limits);
        m_workspace = std::make_shared<LinuxWorkspace>(QDBusConnection::sessionBus());
        m_control = std::make_unique<TidalControl>(m_workspace,
            TidalRemotes{std::make_shared<MprisTidalRemote>(QDBusConnection::sessionBus(), m_workspace->players()),
                m_remote});
    }

    bool trusted() const { return m_remote->readiness() == TidalRemote::Readiness::ready; }

    // Presses the command's item in the application's "Playback" menu, and waits for the walk.
    void press(qint64 processIdentifier, Command command)
    {
        m_remote->press(
            {command, int(processIdentifier), TidalControl::playbackMenuTitle, TidalControl::titles(command)});
        ASSERT_TRUE(m_remote->waitForWalks(30s));
    }

    bool registeredForAccessibility(qint64 process)
    {
        return waitUntil([&] { return m_session.accessibleProcesses().contains(uint(process)); }, 15s);
    }

    bool runsAsTidal(qint64 process)
    {
        return waitUntil([&] {
            const auto running = m_workspace->runningApplications(TidalIdentity::bundleIdentifier);
            return !running.isEmpty() && running.first().processIdentifier == process;
        });
    }

    DesktopSession m_session;
    QTemporaryDir m_dataHome;
    std::shared_ptr<ConsentDialog> m_consent = std::make_shared<ConsentDialog>();
    std::shared_ptr<AtSpiTidalRemote> m_remote;
    std::shared_ptr<LinuxWorkspace> m_workspace;
    std::unique_ptr<TidalControl> m_control;
};

// A helper program that registers an accessible tree on the session's accessibility bus.
class FakeAccessibleApp {
public:
    explicit FakeAccessibleApp(const QStringList& arguments)
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(QStringLiteral(VELLUM_FAKE_ACCESSIBLE_APP), arguments);
    }
    ~FakeAccessibleApp()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool waitUntilReady()
    {
        return waitUntil([&] { return m_lines.contains(u"ready") || m_process.state() == QProcess::NotRunning; })
            && m_lines.contains(u"ready");
    }
    qint64 processId() const { return m_process.processId(); }
    QStringList presses() const { return m_lines.filter(QStringLiteral("pressed ")); }
    bool waitForPresses(qsizetype count)
    {
        return waitUntil([&] { return presses().size() >= count; });
    }

private:
    QProcess m_process;
    QStringList m_lines;
};

struct MenuStep {
    const char* name;
    Command command;
    QString field;  // what playerctl reads to see the effect
};

TEST_F(AtSpiTest, CommandsPressTheDemoPlayersPlaybackMenu)
{
    ASSERT_TRUE(m_session.setAccessibilityEnabled(true));
    DemoPlayerProcess tidal({.noMpris = true});
    ASSERT_TRUE(tidal.start());
    installServices();
    ASSERT_TRUE(registeredForAccessibility(tidal.processId()));
    ASSERT_TRUE(waitUntil([&] { return trusted(); }));
    ASSERT_TRUE(runsAsTidal(tidal.processId()));

    const MenuStep steps[] = {
        {"next changes the track", Command::next, QStringLiteral("title")},
        {"play/pause presses Play", Command::playPause, QStringLiteral("status")},
        {"play/pause presses Pause, now shown instead", Command::playPause, QStringLiteral("status")},
        {"shuffle turns on", Command::shuffle, QStringLiteral("shuffle")},
        {"shuffle turns off", Command::shuffle, QStringLiteral("shuffle")},
        {"previous goes back", Command::previous, QStringLiteral("title")},
    };
    for (const MenuStep& step : steps) {
        SCOPED_TRACE(step.name);
        const QString before = tidal.read(step.field);
        ASSERT_FALSE(before.isEmpty());
        m_control->perform(step.command);
        EXPECT_TRUE(waitUntil([&] { return tidal.read(step.field) != before; })) << "still " << before.toStdString();
    }

    // Walks given at once run at the same time over the one connection, each pressing once.
    ASSERT_EQ(tidal.read(QStringLiteral("mpris:trackid")), QStringLiteral("'/app/vellum/demo/track/1'"));
    for (int i = 0; i < 3; ++i)
        m_control->perform(Command::next);
    EXPECT_TRUE(m_remote->waitForWalks(30s));
    EXPECT_TRUE(waitUntil([&] { return tidal.read(QStringLiteral("mpris:trackid")) == u"'/app/vellum/demo/track/4'"; }))
        << tidal.read(QStringLiteral("mpris:trackid")).toStdString();
}

struct GtkPress {
    Command command;
    QString pressed;
};

TEST_F(AtSpiTest, AGtkShapedMenuIsPressedAsWell)
{
    FakeAccessibleApp app({});
    ASSERT_TRUE(app.waitUntilReady());
    installServices();

    const GtkPress presses[] = {{Command::next, QStringLiteral("pressed Next")},
        {Command::playPause, QStringLiteral("pressed Pause")}, {Command::repeat, QStringLiteral("pressed Repeat")}};
    qsizetype count = 0;
    for (const GtkPress& step : presses) {
        press(app.processId(), step.command);
        ASSERT_TRUE(app.waitForPresses(++count));
        EXPECT_EQ(app.presses().last(), step.pressed);
    }
}

TEST_F(AtSpiTest, AWalkAgainstAnApplicationThatNeverAnswersEndsWithinItsTimeouts)
{
    FakeAccessibleApp app({QStringLiteral("--silent")});
    ASSERT_TRUE(app.waitUntilReady());
    const AtSpiLimits limits{.callTimeout = 1000ms, .walkBudget = 3000ms};
    installServices(limits);

    QElapsedTimer walk;
    walk.start();
    press(app.processId(), Command::next);
    // The first unanswered call ends the walk: one call timeout, not one per element.
    EXPECT_LT(walk.elapsed(), 2 * limits.callTimeout.count());
    EXPECT_TRUE(app.presses().isEmpty());
}

// The real walk, counting the most children it was handed for one object.
class ChildCountingTree final : public AtSpiTree {
public:
    explicit ChildCountingTree(AtSpiTree& tree)
        : m_tree(tree)
    {
    }

    qsizetype mostChildren = 0;

    std::optional<AtSpiObject> applicationOf(std::int64_t processIdentifier) override
    {
        return m_tree.applicationOf(processIdentifier);
    }
    std::optional<QList<AtSpiObject>> children(const AtSpiObject& object) override
    {
        auto found = m_tree.children(object);
        mostChildren = std::max(mostChildren, found ? found->size() : 0);
        return found;
    }
    std::optional<std::uint32_t> role(const AtSpiObject& object) override { return m_tree.role(object); }
    std::optional<QString> name(const AtSpiObject& object) override { return m_tree.name(object); }
    bool doAction(const AtSpiObject& object, int index) override { return m_tree.doAction(object, index); }

private:
    AtSpiTree& m_tree;
};

TEST_F(AtSpiTest, AnElementWithCountlessChildrenCostsOnlyTheirFirstFew)
{
    const struct {
        const char* crowd;
        bool pressed;  // the menu bar is among the first children read, or lost in the crowd
    } cases[] = {{"after", true}, {"before", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.crowd);
        FakeAccessibleApp app({QStringLiteral("--crowd=%1").arg(QLatin1String(c.crowd))});
        ASSERT_TRUE(app.waitUntilReady());
        // Time is not what this measures: a loaded machine may take seconds over the crowd's
        // one large reply, so the walk may too.
        AtSpiWalk walk(std::make_shared<AccessibilityBus>(), {.callTimeout = 20s, .walkBudget = 40s});
        ChildCountingTree tree(walk);
        EXPECT_EQ(pressMenuItem(tree, app.processId(), TidalControl::playbackMenuTitle, {QStringLiteral("Next")},
                      walk.limits().menuBarSearch),
            c.pressed);
        EXPECT_LE(tree.mostChildren, walk.limits().childrenPerObject);
        if (c.pressed) {
            EXPECT_TRUE(app.waitForPresses(1));
        }
        EXPECT_EQ(app.presses(), c.pressed ? QStringList{QStringLiteral("pressed Next")} : QStringList{});
    }
}

QMessageBox* openConsentDialog()
{
    QMessageBox* found = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            found = box;
    }
    return found;
}

int openConsentDialogs()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
    return count;
}

void answer(QMessageBox& dialog, const QString& buttonText)
{
    for (QAbstractButton* button : dialog.buttons()) {
        if (button->text() == buttonText) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << buttonText.toStdString();
}

TEST_F(AtSpiTest, WithoutAccessibilityCommandsAskForConsentAndAreDropped)
{
    ASSERT_EQ(m_session.accessibilityEnabled(), false);
    DemoPlayerProcess tidal({.noMpris = true});
    ASSERT_TRUE(tidal.start());
    installServices();
    ASSERT_TRUE(runsAsTidal(tidal.processId()));
    EXPECT_FALSE(trusted());
    const QString title = tidal.read(QStringLiteral("title"));

    // Declining leaves the session as it was.
    m_control->perform(Command::next);
    ASSERT_TRUE(waitUntil([] { return openConsentDialog() != nullptr; }));
    answer(*openConsentDialog(), QStringLiteral("Not Now"));
    ASSERT_TRUE(waitUntil([] { return openConsentDialog() == nullptr; }));
    EXPECT_EQ(m_session.accessibilityEnabled(), false);
    EXPECT_FALSE(trusted());

    // Asking again while the question is open brings it forward instead of stacking another.
    m_control->perform(Command::next);
    m_control->requestConsent();
    m_control->perform(Command::shuffle);
    ASSERT_TRUE(waitUntil([] { return openConsentDialog() != nullptr; }));
    EXPECT_EQ(openConsentDialogs(), 1);
    EXPECT_EQ(m_session.accessibilityEnabled(), false);

    // Consent turns the session's accessibility on; the dropped commands stay dropped.
    answer(*openConsentDialog(), QStringLiteral("Turn On"));
    EXPECT_TRUE(waitUntil([&] { return trusted(); }));
    EXPECT_EQ(m_session.accessibilityEnabled(), true);
    EXPECT_FALSE(m_control->needsConsent());
    m_control->requestConsent();
    EXPECT_EQ(openConsentDialogs(), 0);
    EXPECT_TRUE(m_remote->waitForWalks(10s));
    EXPECT_EQ(tidal.read(QStringLiteral("title")), title);
    EXPECT_EQ(tidal.read(QStringLiteral("shuffle")), QStringLiteral("Off"));
}

TEST_F(AtSpiTest, TrustFollowsTheSessionsSwitch)
{
    installServices();
    EXPECT_EQ(m_remote->readiness(), TidalRemote::Readiness::needsConsent);
    ASSERT_TRUE(m_session.setAccessibilityEnabled(true));
    EXPECT_TRUE(waitUntil([&] { return trusted(); }));
    ASSERT_TRUE(m_session.setAccessibilityEnabled(false));
    EXPECT_TRUE(waitUntil([&] { return !trusted(); }));
}

}  // namespace

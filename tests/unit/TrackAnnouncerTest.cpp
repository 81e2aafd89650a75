// Which track changes are announced, and with which cover, over a notifier in memory.

#include "TidalIdentity.h"
#include "TrackAnnouncer.h"
#include "Wait.h"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Handed to each announcer as the time a track has to stay before it is announced. Records sent
// back to back count as one burst, so of Skipped 1, Skipped 2 and Kept only the last is shown.
constexpr std::chrono::milliseconds quiet = 40ms;

// Keeps a copy of each notification in the order of the calls. An update comes through show() as
// well, so it appears as a further entry with the same summary rather than replacing the earlier
// one.
class RecordingNotifications : public TrackNotifications {
public:
    void show(const Notification& notification) override { shown.push_back(notification); }
    std::vector<Notification> shown;
};

// Artist and album are the same for each track, so two records differ by title and playing state
// alone.
NowPlaying track(const QString& title, bool playing = true)
{
    NowPlaying record;
    // Makes the record TIDAL's; otherPlayers() changes this one field to get a record that must
    // not be announced.
    record.bundleIdentifier = TidalIdentity::bundleIdentifier;
    record.title = title;
    record.artist = QStringLiteral("Ada Fenwick");
    record.album = QStringLiteral("Tide & Time");
    record.playing = playing;
    return record;
}

// One flat colour for the whole image, so that QImage's comparison by pixels tells one cover from
// another.
QImage cover(QRgb colour)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// What happens to the announcer, in order: a record, one of its switches, or a wait until
// a track's notification shows.
struct Panel {
    bool open;
};
struct Enabled {
    bool on;
};
// Unlike the other steps this one does nothing to the announcer: it waits for the title to show,
// and the test stops there if it does not come.
struct Announced {
    QString title;
};
using Step = std::variant<NowPlaying, Panel, Enabled, Announced>;

// Keeps order and repeats, so a notification shown twice gives its title twice.
std::vector<QString> summaries(const std::vector<TrackNotifications::Notification>& shown)
{
    std::vector<QString> titles;
    for (const auto& notification : shown)
        titles.push_back(notification.summary);
    return titles;
}

bool waitForAnnouncement(const RecordingNotifications& notifications, const QString& title)
{
    // Looks at the newest notification alone, so an earlier one with the same title does not count
    // once another has followed it. The check for empty comes first because back() on an empty
    // vector is undefined.
    return waitUntil([&] { return !notifications.shown.empty() && notifications.shown.back().summary == title; });
}

NowPlaying otherPlayers(const QString& title)
{
    NowPlaying record = track(title);
    record.bundleIdentifier = QStringLiteral("org.mpris.MediaPlayer2.vlc");
    return record;
}

// Each case runs with announcements on from the start, then ends on a track that must be
// announced ("Last"): what should never be announced has had its chance by then.
TEST(TrackAnnouncerTest, AnnouncesOnlyTracksThatStayAndThatTheUserDidNotSee)
{
    // The titles within a case matter: a repeated title stands for the same track, as in "Second"
    // sent three more times with a pause among them, which still gives one announcement.
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<QString> announced;  // before "Last"
    } cases[] = {
        {"the track found at start is not announced", {track("Found")}, {}},
        {"a new track is", {track("Found"), track("Second"), Announced{"Second"}}, {"Second"}},
        {"a burst of skips gives the track that stays",
            {track("Found"), track("Skipped 1"), track("Skipped 2"), track("Kept"), Announced{"Kept"}}, {"Kept"}},
        {"more records of the announced track announce nothing",
            {track("Found"), track("Second"), Announced{"Second"}, track("Second"), track("Second", false),
                track("Second")},
            {"Second"}},
        {"none while the panel is open, nor after it closes",
            {track("Found"), Panel{true}, track("Seen in the panel"), Panel{false}}, {}},
        {"opening the panel shows the waiting track", {track("Found"), track("Waiting"), Panel{true}, Panel{false}},
            {}},
        {"none while turned off, nor the track playing when turned on",
            {track("Found"), Enabled{false}, track("While off"), Enabled{true}}, {}},
        {"turned off, the waiting track is dropped", {track("Found"), track("Waiting"), Enabled{false}, Enabled{true}},
            {}},
        {"a track changed while paused is announced once it plays",
            {track("Found"), track("Paused", false), track("Paused"), Announced{"Paused"}}, {"Paused"}},
        {"a paused track that never plays is not", {track("Found"), track("Paused", false)}, {}},
        {"a track after TIDAL went is no track found at start",
            {track("Found"), NowPlaying::idle, track("Again"), Announced{"Again"}}, {"Again"}},
        {"another player's record is no TIDAL track", {track("Found"), otherPlayers("Elsewhere")}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new notifier and announcer for each case, so no track or switch carries over. The
        // notifier is declared first and so outlives the announcer that was given it.
        RecordingNotifications notifications;
        TrackAnnouncer announcer(notifications, quiet);
        announcer.setEnabled(true);
        for (const Step& step : c.steps) {
            // get_if gives null for any alternative but the one held, so one branch runs for each
            // step; what reaches the last branch can only be an Announced, and std::get cannot
            // throw there.
            if (const auto* record = std::get_if<NowPlaying>(&step))
                announcer.nowChanged(*record);
            else if (const auto* panel = std::get_if<Panel>(&step))
                announcer.setPanelOpen(panel->open);
            else if (const auto* enabled = std::get_if<Enabled>(&step))
                announcer.setEnabled(enabled->on);
            else
                ASSERT_TRUE(waitForAnnouncement(notifications, std::get<Announced>(step).title));
        }
        // No case uses this title itself, so it is a new track whatever came before. It also shows
        // that the announcer still works after the panel or the switch has silenced it.
        announcer.nowChanged(track("Last"));
        ASSERT_TRUE(waitForAnnouncement(notifications, QStringLiteral("Last")));
        std::vector<QString> expected = c.announced;
        expected.push_back(QStringLiteral("Last"));
        // Compares the whole list, so an extra, missing or misplaced announcement fails. The burst
        // of skips, for example, must give exactly Kept, Last.
        EXPECT_EQ(summaries(notifications.shown), expected);
    }
}

// A TIDAL started after Vellum: its first track is one the user has not seen.
TEST(TrackAnnouncerTest, TheFirstTrackOfATidalStartedLaterIsAnnounced)
{
    RecordingNotifications notifications;
    // The third argument is left to its default in the other tests, where the first record is
    // taken as the track found at start and stays silent. With zero, the first record already
    // counts as coming from a TIDAL started later.
    TrackAnnouncer announcer(notifications, quiet, 0ms);
    announcer.setEnabled(true);
    announcer.nowChanged(track("First"));
    ASSERT_TRUE(waitForAnnouncement(notifications, QStringLiteral("First")));
    EXPECT_EQ(notifications.shown.size(), 1u);
}

// The notification holds the cover the store shows when the track is announced; the first
// cover that comes later (the large one, seconds later) updates it, once.
TEST(TrackAnnouncerTest, ACoverThatComesLaterUpdatesTheNotificationOnce)
{
    const QImage red = cover(qRgb(200, 0, 0));
    const QImage blue = cover(qRgb(0, 0, 200));
    const struct {
        const char* name;
        bool coverBeforeAnnouncement;
        // One image for each notification of "Second": the first as announced, the next as
        // updated. A null QImage means that it was announced without a cover.
        std::vector<QImage> covers;  // shown, in order
    } cases[] = {
        {"none at first", false, {QImage(), red}},
        {"the player's own at first", true, {red, blue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingNotifications notifications;
        TrackAnnouncer announcer(notifications, quiet);
        announcer.setEnabled(true);
        // Uses up the silent track found at start, so that "Second" is the first one announced.
        announcer.nowChanged(track("Found"));
        announcer.nowChanged(track("Second"));
        announcer.artworkChanged(std::nullopt);  // as the store does for a new track
        if (c.coverBeforeAnnouncement)
            announcer.artworkChanged(red);
        // The covers below must come after this wait: one sent earlier would be part of the first
        // notification instead of an update to it.
        ASSERT_TRUE(waitForAnnouncement(notifications, QStringLiteral("Second")));
        // The two covers always differ in colour. With none at first, red updates the notification
        // and blue must change nothing; with red at first, blue updates it and the return to red
        // must change nothing.
        announcer.artworkChanged(c.coverBeforeAnnouncement ? blue : red);
        announcer.artworkChanged(c.coverBeforeAnnouncement ? red : blue);  // no second update
        announcer.nowChanged(track("Last"));
        // Takes the previous cover away, as for any new track, so the notification for "Last" must
        // hold none.
        announcer.artworkChanged(std::nullopt);
        ASSERT_TRUE(waitForAnnouncement(notifications, QStringLiteral("Last")));

        // The repeated "Second" is the one update; a second update would add a third. This is an
        // assertion that stops the test because the checks below index into the list.
        ASSERT_EQ(summaries(notifications.shown), (std::vector<QString>{"Second", "Second", "Last"}));
        for (std::size_t i = 0; i < c.covers.size(); ++i)
            EXPECT_EQ(notifications.shown[i].cover, c.covers[i]) << "notification " << i;
        // The ampersand must arrive as it is, not as an entity.
        EXPECT_EQ(notifications.shown[0].body, u"Ada Fenwick — Tide & Time") << "plain text: the platform escapes";
        EXPECT_TRUE(notifications.shown[2].cover.isNull());
    }
}

}  // namespace

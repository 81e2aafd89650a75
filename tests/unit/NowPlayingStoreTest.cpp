// The store's intake and state, with no adapter: payloads go in through the callback the
// store gives its adapter client, called from another thread as the adapter's does.

#include "ArtworkFixture.h"
#include "JsonFixture.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "QtPrinters.h"
#include "Wait.h"

#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace Qt::StringLiterals;

// With an adapter directory that does not exist, no adapter client comes up (StartsIdle checks
// that adapter() is null), and the catalogue address reaches no server, so a cover in these tests
// can come only from a payload or a preview.
const NowPlayingStore::Options withoutAdapter{.adapterDirectory = u"/nonexistent/vellum-adapter"_s,
    .catalogueUrl = LoopbackHttpServer::unreachableUrl};

// Calls the store's payload callback on a thread of its own, as the adapter's reading
// thread does, and returns once the callback has returned.
void deliver(NowPlayingStore& store, const std::string& json)
{
    // The thread's lambda holds this local by reference. The join below keeps it alive until the
    // handler has returned, so the join has to stay ahead of the end of this function.
    const ParsedPayload parsed(json);
    // The init-capture calls payloadHandler() on the calling thread, before the new thread exists;
    // only the handler it returns runs over there.
    std::thread reader([handler = store.payloadHandler(), &parsed] { handler(parsed.payload()); });
    reader.join();
}

// Runs the main-thread tasks queued so far (the records, which hand their covers to the
// decoder), then the decoder's deliveries, once it has decoded them.
void runQueuedTasks(NowPlayingStore& store)
{
    // This has to come first: until the records have run, the decoder has been handed nothing and
    // could report itself idle before any work began. Naming the store as receiver delivers only
    // the events posted to it.
    QCoreApplication::sendPostedEvents(&store);
    EXPECT_TRUE(waitUntil([&] { return store.artworkDecoder().isIdle(); }));
}

// The "artworkData" a step carries.
enum class Art { none, twoByTwo, threeByThree, notBase64, unpadded, notAnImage, notAString };

// Gives the member with its leading comma, ready to be appended after other members, or an empty
// string when the step carries no artwork.
std::string artworkMember(Art art)
{
    switch (art) {
    case Art::none: return {};
    case Art::twoByTwo: return R"(,"artworkData":")" + pngBase64(2, 2) + '"';
    case Art::threeByThree: return R"(,"artworkData":")" + pngBase64(3, 3) + '"';
    case Art::notBase64: return R"(,"artworkData":"not base64!")";
    // Base64 text comes in groups of four characters, so removing what pads the last group breaks
    // the length rule. Text ending in "==" goes from 4k characters to 4k - 2.
    case Art::unpadded: {
        std::string text = pngBase64(2, 2);
        while (text.back() == '=')
            text.pop_back();
        // Still a multiple of four means there was no padding to strip, so one real character goes
        // instead, leaving 4k - 1.
        if (text.size() % 4 == 0)
            text.pop_back();  // an image whose base64 needs no padding would still be valid
        return R"(,"artworkData":")" + text + '"';
    }
    case Art::notAnImage: return R"(,"artworkData":"aGVsbG8gd29ybGQ=")";  // "hello world"
    // A JSON number in place of a string: the member is present but has the wrong type.
    case Art::notAString: return R"(,"artworkData":12)";
    }
    // Reached only by a value outside the enumerators; each of those returns from the switch.
    return {};
}

struct Step {
    const char* fields;  // the payload's members without braces
    Art art = Art::none;
};

// The artwork member brings its own comma, so a step's fields must hold at least one member for
// the result to be valid JSON.
std::string payload(const Step& step)
{
    return '{' + std::string(step.fields) + artworkMember(step.art) + '}';
}

// One run of the store: the payloads delivered in order, then the state expected once all of them
// have been applied.
struct IntakeCase {
    const char* name;
    std::vector<Step> steps;
    std::optional<QString> title;  // of `now` at the end
    int artworkWidth;              // 0: no artwork
    std::optional<QString> activeBundleID;
    // Counts nowChanged signals rather than distinct values, so a record equal to the one before
    // it adds one too.
    int nowAssignments;
};

// GoogleTest finds this overload through the argument's type and prints the case's name in place
// of a dump of its bytes.
void PrintTo(const IntakeCase& c, std::ostream* os)
{
    *os << c.name;
}

constexpr const char* tidalA = R"("bundleIdentifier":"com.tidal.desktop","title":"A","artist":"Band")";
// Same app, title and artist as tidalA, so it counts as the same track, with only the position
// added.
constexpr const char* tidalAMoved =
    R"("bundleIdentifier":"com.tidal.desktop","title":"A","artist":"Band","elapsedTime":30)";
constexpr const char* tidalAShuffled =
    R"("bundleIdentifier":"com.tidal.desktop","title":"A","artist":"Band","shuffle":true,"repeat":"one")";
constexpr const char* tidalB = R"("bundleIdentifier":"com.tidal.desktop","title":"B","artist":"Band")";
constexpr const char* tidalUntitled = R"("bundleIdentifier":"com.tidal.desktop","artist":"Band")";
constexpr const char* browser = R"("bundleIdentifier":"org.mozilla.firefox","title":"Video","playing":true)";
constexpr const char* anonymous = R"("title":"Someone")";
// Differs from the TIDAL identifier in letter case alone, to show that identifiers are compared
// exactly.
constexpr const char* tidalMiscased = R"("bundleIdentifier":"com.TIDAL.desktop","title":"X")";

class StoreIntakeTest : public testing::TestWithParam<IntakeCase> {};

TEST_P(StoreIntakeTest, AppliesRecordsInOrderOnTheMainThread)
{
    NowPlayingStore store(withoutAdapter);
    QSignalSpy nowChanges(&store, &NowPlayingStore::nowChanged);
    // Each deliver() joins its thread before the next one starts, so the records are queued in the
    // order of the steps although every one comes from a different thread.
    for (const Step& step : GetParam().steps)
        deliver(store, payload(step));
    EXPECT_EQ(nowChanges.count(), 0) << "records are applied by queued main-thread tasks";
    runQueuedTasks(store);

    EXPECT_EQ(store.now().title, GetParam().title);
    // Width stands in for the image's identity: the fixtures are 2 and 3 pixels wide, so the
    // number tells which cover was kept, and 0 tells that there is none.
    EXPECT_EQ(store.artwork() ? store.artwork()->width() : 0, GetParam().artworkWidth);
    EXPECT_EQ(store.activeBundleID(), GetParam().activeBundleID);
    EXPECT_EQ(nowChanges.count(), GetParam().nowAssignments);
}

const QString tidal = u"com.tidal.desktop"_s;

// A record from another app moves activeBundleID and nothing else: after tidalA and then browser,
// the title is still A, the cover is still 2 wide and now was assigned once. For a TIDAL record
// the track decides about the cover: the same track keeps the image it has, or takes one if it has
// none, while a new track drops the old image even when it brings no other.
INSTANTIATE_TEST_SUITE_P(Records, StoreIntakeTest,
    testing::Values(IntakeCase{"newTrackTakesItsEmbeddedArtwork", {{tidalA, Art::twoByTwo}}, u"A"_s, 2, tidal, 1},
        IntakeCase{"otherAppChangesOnlyTheActiveApp", {{tidalA, Art::twoByTwo}, {browser, Art::threeByThree}}, u"A"_s,
            2, u"org.mozilla.firefox"_s, 1},
        IntakeCase{"recordWithoutAppChangesOnlyTheActiveApp", {{tidalA, Art::twoByTwo}, {anonymous}}, u"A"_s, 2,
            std::nullopt, 1},
        IntakeCase{"appIdentifierInOtherCaseIsAnotherApp", {{tidalA}, {tidalMiscased}}, u"A"_s, 0,
            u"com.TIDAL.desktop"_s, 1},
        IntakeCase{"newTrackWithoutArtworkClearsTheOld", {{tidalA, Art::twoByTwo}, {tidalB}}, u"B"_s, 0, tidal, 2},
        IntakeCase{"newTrackReplacesTheArtwork", {{tidalA, Art::twoByTwo}, {tidalB, Art::threeByThree}}, u"B"_s, 3,
            tidal, 2},
        IntakeCase{"sameTrackKeepsItsImage", {{tidalA, Art::twoByTwo}, {tidalAMoved, Art::threeByThree}}, u"A"_s, 2,
            tidal, 2},
        IntakeCase{"settingsChangedOnTheSameTrackKeepItsImage", {{tidalA, Art::twoByTwo}, {tidalAShuffled}}, u"A"_s, 2,
            tidal, 2},
        IntakeCase{"sameTrackFillsAMissingImage", {{tidalA}, {tidalAMoved, Art::threeByThree}}, u"A"_s, 3, tidal, 2},
        IntakeCase{"invalidBase64LeavesNone", {{tidalA, Art::notBase64}}, u"A"_s, 0, tidal, 1},
        IntakeCase{"unpaddedBase64LeavesNone", {{tidalA, Art::unpadded}}, u"A"_s, 0, tidal, 1},
        IntakeCase{"bytesThatAreNoImageLeaveNone", {{tidalA, Art::notAnImage}}, u"A"_s, 0, tidal, 1},
        IntakeCase{"artworkThatIsNoStringLeavesNone", {{tidalA, Art::notAString}}, u"A"_s, 0, tidal, 1},
        IntakeCase{"failedArtworkThenValidOfTheSameTrack", {{tidalA, Art::notBase64}, {tidalA, Art::twoByTwo}}, u"A"_s,
            2, tidal, 2},
        IntakeCase{"recordWithoutTitleClearsArtwork", {{tidalA, Art::twoByTwo}, {tidalUntitled, Art::threeByThree}},
            std::nullopt, 0, tidal, 2},
        IntakeCase{"equalRecordIsStillAssigned", {{tidalA}, {tidalA}, {tidalA}}, u"A"_s, 0, tidal, 3}),
    [](const testing::TestParamInfo<IntakeCase>& param) { return std::string(param.param.name); });

TEST(NowPlayingStoreTest, StartsIdle)
{
    // Taken before construction, so that the store's first tick can be bracketed between two
    // readings of the same clock.
    const double before = NowPlaying::currentTime();
    const NowPlayingStore store(withoutAdapter);
    EXPECT_EQ(store.now(), NowPlaying::idle);
    EXPECT_FALSE(store.artwork());
    EXPECT_FALSE(store.menuBarTitle());
    EXPECT_FALSE(store.activeBundleID());
    EXPECT_EQ(store.adapter(), nullptr);
    EXPECT_GE(store.tick(), before);
    EXPECT_LE(store.tick(), NowPlaying::currentTime());
}

TEST(NowPlayingStoreTest, SignalsCarryTheStoredValue)
{
    NowPlayingStore store(withoutAdapter);
    int changes = 0;
    QObject::connect(&store, &NowPlayingStore::changed, &store, [&] { ++changes; });
    // The slot reads the store back while the signal is being emitted, so now() and the menu bar
    // title must both be up to date before nowChanged goes out.
    QObject::connect(&store, &NowPlayingStore::nowChanged, &store, [&](const NowPlaying& now) {
        EXPECT_EQ(store.now(), now);
        EXPECT_EQ(store.menuBarTitle(), u"A \u2014 Band"_s);
    });
    QObject::connect(&store, &NowPlayingStore::artworkChanged, &store,
        [&](const std::optional<QImage>& artwork) { EXPECT_EQ(store.artwork(), artwork); });
    deliver(store, payload({tidalA, Art::twoByTwo}));
    runQueuedTasks(store);
    EXPECT_EQ(changes, 3);  // now, the cleared artwork of a new track, the embedded artwork
}

TEST(NowPlayingStoreTest, TicksEverySecond)
{
    NowPlayingStore store(withoutAdapter);
    // The constructor has already set a tick, so the spy below sees only those the timer makes.
    const double constructed = store.tick();
    QSignalSpy ticks(&store, &NowPlayingStore::tickChanged);
    // The 5000 ms is only an upper limit: wait() returns at the first signal, normally after about
    // a second.
    ASSERT_TRUE(ticks.wait(5000));
    // The margin below one full second leaves room for a timer that fires slightly early.
    EXPECT_GE(store.tick() - constructed, 0.9);
    EXPECT_EQ(ticks.takeFirst().at(0).toDouble(), store.tick());
}

TEST(NowPlayingStoreTest, TheStoppedTickStartsAgainWithATickAtOnce)
{
    NowPlayingStore store(withoutAdapter);
    // Looks the timer up among the store's children on each call, so it reports the state at that
    // moment.
    const auto timerRuns = [&] { return store.findChild<QTimer*>()->isActive(); };
    store.setTicking(false);
    EXPECT_FALSE(timerRuns()) << "a stopped tick wakes nothing";

    QSignalSpy ticks(&store, &NowPlayingStore::tickChanged);
    const double before = NowPlaying::currentTime();
    store.setTicking(true);
    // No event loop has run since setTicking(true), so the signal must have been emitted inside
    // that call and not by the timer.
    ASSERT_EQ(ticks.count(), 1) << "the time is brought up to date at once";
    EXPECT_GE(store.tick(), before);
    EXPECT_TRUE(timerRuns());
    store.setTicking(true);
    EXPECT_EQ(ticks.count(), 1) << "starting a running tick changes nothing";
}

TEST(NowPlayingStoreTest, PreviewFreezesTheStore)
{
    NowPlayingStore store(withoutAdapter);
    deliver(store, payload({tidalA, Art::twoByTwo}));  // queued before the preview

    const NowPlaying injected{.bundleIdentifier = tidal, .title = u"Preview"_s};
    // The 5-pixel image cannot be mistaken for the 2-pixel cover of the payload that is already
    // waiting.
    store.previewInject(injected, QImage(5, 5, QImage::Format_RGB32));
    // Gives the payload queued earlier its chance to run; the injected state has to outlast it.
    runQueuedTasks(store);

    EXPECT_EQ(store.now().title, u"Preview"_s);
    ASSERT_TRUE(store.artwork());
    EXPECT_EQ(store.artwork()->width(), 5);
    EXPECT_FALSE(store.activeBundleID()) << "payloads are ignored, not only their records";
    EXPECT_TRUE(store.findChildren<QTimer*>().isEmpty()) << "the tick is cancelled";
}

TEST(NowPlayingStoreTest, QueuedRecordOfADestroyedStoreIsDropped)
{
    // Held by pointer so that the store can be destroyed in the middle of the test, while its
    // record is still queued.
    auto store = std::make_unique<NowPlayingStore>(withoutAdapter);
    deliver(*store, payload({tidalA, Art::twoByTwo}));
    ASSERT_EQ(store->now(), NowPlaying::idle) << "the record waits in the store's queue";
    store.reset();

    // A call queued after the record: once it has run, the queue has been worked through.
    // Had the record's call survived its store it would run first and touch freed memory,
    // which the AddressSanitizer run reports.
    QObject bystander;
    bool queueWorkedThrough = false;
    QMetaObject::invokeMethod(
        &bystander, [&] { queueWorkedThrough = true; }, Qt::QueuedConnection);
    // Without a receiver this delivers the posted events of every object on this thread, so a call
    // left over from the store would be run here as well.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(queueWorkedThrough);
}

}  // namespace

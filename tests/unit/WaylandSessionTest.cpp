// Vellum in a Wayland session: which Qt platform it asks for, and what it reads from and
// writes to sway's IPC (against a socket of the test's own that speaks as sway does).

#include "StandardErrorCapture.h"
#include "SwayIpc.h"
#include "SwayIpcBytes.h"
#include "SwayIpcFraming.h"
#include "Wait.h"
#include "WaylandSession.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the choice of Qt platform from a table of environments, then the functions of SwayIpc
// that read sway's JSON, then a whole SwayIpc talking to a local socket. FakeSway cuts what it
// receives into messages, answers subscriptions and commands by itself and leaves the workspace
// replies to the test, which so decides how long a request stays open. It works through Qt
// signals, so the tests wait with waitUntil for a message to arrive before they go on. What
// SwayIpc does is judged mostly by counting its messages of each type.
TEST(WaylandSessionTest, XWaylandIsChosenInAWaylandSessionThatHasItUnlessTheUserChoseAPlatform)
{
    // The four strings of an environment are, in order, the Wayland display, the session type, the
    // X display and the platform the user chose; an empty one stands for a variable that says
    // nothing.
    const struct {
        const char* what;
        WaylandSession::Environment environment;
        // Empty where Vellum asks for no platform, be it that Qt's own choice will do or that the
        // user has already chosen.
        QByteArray platform;
    } cases[] = {
        {"X11 session", {"", "x11", ":0", ""}, ""},
        {"Wayland session with XWayland", {"wayland-0", "wayland", ":1", ""}, "xcb"},
        {"only WAYLAND_DISPLAY says so", {"wayland-1", "", ":0", ""}, "xcb"},
        {"only XDG_SESSION_TYPE says so", {"", "wayland", ":0", ""}, "xcb"},
        {"no XWayland: Qt's own choice", {"wayland-0", "wayland", "", ""}, ""},
        {"the user's platform is kept", {"wayland-0", "wayland", ":1", "wayland"}, ""},
        {"the user's xcb is kept as it is", {"wayland-0", "wayland", ":1", "xcb"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaylandSession::qtPlatformFor(c.environment), c.platform) << c.what;
}

TEST(WaylandSessionTest, SwaysRepliesAreReadForTheVisibleWorkspacesAndNewWindows)
{
    // Only workspaces 1 and 3 count: 2 is not visible, the rect of 4 is a string, and 17 is no
    // object at all. A bad element is passed over without losing the good ones around it.
    const QByteArray workspaces = R"([
        {"name": "1", "visible": true, "rect": {"x": 0, "y": 23, "width": 1280, "height": 777}},
        {"name": "2", "visible": false, "rect": {"x": 0, "y": 23, "width": 1280, "height": 777}},
        {"name": "3", "visible": true, "rect": {"x": 1280, "y": 0, "width": 1920, "height": 1050}},
        {"name": "4", "visible": true, "rect": "none"},
        17
    ])";
    EXPECT_EQ(SwayIpc::visibleAreas(workspaces), (QList<QRect>{{0, 23, 1280, 777}, {1280, 0, 1920, 1050}}));
    // Nothing at all, JSON cut short, an object where a list belongs, and bytes that are not
    // UTF-8: each gives an empty list.
    for (const QByteArray& nonsense :
        {QByteArray(), QByteArray("{"), QByteArray(R"({"rect": {}})"), QByteArray("\xff\xfe")})
        EXPECT_TRUE(SwayIpc::visibleAreas(nonsense).isEmpty()) << nonsense.toStdString();

    // The id comes back for the changes "new" and "floating"; 0 stands for no window to move, as
    // for "focus" or a container without an X11 id.
    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "new", "container": {"window": 4194310}})"), 4194310u);
    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "floating", "container": {"window": 4194310}})"), 4194310u);
    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "focus", "container": {"window": 4194310}})"), 0u);
    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "new", "container": {"window": null, "app_id": "foot"}})"), 0u)
        << "a Wayland window has no X11 id";
    // Valid JSON, but a list where an event is an object.
    EXPECT_EQ(SwayIpc::arrivingWindowIn("[]"), 0u);

    EXPECT_EQ(SwayIpc::moveCommand(4194310, {900, 29}), "[id=4194310] move absolute position 900 29");
}

constexpr quint32 runCommand = 0;
constexpr quint32 getWorkspaces = 1;
constexpr quint32 subscribe = 2;
// An event has the top bit set, so it cannot be taken for a reply, which carries the number of its
// request.
constexpr quint32 workspaceEvent = 0x80000000u;
constexpr quint32 windowEvent = 0x80000003u;

// A socket that answers as sway does, one client at a time: subscriptions and commands at
// once, as it reads them, and workspaces when the test says.
class FakeSway {
public:
    // Listens from the start, so path() can be handed to a SwayIpc as soon as this exists. A later
    // connection takes the place of the earlier one in m_client.
    FakeSway()
    {
        m_server.listen(m_directory.filePath(QStringLiteral("sway-ipc.sock")));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            m_client = m_server.nextPendingConnection();
            QObject::connect(m_client, &QLocalSocket::readyRead, [this] { readAndAnswer(); });
        });
    }

    QString path() const { return m_server.fullServerName(); }

    // The messages received so far, as (type, payload).
    QList<QPair<quint32, QByteArray>> messages() const
    {
        // Walks all bytes from the start. A header takes 14 bytes: 6 that are not looked at here,
        // the length at 6 and the type at 10, then the payload. A first message with a payload of
        // 2 bytes ends at 16, where the next begins.
        QList<QPair<quint32, QByteArray>> found;
        for (qsizetype at = 0; at + 14 <= m_received.size();) {
            quint32 length = 0;
            quint32 type = 0;
            // Copied out, because the offset of a field in the byte array need not be aligned for
            // a quint32.
            std::memcpy(&length, m_received.constData() + at + 6, 4);
            std::memcpy(&type, m_received.constData() + at + 10, 4);
            found.push_back({type, m_received.mid(at + 14, length)});
            at += 14 + qsizetype(length);
        }
        return found;
    }
    qsizetype count(quint32 type) const
    {
        // Kept in a variable: both iterators must come from the same list, and messages() builds a
        // new one at each call.
        const auto all = messages();
        return std::count_if(all.cbegin(), all.cend(), [type](const auto& message) { return message.first == type; });
    }

    bool hasClient() const { return m_client != nullptr; }
    // False while nobody has connected yet, so waiting for this cannot end before there was a
    // client to lose.
    bool clientGone() const { return m_client && m_client->state() == QLocalSocket::UnconnectedState; }
    void send(quint32 type, const QByteArray& payload)
    {
        m_client->write(swayIpcHeader(quint32(payload.size()), type) + payload);
    }
    // Sends the bytes as they are, for messages cut in two, many in one go, or framed wrongly on
    // purpose.
    void sendRaw(const QByteArray& bytes) { m_client->write(bytes); }

    // What Vellum writes stays in the socket, unread, until reading resumes.
    void stopReading()
    {
        m_reading = false;
        // The flag alone would not do: Qt would go on taking bytes from the socket into its own
        // buffer. With room for one byte, the rest stays with the system and the writer comes to
        // feel it.
        m_client->setReadBufferSize(1);
    }
    void resumeReading()
    {
        // Set before the call below, which returns at once while the flag is off.
        m_reading = true;
        m_client->setReadBufferSize(0);
        // Called directly, because bytes that are already waiting need not bring another
        // readyRead.
        readAndAnswer();
    }

private:
    void readAndAnswer()
    {
        if (!m_reading)
            return;
        m_received += m_client->readAll();
        const auto all = messages();
        // Goes on from the first message not yet dealt with, so each is answered once. A request
        // for the workspaces is stepped over without a reply; the test sends that.
        for (; m_answered < all.size(); ++m_answered) {
            if (all[m_answered].first == subscribe)
                send(subscribe, R"({"success": true})");
            else if (all[m_answered].first == runCommand)
                send(runCommand, R"([{"success": true}])");
        }
    }

    // Declared before the server and so destroyed after it: the folder outlives the socket inside.
    QTemporaryDir m_directory;
    QLocalServer m_server;
    // Owned by the server, whose child the socket is; it is not deleted here.
    QLocalSocket* m_client = nullptr;
    QByteArray m_received;
    // An index into messages(). It stays right because m_received only grows.
    qsizetype m_answered = 0;
    bool m_reading = true;
};

// The width alone varies, so a test can tell from the work area which reply was read last.
QByteArray workspacesReply(int width)
{
    return QStringLiteral(R"([{"visible": true, "rect": {"x": 0, "y": 23, "width": %1, "height": 777}}])")
        .arg(width)
        .toUtf8();
}

TEST(WaylandSessionTest, SwayIpcFollowsTheWorkAreaAndMovesAWindowOnceSwayHasIt)
{
    FakeSway sway;
    SwayIpc ipc(sway.path());
    ASSERT_TRUE(waitUntil([&] { return sway.count(subscribe) == 1 && sway.count(getWorkspaces) == 1; }));
    EXPECT_NE(sway.messages().first().second.indexOf("\"window\""), -1) << "it follows new windows";
    EXPECT_FALSE(ipc.workAreaWithin({0, 0, 1280, 800})) << "nothing known before sway answers";

    // The reply comes in two pieces, as a socket may deliver it.
    const QByteArray reply = R"([{"visible": true, "rect": {"x": 0, "y": 23, "width": 1280, "height": 777}}])";
    const QByteArray framed = swayIpcHeader(quint32(reply.size()), getWorkspaces) + reply;
    // Nine bytes end inside the length, which takes bytes 6 to 9, so not even the header is whole
    // in the first piece.
    sway.sendRaw(framed.left(9));
    sway.sendRaw(framed.mid(9));
    ASSERT_TRUE(waitUntil([&] { return ipc.workAreaWithin({0, 0, 1280, 800}).has_value(); }));
    EXPECT_EQ(*ipc.workAreaWithin({0, 0, 1280, 800}), QRect(0, 23, 1280, 777));
    // The known area covers x from 0 to 1279, so it says nothing about a screen that begins at
    // 1280.
    EXPECT_FALSE(ipc.workAreaWithin({1280, 0, 1920, 1080})) << "another screen";

    sway.send(workspaceEvent, R"({"change": "focus"})");
    EXPECT_TRUE(waitUntil([&] { return sway.count(getWorkspaces) == 2; })) << "a change asks again";

    // The first command goes out at once, before sway has told of the window; the events below
    // have to bring it again.
    ipc.moveWindow(4194310, {900, 29});
    ASSERT_TRUE(waitUntil([&] { return sway.count(runCommand) == 1; }));
    // Another window's arrival, sent first so that it is read before the one that should bring a
    // move.
    sway.send(windowEvent, R"({"change": "new", "container": {"window": 77}})");
    sway.send(windowEvent, R"({"change": "new", "container": {"window": 4194310}})");
    ASSERT_TRUE(waitUntil([&] { return sway.count(runCommand) == 2; })) << "moved again once sway has the window";
    EXPECT_EQ(sway.messages().last().second, "[id=4194310] move absolute position 900 29");
    // A change of title must not move the window; were it taken for an arrival, the count would go
    // past 3.
    sway.send(windowEvent, R"({"change": "title", "container": {"window": 4194310}})");
    sway.send(windowEvent, R"({"change": "floating", "container": {"window": 4194310}})");
    EXPECT_TRUE(waitUntil([&] { return sway.count(runCommand) == 3; })) << "and once it floats";
    EXPECT_EQ(sway.count(getWorkspaces), 2) << "a window event is not a change of the bars";
}

TEST(WaylandSessionTest, SwayIpcKeepsOneRequestOfEachKindInFlightThroughAFloodOfEvents)
{
    FakeSway sway;
    SwayIpc ipc(sway.path());
    ASSERT_TRUE(waitUntil([&] { return sway.count(subscribe) == 1 && sway.count(getWorkspaces) == 1; }));

    // Vellum's requests go unread while events pour in: each would ask again.
    sway.stopReading();
    // Asked while nothing is read, so this command stays unanswered and the moves that the events
    // call for have to wait behind it.
    ipc.moveWindow(4194310, {900, 29});
    QByteArray flood;
    const QByteArray newWindow = R"({"change": "new", "container": {"window": 4194310}})";
    // Each round holds one workspace event and one window event, 20,000 in all, sent in a single
    // piece.
    for (int i = 0; i < 10000; ++i)
        flood +=
            swayIpcHeader(2, workspaceEvent) + "{}" + swayIpcHeader(quint32(newWindow.size()), windowEvent) + newWindow;
    sway.sendRaw(flood);
    // Answers the request from the start, which allows just one more to go out for all the changes
    // in the flood.
    sway.send(getWorkspaces, workspacesReply(1280));
    // The reply comes after every event: once it is read, so are they.
    ASSERT_TRUE(waitUntil([&] { return ipc.workAreaWithin({0, 0, 1280, 800}).has_value(); }));

    sway.resumeReading();  // answers the move, which lets the one move asked meanwhile go
    ASSERT_TRUE(waitUntil([&] { return sway.count(getWorkspaces) == 2 && sway.count(runCommand) == 2; }));
    // Once this last change is asked about, everything written before it has been read.
    sway.send(getWorkspaces, workspacesReply(1200));
    sway.send(workspaceEvent, "{}");
    ASSERT_TRUE(waitUntil([&] { return sway.count(getWorkspaces) == 3; }));
    EXPECT_EQ(sway.count(getWorkspaces), 3) << "20,000 events: one request, and one more after its reply";
    EXPECT_EQ(sway.count(runCommand), 2);
    // The width is now 1200, not 1280: the later reply has taken the place of the earlier one.
    EXPECT_EQ(*ipc.workAreaWithin({0, 0, 1280, 800}), QRect(0, 23, 1200, 777));
}

TEST(WaylandSessionTest, SwayIpcLetsGoOfASocketThatStopsReadingWithOneLine)
{
    FakeSway sway;
    SwayIpc ipc(sway.path());
    ASSERT_TRUE(waitUntil([&] { return sway.count(getWorkspaces) == 1; }));
    StandardErrorCapture standardError;
    // Each change and reply asks once more, and nothing of it is read: past what the
    // socket's buffers take, Vellum stops writing.
    sway.stopReading();
    // A change followed at once by an empty reply. The reply ends the request in flight, so the
    // next change may ask again; without it, one request would stay open and the socket would
    // never fill.
    const QByteArray reply = swayIpcHeader(2, workspaceEvent) + "{}" + swayIpcHeader(2, getWorkspaces) + "[]";
    QByteArray answers;
    // Enough for up to 100,000 requests of at least 14 bytes each, some 1.4 million bytes that
    // nobody reads.
    for (int i = 0; i < 100000; ++i)
        answers += reply;
    sway.sendRaw(answers);
    EXPECT_TRUE(waitUntil([&] { return sway.clientGone(); }));
    const QString said = standardError.text();
    // The whole text is compared, so a second line, such as one for each request not sent, would
    // fail.
    EXPECT_EQ(said,
        QStringLiteral("Vellum: sway's IPC socket stopped reading what Vellum asks; "
                       "no longer following sway's bars.\n"));
}

TEST(WaylandSessionTest, SwayIpcLetsGoOfASocketThatDoesNotSpeakAsSwayWithOneLine)
{
    // The first has 19 bytes, more than a header, so it can be judged by how it begins. The other
    // two are headers with no payload behind them: the length must be refused as soon as it is
    // read, not after waiting for bytes that never come.
    const struct {
        const char* what;
        QByteArray bytes;
        const char* said;
    } cases[] = {
        {"HTTP", QByteArray("HTTP/1.1 200 OK\r\n\r\n"), "does not speak sway's IPC"},
        {"a length no reply of sway's has", swayIpcHeader(0xFFFFFFF0u, getWorkspaces), "larger than any of sway's"},
        {"one byte more than sway's largest", swayIpcHeader(SwayIpcFraming::largestPayload + 1, getWorkspaces),
            "larger than any of sway's"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeSway sway;
        SwayIpc ipc(sway.path());
        ASSERT_TRUE(waitUntil([&] { return sway.count(getWorkspaces) == 1; }));
        // A good reply first, so that there is a work area to forget once the bad bytes arrive.
        sway.send(getWorkspaces, workspacesReply(1280));
        ASSERT_TRUE(waitUntil([&] { return ipc.workAreaWithin({0, 0, 1280, 800}).has_value(); }));
        StandardErrorCapture standardError;
        sway.sendRaw(c.bytes);
        EXPECT_TRUE(waitUntil([&] { return sway.clientGone(); }));
        EXPECT_FALSE(ipc.workAreaWithin({0, 0, 1280, 800})) << "what it said before is not trusted either";
        const QString said = standardError.text();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Vellum: sway's IPC socket "))) << said.toStdString();
        // Tells the two reasons apart, which the shared opening checked above does not.
        EXPECT_TRUE(said.contains(QLatin1String(c.said))) << said.toStdString();
        EXPECT_EQ(said.count(u'\n'), 1) << said.toStdString();
    }
}

}  // namespace

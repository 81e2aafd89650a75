// Vellum in a Wayland session: which Qt platform it asks for, and what it reads from and
// writes to sway's IPC (against a socket of the test's own that speaks as sway does).

#include "SwayIpc.h"
#include "WaylandSession.h"
#include "Wait.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(WaylandSessionTest, XWaylandIsChosenInAWaylandSessionThatHasItUnlessTheUserChoseAPlatform)
{
    const struct {
        const char* what;
        WaylandSession::Environment environment;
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

QByteArray header(quint32 length, quint32 type)
{
    QByteArray bytes("i3-ipc");
    bytes.append(reinterpret_cast<const char*>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char*>(&type), sizeof type);
    return bytes;
}

TEST(WaylandSessionTest, SwaysRepliesAreReadForTheVisibleWorkspacesAndNewWindows)
{
    EXPECT_EQ(SwayIpc::message(1), header(0, 1));
    EXPECT_EQ(SwayIpc::message(0, "exit"), header(4, 0) + "exit");

    const QByteArray workspaces = R"([
        {"name": "1", "visible": true, "rect": {"x": 0, "y": 23, "width": 1280, "height": 777}},
        {"name": "2", "visible": false, "rect": {"x": 0, "y": 23, "width": 1280, "height": 777}},
        {"name": "3", "visible": true, "rect": {"x": 1280, "y": 0, "width": 1920, "height": 1050}},
        {"name": "4", "visible": true, "rect": "none"},
        17
    ])";
    EXPECT_EQ(SwayIpc::visibleAreas(workspaces), (QList<QRect>{{0, 23, 1280, 777}, {1280, 0, 1920, 1050}}));
    for (const QByteArray& nonsense : {QByteArray(), QByteArray("{"), QByteArray(R"({"rect": {}})"), QByteArray("\xff\xfe")})
        EXPECT_TRUE(SwayIpc::visibleAreas(nonsense).isEmpty()) << nonsense.toStdString();

    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "new", "container": {"window": 4194310}})"), 4194310u);
    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "floating", "container": {"window": 4194310}})"), 4194310u);
    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "focus", "container": {"window": 4194310}})"), 0u);
    EXPECT_EQ(SwayIpc::arrivingWindowIn(R"({"change": "new", "container": {"window": null, "app_id": "foot"}})"), 0u)
        << "a Wayland window has no X11 id";
    EXPECT_EQ(SwayIpc::arrivingWindowIn("[]"), 0u);

    EXPECT_EQ(SwayIpc::moveCommand(4194310, {900, 29}), "[id=4194310] move absolute position 900 29");
}

// A socket that answers as sway does, one client at a time.
class FakeSway {
public:
    FakeSway()
    {
        m_server.listen(m_directory.filePath(QStringLiteral("sway-ipc.sock")));
        QObject::connect(&m_server, &QLocalServer::newConnection, [this] {
            m_client = m_server.nextPendingConnection();
            QObject::connect(m_client, &QLocalSocket::readyRead, [this] { m_received += m_client->readAll(); });
        });
    }

    QString path() const { return m_server.fullServerName(); }

    // The messages received so far, as (type, payload).
    QList<QPair<quint32, QByteArray>> messages() const
    {
        QList<QPair<quint32, QByteArray>> found;
        for (qsizetype at = 0; at + 14 <= m_received.size();) {
            quint32 length = 0;
            quint32 type = 0;
            std::memcpy(&length, m_received.constData() + at + 6, 4);
            std::memcpy(&type, m_received.constData() + at + 10, 4);
            found.push_back({type, m_received.mid(at + 14, length)});
            at += 14 + qsizetype(length);
        }
        return found;
    }
    qsizetype count(quint32 type) const
    {
        const auto all = messages();
        return std::count_if(all.cbegin(), all.cend(), [type](const auto& message) { return message.first == type; });
    }

    bool hasClient() const { return m_client != nullptr; }
    bool clientGone() const { return m_client && m_client->state() == QLocalSocket::UnconnectedState; }
    void send(quint32 type, const QByteArray& payload) { m_client->write(header(quint32(payload.size()), type) + payload); }
    void sendRaw(const QByteArray& bytes) { m_client->write(bytes); }

private:
    QTemporaryDir m_directory;
    QLocalServer m_server;
    QLocalSocket* m_client = nullptr;
    QByteArray m_received;
};

constexpr quint32 runCommand = 0;
constexpr quint32 getWorkspaces = 1;
constexpr quint32 subscribe = 2;
constexpr quint32 workspaceEvent = 0x80000000u;
constexpr quint32 windowEvent = 0x80000003u;

TEST(WaylandSessionTest, SwayIpcFollowsTheWorkAreaAndMovesAWindowOnceSwayHasIt)
{
    FakeSway sway;
    SwayIpc ipc(sway.path());
    ASSERT_TRUE(waitUntil([&] { return sway.count(subscribe) == 1 && sway.count(getWorkspaces) == 1; }));
    EXPECT_NE(sway.messages().first().second.indexOf("\"window\""), -1) << "it follows new windows";
    EXPECT_FALSE(ipc.workAreaWithin({0, 0, 1280, 800})) << "nothing known before sway answers";

    // The reply comes in two pieces, as a socket may deliver it.
    const QByteArray reply = R"([{"visible": true, "rect": {"x": 0, "y": 23, "width": 1280, "height": 777}}])";
    const QByteArray framed = header(quint32(reply.size()), getWorkspaces) + reply;
    sway.sendRaw(framed.left(9));
    sway.sendRaw(framed.mid(9));
    ASSERT_TRUE(waitUntil([&] { return ipc.workAreaWithin({0, 0, 1280, 800}).has_value(); }));
    EXPECT_EQ(*ipc.workAreaWithin({0, 0, 1280, 800}), QRect(0, 23, 1280, 777));
    EXPECT_FALSE(ipc.workAreaWithin({1280, 0, 1920, 1080})) << "another screen";

    sway.send(workspaceEvent, R"({"change": "focus"})");
    EXPECT_TRUE(waitUntil([&] { return sway.count(getWorkspaces) == 2; })) << "a change asks again";

    ipc.moveWindow(4194310, {900, 29});
    ASSERT_TRUE(waitUntil([&] { return sway.count(runCommand) == 1; }));
    sway.send(windowEvent, R"({"change": "new", "container": {"window": 77}})");
    sway.send(windowEvent, R"({"change": "new", "container": {"window": 4194310}})");
    ASSERT_TRUE(waitUntil([&] { return sway.count(runCommand) == 2; })) << "moved again once sway has the window";
    EXPECT_EQ(sway.messages().last().second, "[id=4194310] move absolute position 900 29");
    sway.send(windowEvent, R"({"change": "title", "container": {"window": 4194310}})");
    sway.send(windowEvent, R"({"change": "floating", "container": {"window": 4194310}})");
    EXPECT_TRUE(waitUntil([&] { return sway.count(runCommand) == 3; })) << "and once it floats";
    EXPECT_EQ(sway.count(getWorkspaces), 2) << "a window event is not a change of the bars";
}

TEST(WaylandSessionTest, SwayIpcLetsGoOfASocketThatDoesNotSpeakAsSway)
{
    const QByteArray nonsense[] = {
        QByteArray("HTTP/1.1 200 OK\r\n\r\n"),
        header(0xFFFFFFF0u, getWorkspaces),  // a length no reply of sway's has
    };
    for (const QByteArray& bytes : nonsense) {
        FakeSway sway;
        SwayIpc ipc(sway.path());
        ASSERT_TRUE(waitUntil([&] { return sway.hasClient(); }));
        sway.sendRaw(bytes);
        EXPECT_TRUE(waitUntil([&] { return sway.clientGone(); })) << bytes.toStdString();
        EXPECT_FALSE(ipc.workAreaWithin({0, 0, 1280, 800}));
    }
}

}  // namespace

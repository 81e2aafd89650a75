// The top-level windows of an X display by class and process, on a virtual display of the
// test's own: windows appearing, changing class and going, with and without a window
// manager's client list, and what each change costs in windows read.

#include "QtPrinters.h"
#include "VirtualDisplay.h"
#include "Wait.h"
#include "X11Applications.h"

#include <QByteArray>
#include <QList>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Windows of the test's own, with the properties an application sets on its windows. The
// test may also play the window manager and publish the client list.
class TestWindows {
public:
    TestWindows()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        m_pidAtom = atom("_NET_WM_PID");
        m_clientListAtom = atom("_NET_CLIENT_LIST");
    }
    ~TestWindows() { xcb_disconnect(m_connection); }
    TestWindows(const TestWindows&) = delete;
    TestWindows& operator=(const TestWindows&) = delete;

    quint32 create(const QByteArray& windowClass, quint32 processIdentifier)
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, 0, 0, 10, 10, 0,
            XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        setClass(window, windowClass);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, m_pidAtom, XCB_ATOM_CARDINAL, 32, 1,
            &processIdentifier);
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        return window;
    }

    // The instance and the class name alike.
    void setClass(quint32 window, const QByteArray& windowClass)
    {
        const QByteArray value = windowClass + '\0' + windowClass + '\0';
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
            quint32(value.size()), value.constData());
        xcb_flush(m_connection);
    }

    void setMapped(quint32 window, bool mapped)
    {
        if (mapped)
            xcb_map_window(m_connection, window);
        else
            xcb_unmap_window(m_connection, window);
        xcb_flush(m_connection);
    }

    void destroy(quint32 window)
    {
        xcb_destroy_window(m_connection, window);
        xcb_flush(m_connection);
    }

    void setClientList(const QList<quint32>& windows)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_root, m_clientListAtom, XCB_ATOM_WINDOW, 32,
            quint32(windows.size()), windows.constData());
        xcb_flush(m_connection);
    }

    // Once every request so far has reached the server.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(m_connection,
            xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    xcb_atom_t m_clientListAtom = XCB_ATOM_NONE;
};

// A change to the display and what it shows once followed.
struct Step {
    const char* what;
    std::function<void()> change;
    QString windowClass;
    QList<int> processes;
};

class X11ApplicationsTest : public testing::Test {
protected:
    static constexpr int crowdSize = 50;

    void SetUp() override
    {
        ASSERT_TRUE(m_display.isRunning()) << "Xvfb is missing";
        for (int i = 0; i < crowdSize; ++i)
            m_crowd.push_back(m_windows.create("crowd", quint32(1000 + i)));
        m_windows.sync();
    }

    // Each step shows once followed, having read at most the windows it concerns (a new
    // window may announce its properties once more as it sets them).
    void follow(X11Applications& applications, const std::vector<Step>& steps)
    {
        ASSERT_EQ(applications.processesOf(QStringLiteral("crowd")).size(), crowdSize);
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const std::uint64_t readBefore = applications.windowsRead();
            step.change();
            EXPECT_TRUE(waitUntil([&] { return applications.processesOf(step.windowClass) == step.processes; }))
                << testing::PrintToString(applications.processesOf(step.windowClass));
            EXPECT_LE(applications.windowsRead() - readBefore, 2u);
            EXPECT_EQ(applications.processesOf(QStringLiteral("crowd")).size(), crowdSize);
        }
    }

    VirtualDisplay m_display;
    TestWindows m_windows;
    QList<quint32> m_crowd;
};

TEST_F(X11ApplicationsTest, WithoutAWindowManagerTheRootsChildrenAreFollowedOneByOne)
{
    X11Applications applications;
    quint32 player = 0;
    follow(applications, {
        {"a window appears", [&] { player = m_windows.create("player", 4242); }, QStringLiteral("player"), {4242}},
        {"and a second of another process", [&] { m_windows.create("player", 4343); }, QStringLiteral("player"),
            {4242, 4343}},
        {"its class changes", [&] { m_windows.setClass(player, "other"); }, QStringLiteral("other"), {4242}},
        {"others' windows are hidden and shown, then one appears",
            [&] {
                for (const quint32 window : m_crowd)
                    m_windows.setMapped(window, false);
                for (const quint32 window : m_crowd)
                    m_windows.setMapped(window, true);
                m_windows.create("marker", 7);
            },
            QStringLiteral("marker"), {7}},
        {"it disappears", [&] { m_windows.destroy(player); }, QStringLiteral("other"), {}},
    });
}

TEST_F(X11ApplicationsTest, AWindowManagersClientListIsFollowedByItsChanges)
{
    QList<quint32> listed = m_crowd;
    m_windows.setClientList(listed);
    m_windows.sync();
    X11Applications applications;
    const quint32 player = m_windows.create("player", 4242);  // not listed yet: no application's
    follow(applications, {
        {"a window is listed", [&] { m_windows.setClientList(listed << player); }, QStringLiteral("player"), {4242}},
        {"its class changes", [&] { m_windows.setClass(player, "other"); }, QStringLiteral("other"), {4242}},
        {"it leaves the list", [&] { m_windows.setClientList(listed.mid(0, crowdSize)); }, QStringLiteral("other"), {}},
    });
}

}  // namespace

#include "Platform.h"

namespace {

class AbsentWorkspace final : public Workspace {
public:
    QList<RunningApplication> runningApplications(const QString&) const override { return {}; }
    std::optional<QString> applicationLocation(const QString&) const override { return std::nullopt; }
    void openApplication(const QString&) override {}
    bool bringForward(const QString&) override { return false; }
    void openUrl(const QUrl&) override {}
};

struct Services {
    std::shared_ptr<Workspace> workspace = std::make_shared<AbsentWorkspace>();
    Platform::TidalRemotes tidalRemotes;
    std::shared_ptr<StartAtLogin> startAtLogin;
};

// Never destroyed: the application resets the services before it goes, and a process that
// ends through exit() (Qt's X11 plugin does when the display goes) leaves them to the system
// rather than tear down their D-Bus and X11 objects after Qt's own statics, on whichever
// thread called exit().
Services& services()
{
    static Services* const instance = new Services;
    return *instance;
}

}  // namespace

namespace Platform {

void install(std::shared_ptr<Workspace> workspace, TidalRemotes remotes)
{
    Services& current = services();
    current.workspace = workspace ? std::move(workspace) : Services{}.workspace;
    std::erase(remotes, nullptr);
    current.tidalRemotes = std::move(remotes);
}

void installStartAtLogin(std::shared_ptr<StartAtLogin> startAtLogin)
{
    services().startAtLogin = std::move(startAtLogin);
}

void reset()
{
    services() = Services{};
}

const std::shared_ptr<Workspace>& workspace()
{
    return services().workspace;
}

const TidalRemotes& tidalRemotes()
{
    return services().tidalRemotes;
}

const std::shared_ptr<StartAtLogin>& startAtLogin()
{
    return services().startAtLogin;
}

}  // namespace Platform

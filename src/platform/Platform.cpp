#include "Platform.h"

namespace {

class AbsentAccessibility final : public Accessibility {
public:
    bool isProcessTrusted() const override { return false; }
    bool promptForTrust() override { return false; }
    ElementRef applicationElement(int) override { return nullptr; }
};

class AbsentWorkspace final : public Workspace {
public:
    QList<RunningApplication> runningApplications(const QString&) const override { return {}; }
    std::optional<QString> applicationLocation(const QString&) const override { return std::nullopt; }
    void openApplication(const QString&) override {}
    void openPath(const QString&) override {}
};

struct Services {
    std::shared_ptr<Accessibility> accessibility = std::make_shared<AbsentAccessibility>();
    std::shared_ptr<Workspace> workspace = std::make_shared<AbsentWorkspace>();
};

Services& services()
{
    static Services instance;
    return instance;
}

}  // namespace

namespace Platform {

void install(std::shared_ptr<Accessibility> accessibility, std::shared_ptr<Workspace> workspace)
{
    Services& current = services();
    current.accessibility = accessibility ? std::move(accessibility) : Services{}.accessibility;
    current.workspace = workspace ? std::move(workspace) : Services{}.workspace;
}

void reset()
{
    services() = Services{};
}

const std::shared_ptr<Accessibility>& accessibility()
{
    return services().accessibility;
}

const std::shared_ptr<Workspace>& workspace()
{
    return services().workspace;
}

}  // namespace Platform

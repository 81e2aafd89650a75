#include "DesktopEntries.h"

#include "DesktopEntriesModule.h"
#include "LinuxLogging.h"
#include "VellumModules.h"

#include <QUrl>

namespace {

// GIO comes in with the module, loaded at the first call.
const DesktopEntriesModule* loadModule()
{
    const VellumModules::Loaded module =
        VellumModules::load(VellumModules::path(QStringLiteral(VELLUM_DESKTOP_ENTRIES_MODULE)),
            desktopEntriesModuleEntry, DesktopEntriesModule::currentVersion);
    if (!module.entry) {
        qCWarning(vellumLinux, "cannot look up desktop entries or open applications and links: %s",
            qUtf8Printable(module.failure));
        return nullptr;
    }
    return reinterpret_cast<decltype(&vellumDesktopEntriesModule)>(module.entry)();
}

// Loaded at the first call and kept; null, said once, when it is missing or refused.
const DesktopEntriesModule* module()
{
    static const DesktopEntriesModule* const loaded = loadModule();
    return loaded;
}

}  // namespace

namespace DesktopEntries {

std::optional<QString> location(const QString& id)
{
    const DesktopEntriesModule* entries = module();
    return entries != nullptr ? entries->location(id) : std::nullopt;
}

std::optional<QString> startupWindowClass(const QString& id)
{
    const DesktopEntriesModule* entries = module();
    return entries != nullptr ? entries->startupWindowClass(id) : std::nullopt;
}

bool launch(const QString& location)
{
    const DesktopEntriesModule* entries = module();
    return entries != nullptr && entries->launch(location);
}

bool openWithDefaultHandler(const QUrl& url)
{
    const DesktopEntriesModule* entries = module();
    return entries != nullptr && entries->openWithDefaultHandler(url);
}

}  // namespace DesktopEntries

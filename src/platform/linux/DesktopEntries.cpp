#include "DesktopEntries.h"

#include "DesktopEntriesModule.h"
#include "LinuxLogging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QUrl>

namespace {

void warnUnavailable(const QString& reason)
{
    qCWarning(vellumLinux, "cannot look up desktop entries or open applications and links: %s", qUtf8Printable(reason));
}

// The module lies where the build tree and an installed tree both put it, relative to the
// program's directory; GIO comes in with it.
const DesktopEntriesModule* loadModule()
{
    if (QCoreApplication::instance() == nullptr) {
        warnUnavailable(QStringLiteral("no application yet to find the module beside"));
        return nullptr;
    }
    const QString path = QDir::cleanPath(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(VELLUM_DESKTOP_ENTRIES_MODULE)));
    // Checked first: QLibrary would try other names for it, and say so in its error.
    if (!QFileInfo::exists(path)) {
        warnUnavailable(QStringLiteral("%1 is missing").arg(path));
        return nullptr;
    }
    QLibrary library(path);
    if (!library.load()) {
        warnUnavailable(library.errorString());
        return nullptr;
    }
    const auto entry =
        reinterpret_cast<decltype(&vellumDesktopEntriesModule)>(library.resolve(desktopEntriesModuleEntry));
    const DesktopEntriesModule* module = entry != nullptr ? entry() : nullptr;
    if (module == nullptr || module->version != DesktopEntriesModule::currentVersion) {
        warnUnavailable(QStringLiteral("%1 is from another build of Vellum").arg(path));
        library.unload();
        return nullptr;
    }
    return module;  // QLibrary leaves it loaded when it goes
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

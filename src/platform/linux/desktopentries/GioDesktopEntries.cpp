// GIO first: its headers name struct members "signals", which Qt defines as a keyword.
#include <gio/gdesktopappinfo.h>

#include "DesktopEntriesModule.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>

#include <memory>

namespace {

// unique_ptr does not call its deleter on null, so a failed lookup needs no check here.
struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, ObjectUnref>;

// An id names a file in the applications directories, never a path of its own.
bool isPlainId(const QString& id)
{
    return !id.isEmpty() && !id.contains(u'/') && !id.contains(QChar(0)) && id != u"." && id != u"..";
}

// Where Flatpak exports the entries of installed applications. Its session set-up adds
// them to XDG_DATA_DIRS; a session started otherwise may lack them.
QStringList flatpakExports()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
            + QStringLiteral("/flatpak/exports/share/applications"),
        QStringLiteral("/var/lib/flatpak/exports/share/applications")};
}

// Asks GIO first and the Flatpak directories after it, so an entry GIO finds wins over an export
// of the same id. The caller owns the entry; null means that none could be loaded.
AppInfo entryOf(const QString& id)
{
    if (!isPlainId(id))
        return nullptr;
    // The suffix is added whatever the id ends in: `a.desktop` is looked up as
    // `a.desktop.desktop`.
    const QString fileName = id + QStringLiteral(".desktop");
    if (AppInfo entry{g_desktop_app_info_new(fileName.toUtf8().constData())})
        return entry;
    for (const QString& directory : flatpakExports()) {
        const QString path = directory + u'/' + fileName;
        if (QFileInfo::exists(path)) {
            if (AppInfo entry{g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData())})
                return entry;
        }
    }
    return nullptr;
}

std::optional<QString> location(const QString& id)
{
    const AppInfo entry = entryOf(id);
    if (!entry)
        return std::nullopt;
    const char* fileName = g_desktop_app_info_get_filename(entry.get());
    if (fileName == nullptr)
        return std::nullopt;
    // The file name belongs to the entry, so it is copied before the entry is released. launch()
    // turns the text back into bytes with the same local encoding.
    return QString::fromLocal8Bit(fileName);
}

std::optional<QString> startupWindowClass(const QString& id)
{
    const AppInfo entry = entryOf(id);
    if (!entry)
        return std::nullopt;
    const char* windowClass = g_desktop_app_info_get_startup_wm_class(entry.get());
    // An empty class is told as none, so a returned value is never empty.
    if (windowClass == nullptr || *windowClass == '\0')
        return std::nullopt;
    return QString::fromUtf8(windowClass);
}

bool launch(const QString& location)
{
    // The text becomes a C string below, which would end at an embedded null character and name
    // another file.
    if (location.isEmpty() || location.contains(QChar(0)))
        return false;
    const AppInfo entry(g_desktop_app_info_new_from_filename(location.toLocal8Bit().constData()));
    if (!entry)
        return false;
    GError* error = nullptr;
    // No files and no launch context are passed. True means that GIO started the entry, not that a
    // window has appeared.
    const gboolean launched = g_app_info_launch(G_APP_INFO(entry.get()), nullptr, nullptr, &error);
    if (error != nullptr)
        g_error_free(error);
    return launched != FALSE;
}

bool openWithDefaultHandler(const QUrl& url)
{
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http"))
        return false;
    GError* error = nullptr;
    const QByteArray uri = url.toEncoded();
    const gboolean opened = g_app_info_launch_default_for_uri(uri.constData(), nullptr, &error);
    // GIO sets an error only on failure, and the caller has to free it.
    if (error != nullptr)
        g_error_free(error);
    return opened != FALSE;
}

const DesktopEntriesModule gioDesktopEntries{
    .location = location,
    .startupWindowClass = startupWindowClass,
    .launch = launch,
    .openWithDefaultHandler = openWithDefaultHandler,
};

}  // namespace

// The C linkage comes from the declaration in the header. The table is static, so callers must not
// free it or use it after the module is unloaded.
const DesktopEntriesModule* vellumDesktopEntriesModule()
{
    return &gioDesktopEntries;
}

// A plain int, so it can be compared before anything relies on the table's layout.
extern "C" Q_DECL_EXPORT int vellum_module_version()
{
    return DesktopEntriesModule::currentVersion;
}

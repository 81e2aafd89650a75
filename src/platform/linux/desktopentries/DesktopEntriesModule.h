#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class QUrl;

// What the desktop-entries module gives the program: DesktopEntries' functions, done with
// GIO, which only the module links, so that the program maps GIO and GObject only once it
// looks an entry up or opens something. The module and the program are built together,
// with the same compiler and Qt, so Qt's types cross as they are; the version it exports
// beside its entry (VellumModules) refuses a module left over from another build.
struct DesktopEntriesModule {
    // Raised with every change to this table.
    static constexpr int currentVersion = 2;

    std::optional<QString> (*location)(const QString& id);
    std::optional<QString> (*startupWindowClass)(const QString& id);
    bool (*launch)(const QString& location);
    bool (*openWithDefaultHandler)(const QUrl& url);
};

// The module's one exported function, and the name the program resolves it by.
extern "C" Q_DECL_EXPORT const DesktopEntriesModule* vellumDesktopEntriesModule();
inline constexpr char desktopEntriesModuleEntry[] = "vellumDesktopEntriesModule";

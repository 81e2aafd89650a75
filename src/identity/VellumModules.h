#pragma once

#include <QString>
#include <QtGlobal>

// Vellum's own modules, which the program loads when it first needs what they link (GIO, Qt's
// network library), so that it does not map those at rest. They lie in lib/vellum/modules/,
// found from the program's own place as the build tree and an installed tree both lay it
// out. Each exports `vellum_module_version`, the version of the interface it was built
// with, beside its own entry point: the program and its modules are built together, with the
// same compiler and Qt, and a module left from another build is refused.
namespace VellumModules {

inline constexpr char versionSymbol[] = "vellum_module_version";

// The module file `fileName` where the program's modules lie; empty before the application
// exists.
QString path(const QString& fileName);

struct Loaded {
    QFunctionPointer entry = nullptr;  // the module's entry point, once loaded
    QString failure;                   // else why not: "<path> is missing", "<path> does not load: …"
};

// Loads the module at `path`, built for interface `version`, and finds its `entrySymbol`.
// A module loaded stays loaded for the process's life: what it made may live as long.
Loaded load(const QString& path, const char* entrySymbol, int version);

}  // namespace VellumModules

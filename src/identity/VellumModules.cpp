#include "VellumModules.h"

#include "ProgramPlace.h"

#include <QFileInfo>
#include <QLibrary>

namespace VellumModules {

QString path(const QString& fileName)
{
    const QString directory = besideProgram(QStringLiteral(VELLUM_MODULE_SUBDIR));
    return directory.isEmpty() ? QString() : directory + QLatin1Char('/') + fileName;
}

Loaded load(const QString& path, const char* entrySymbol, int version)
{
    const auto failed = [&](const QString& why) { return Loaded{.failure = path + QLatin1Char(' ') + why}; };
    // Asked for by its exact name: QLibrary would also try other names, and speak of the last.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return failed(QStringLiteral("is missing"));
    QLibrary module(path);
    if (!module.load())
        return failed(QStringLiteral("does not load: ") + module.errorString());
    const auto builtFor = reinterpret_cast<int (*)()>(module.resolve(versionSymbol));
    const QFunctionPointer entry = module.resolve(entrySymbol);
    if (builtFor == nullptr || entry == nullptr) {
        module.unload();
        return failed(QStringLiteral("is no module of Vellum's"));
    }
    if (const int built = builtFor(); built != version) {
        module.unload();
        return failed(
            QStringLiteral("is from another build of Vellum (interface version %1, not %2)").arg(built).arg(version));
    }
    return {.entry = entry};  // QLibrary leaves the module loaded when it goes
}

}  // namespace VellumModules

#include "Resources.h"

#include <QCoreApplication>
#include <QDir>

namespace {

QString besideProgram(const char* prefixRelativePath)
{
    if (QCoreApplication::instance() == nullptr)
        return {};
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/../") + QString::fromUtf8(prefixRelativePath));
}

}  // namespace

QString resourceDirectory()
{
    return besideProgram(VELLUM_RESOURCE_SUBDIR);
}

QString adapterDirectory()
{
    return besideProgram(VELLUM_ADAPTER_SUBDIR);
}

QString coverLookupModule()
{
    const QString directory = besideProgram(VELLUM_MODULE_SUBDIR);
    return directory.isEmpty() ? QString() : directory + QStringLiteral("/" VELLUM_COVER_LOOKUP_MODULE);
}

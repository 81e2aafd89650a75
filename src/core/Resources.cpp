#include "Resources.h"

#include "VellumModules.h"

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
    return VellumModules::path(QStringLiteral(VELLUM_COVER_LOOKUP_MODULE));
}

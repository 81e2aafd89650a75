#include "Resources.h"

#include "ProgramPlace.h"
#include "VellumModules.h"

QString resourceDirectory()
{
    return besideProgram(QStringLiteral(VELLUM_RESOURCE_SUBDIR));
}

QString adapterDirectory()
{
    return besideProgram(QStringLiteral(VELLUM_ADAPTER_SUBDIR));
}

QString coverLookupModule()
{
    return VellumModules::path(QStringLiteral(VELLUM_COVER_LOOKUP_MODULE));
}

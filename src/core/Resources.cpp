#include "Resources.h"

#include <QCoreApplication>
#include <QDir>

QString resourceDirectory()
{
    if (QCoreApplication::instance() == nullptr)
        return {};
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/vellum"));
}

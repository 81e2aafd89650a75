/*
 * Builds paths from the program's directory by text alone, so the result need not exist.
 */
#include "ProgramPlace.h"

#include <QCoreApplication>
#include <QDir>

QString besideProgram(const QString& prefixRelativePath)
{
    if (QCoreApplication::instance() == nullptr)
        return {};
    // cleanPath folds the "..": /usr/bin with share/vellum gives /usr/share/vellum.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../") + prefixRelativePath);
}

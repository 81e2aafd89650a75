#include "Translations.h"

#include "Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QTranslator>

namespace Translations {

bool install(QCoreApplication& application)
{
    auto* translator = new QTranslator(&application);
    const QString directory = QDir(resourceDirectory()).filePath(QStringLiteral("translations"));
    if (!translator->load(QLocale(), QStringLiteral("vellum"), QStringLiteral("_"), directory)) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

}  // namespace Translations

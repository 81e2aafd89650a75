#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

Translations::Translations()
{
    // The user's languages one by one, rather than QTranslator taking the first translation
    // it finds among them: someone who reads English first and German second keeps English.
    for (const QString& name : QLocale().uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English)
            return;
        if (m_vellum.load(language, QStringLiteral("vellum"), QStringLiteral("_"), QStringLiteral(":/translations"))) {
            m_translatesVellum = QCoreApplication::installTranslator(&m_vellum);
            if (m_qt.load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
                QCoreApplication::installTranslator(&m_qt);
            return;
        }
    }
}

#pragma once

#include <QTranslator>

// Vellum's texts, and Qt's own (the command line's help, standard dialog texts), in the
// user's language for as long as this object lives; made after the application object.
// The language is the first of the user's languages (QLocale().uiLanguages()) that Vellum
// speaks: English, the language it is written in, or one it has a translation for
// (:/translations/vellum_<language>.qm, in the resources). Qt's translations come from the
// system's Qt translations folder when they are installed there.
class Translations {
public:
    Translations();

    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether Vellum's texts are shown translated (not for English, nor a language without one).
    bool translatesVellum() const { return m_translatesVellum; }

private:
    // Each removes itself from the application when it goes.
    QTranslator m_vellum;
    QTranslator m_qt;
    bool m_translatesVellum = false;
};

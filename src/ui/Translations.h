#pragma once

class QCoreApplication;

namespace Translations {

// Installs the translation of Vellum's own texts for the user's languages, from
// "translations/vellum_<language>.qm" in the resources, when one exists there.
// Answers whether one was installed.
bool install(QCoreApplication& application);

}  // namespace Translations

// Vellum in the user's language: the translations compiled into the resources, the panel's,
// the menu's, the consent dialog's and the Preferences window's texts in German, the player's own
// texts untouched.

#include "AccessibilityConsent.h"
#include "AppMenu.h"
#include "ControlButton.h"
#include "ControlsRow.h"
#include "IdleInfo.h"
#include "PlayerViewFixture.h"
#include "PreferencesWindow.h"
#include "QtPrinters.h"
#include "SettingsFile.h"
#include "TopBarButton.h"
#include "TrackInfo.h"
#include "Translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <gmock/gmock.h>

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

namespace {

// The user's language, and Vellum's translations for it, for as long as this lives; English
// again afterwards, so the other tests stay in English.
class InLanguage {
public:
    explicit InLanguage(const QLocale& language)
        : m_previous(makeDefault(language))
    {
    }
    ~InLanguage() { QLocale::setDefault(m_previous); }

    const Translations& translations() const { return m_translations; }

private:
    static QLocale makeDefault(const QLocale& language)
    {
        const QLocale previous;
        QLocale::setDefault(language);
        return previous;
    }

    QLocale m_previous;
    Translations m_translations;  // made once the language is set
};

struct InGerman : InLanguage {
    InGerman()
        : InLanguage(QLocale(QLocale::German, QLocale::Germany))
    {
    }
};

std::vector<QString> menuTexts(const AppMenu& menu)
{
    std::vector<QString> texts;
    for (const QAction* action : menu.menu()->actions()) {
        if (!action->isSeparator())
            texts.push_back(action->text());
    }
    return texts;
}

// The panel made after German was chosen: the base comes first, so it is made first.
class GermanPanel : protected InGerman, public PlayerViewFixture {
protected:
    std::vector<QString> buttonNames() const
    {
        std::vector<QString> names;
        for (const ControlButton* button : view.controls()->buttons())
            names.push_back(button->accessibleName());
        return names;
    }
};

TEST_F(GermanPanel, VellumsTextsAreInGerman)
{
    ASSERT_TRUE(translations().translatesVellum());
    view.show();
    EXPECT_EQ(view.idleInfo()->headingLines().join(u' '), u"Keine Wiedergabe");
    EXPECT_EQ(view.idleInfo()->hintLines().join(u' '), u"Einen Titel in TIDAL starten");
    EXPECT_THAT(menuTexts(view.appMenu()),
        IsSupersetOf({QStringLiteral("Player anzeigen"), QStringLiteral("TIDAL öffnen"),
            QStringLiteral("Steuerung im Hintergrund aktivieren…"), QStringLiteral("Vellum beenden")}));

    EXPECT_EQ(view.topBar()->accessibleName(), u"TIDAL öffnen");
    EXPECT_EQ(view.topBar()->toolTip(), u"TIDAL öffnen");
    EXPECT_THAT(buttonNames(),
        ElementsAre(u"Zufallswiedergabe", u"Vorheriger Titel", u"Abspielen", u"Nächster Titel", u"Wiederholen"));
    NowPlaying playing = track(QStringLiteral("Song"), QStringLiteral("Band"), true);
    playing.shuffle = true;
    playing.repeat = RepeatMode::one;
    show(playing);
    const auto& buttons = view.controls()->buttons();
    EXPECT_EQ(buttons[2]->accessibleName(), u"Pausieren");
    EXPECT_EQ(buttons[0]->accessibleDescription(), u"Ein");
    EXPECT_EQ(buttons[4]->accessibleDescription(), u"Ein Titel");
    playing.shuffle = false;
    playing.repeat = RepeatMode::all;
    show(playing);
    EXPECT_EQ(buttons[0]->accessibleDescription(), u"Aus");
    EXPECT_EQ(buttons[4]->accessibleDescription(), u"Alle");

    ConsentDialog consent;
    consent.ask([](bool) {});
    QMessageBox* box = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMessageBox*>(window); candidate && candidate->isVisible())
            box = candidate;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), u"Steuerung im Hintergrund aktivieren");
    EXPECT_TRUE(box->text().startsWith(u"Vellum kann TIDAL steuern")) << box->text().toStdString();
    EXPECT_TRUE(box->informativeText().startsWith(u"Dafür wird der Barrierefreiheitsdienst"))
        << box->informativeText().toStdString();
    std::vector<QString> answers;
    for (const QAbstractButton* button : box->buttons())
        answers.push_back(button->text());
    EXPECT_THAT(answers, ::testing::UnorderedElementsAre(u"Einschalten", u"Nicht jetzt"));
}

// What the player sends is shown as it comes, even when it reads like one of Vellum's texts;
// only the stand-in for a missing artist is Vellum's.
TEST_F(GermanPanel, ThePlayersTextsAreNeverTranslated)
{
    view.show();
    show(track(QStringLiteral("Play"), QStringLiteral("Next")));
    EXPECT_EQ(view.trackInfo()->titleLines(), QStringList{QStringLiteral("Play")});
    EXPECT_EQ(view.trackInfo()->artistLine(), u"Next");
    show(track(QStringLiteral("Unknown Artist"), std::nullopt));
    EXPECT_EQ(view.trackInfo()->titleLines(), QStringList{QStringLiteral("Unknown Artist")});
    EXPECT_EQ(view.trackInfo()->artistLine(), u"Unbekannter Künstler");
}

TEST(GermanPreferences, ThePreferencesWindowIsInGerman)
{
    const InGerman german;
    const QTemporaryDir config;
    SettingsFile settings(config.filePath(QStringLiteral("vellum.conf")));
    const PreferencesWindow window(settings, nullptr, nullptr, QStringLiteral("https://catalogue.example.org"));
    EXPECT_EQ(window.windowTitle(), u"Vellum-Einstellungen");
    EXPECT_EQ(window.statusTextChoice()->itemText(0), u"Titel — Künstler");
    EXPECT_EQ(window.notificationsCheck()->text(), u"Für jeden neuen TIDAL-Titel eine &Benachrichtigung zeigen");
    EXPECT_TRUE(window.coverLookupNote()->text().contains(u"catalogue.example.org"));
}

struct LanguageCase {
    QLocale language;
    bool translated;
    const char* quit;         // the menu's "Quit Vellum"
    const char* preferences;  // and its "Preferences…"
};

// Each translation loads from the resources and has every menu entry (ellipsis kept); English
// and a language Vellum has no translation for keep the English menu.
TEST_F(PlayerViewFixture, EachTranslationCoversTheWholeMenu)
{
    const std::vector<QString> english = menuTexts(AppMenu(store));
    const LanguageCase cases[] = {
        {QLocale(QLocale::German, QLocale::Austria), true, "Vellum beenden", "Einstellungen…"},
        {QLocale(QLocale::French, QLocale::Canada), true, "Quitter Vellum", "Préférences…"},
        {QLocale(QLocale::Spanish, QLocale::Mexico), true, "Salir de Vellum", "Preferencias…"},
        {QLocale(QLocale::English, QLocale::UnitedKingdom), false, "Quit Vellum", "Preferences…"},
        {QLocale(QLocale::Japanese, QLocale::Japan), false, "Quit Vellum", "Preferences…"},
    };
    for (const LanguageCase& c : cases) {
        SCOPED_TRACE(c.language.name().toStdString());
        const InLanguage language(c.language);
        EXPECT_EQ(language.translations().translatesVellum(), c.translated);
        const std::vector<QString> texts = menuTexts(AppMenu(store));
        ASSERT_EQ(texts.size(), english.size());
        EXPECT_THAT(texts, Contains(QString::fromUtf8(c.quit)));
        EXPECT_THAT(texts, Contains(QString::fromUtf8(c.preferences)));
        for (std::size_t i = 0; c.translated && i < texts.size(); ++i) {
            EXPECT_NE(texts[i], english[i]);
            EXPECT_EQ(texts[i].endsWith(u'…'), english[i].endsWith(u'…')) << texts[i].toStdString();
        }
    }
}

}  // namespace

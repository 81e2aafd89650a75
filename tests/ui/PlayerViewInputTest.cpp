#include "ControlButton.h"
#include "ControlsRow.h"
#include "IdleInfo.h"
#include "PlayerViewFixture.h"
#include "QtPrinters.h"
#include "TopBarButton.h"
#include "TrackInfo.h"
#include "Wait.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>

namespace {

constexpr int tidalProcess = 4242;

class PlayerViewInput : public PlayerViewFixture {
protected:
    void SetUp() override
    {
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    }

    // A press and release at a point of the view, delivered through its window as the
    // desktop delivers them, to whichever child is there.
    void clickAt(QPointF point) { QTest::mouseClick(view.windowHandle(), Qt::LeftButton, {}, point.toPoint()); }

    QPoint inView(const ControlButton* button, QPointF inFrame) const
    {
        return (button->frame().topLeft() + inFrame).toPoint() + view.controls()->mapTo(&view, QPoint(0, 0));
    }

    // TIDAL running, and a way to reach it that is ready.
    void tidalReachable()
    {
        remote->readinessNow = TidalRemote::Readiness::ready;
        workspace->running[TidalIdentity::bundleIdentifier] = {{tidalProcess}};
    }
};

TEST_F(PlayerViewInput, ButtonsPressAnywhereInTheirSquareAndReachTidalsMenu)
{
    tidalReachable();
    show(track(QStringLiteral("Song")));
    const std::vector<QString> items{"Shuffle", "Previous", "Play", "Next", "Repeat"};
    const auto& buttons = view.controls()->buttons();
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // The top-left corner of the frame lies outside every glyph.
        QSignalSpy clicked(buttons[i], &QAbstractButton::clicked);
        clickAt(inView(buttons[i], {1, 1}));
        EXPECT_EQ(clicked.count(), 1) << items[i].toStdString();
        const QString expected = QStringLiteral("remote:%1@%2").arg(items[i]).arg(tidalProcess);
        EXPECT_TRUE(waitUntil([&] {
            const auto presses = remote->presses();
            return std::count(presses.begin(), presses.end(), expected) == 1;
        })) << items[i].toStdString();
    }
}

TEST_F(PlayerViewInput, CircleTakesClicksOnTheCircleOnly)
{
    QSignalSpy clicked(view.topBar(), &QAbstractButton::clicked);
    clickAt({14 + 2, 14 + 2});  // inside the 28-point square, outside the circle
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(workspace->openedUrls.isEmpty());
    clickAt({14 + 14, 14 + 1});  // the circle's top edge
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(workspace->openedUrls, QList<QUrl>{QUrl(TidalIdentity::webPlayerAddress)});
}

TEST_F(PlayerViewInput, HoverScalesEveryButtonAndBrightensOnlyTheDimOnes)
{
    show(track(QStringLiteral("Song")));
    const auto& buttons = view.controls()->buttons();
    const QPoint away(186, 200);  // over no button
    for (const ControlButton* button : buttons) {
        const qreal resting = button->dim() ? 0.7 : 1.0;
        const qreal hovered = button->dim() ? 0.95 : 1.0;
        EXPECT_EQ(button->currentScale(), 1.0);
        EXPECT_EQ(button->glyphOpacity(), resting);

        QTest::mouseMove(view.windowHandle(), inView(button, {button->side() / 2, button->side() / 2}));
        EXPECT_TRUE(button->hovering()) << button->label().toStdString();
        EXPECT_TRUE(waitUntil([&] { return button->currentScale() == ControlButton::hoverScale; }));
        EXPECT_DOUBLE_EQ(button->glyphOpacity(), hovered);

        QTest::mouseMove(view.windowHandle(), away);
        EXPECT_FALSE(button->hovering());
        EXPECT_TRUE(waitUntil([&] { return button->currentScale() == 1.0; }));
        EXPECT_DOUBLE_EQ(button->glyphOpacity(), resting);
    }
}

TEST_F(PlayerViewInput, TheMenuOffersBackgroundControlOnlyWithoutItAndChecksShowPlayerWhileThePanelShows)
{
    QMenu& menu = *view.appMenu().menu();
    auto shownTexts = [&] {
        emit menu.aboutToShow();  // as before every showing
        QStringList list;
        for (const QAction* action : menu.actions()) {
            if (action->isVisible())
                list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return list;
    };
    remote->readinessNow = TidalRemote::Readiness::needsConsent;
    EXPECT_EQ(shownTexts(),
        (QStringList{"Show Player", "Open TIDAL", "Enable Background Controls\u2026", "-", "Preferences\u2026",
            "Quit Vellum"}));
    menu.actions()[2]->trigger();
    EXPECT_EQ(remote->consentRequests, 1);
    menu.actions()[1]->trigger();
    EXPECT_EQ(workspace->openedUrls.size(), 1);

    // Already reachable, or no way that consent would open: nothing to offer.
    for (const auto readiness : {TidalRemote::Readiness::ready, TidalRemote::Readiness::unavailable}) {
        remote->readinessNow = readiness;
        EXPECT_EQ(shownTexts(), (QStringList{"Show Player", "Open TIDAL", "-", "Preferences\u2026", "Quit Vellum"}));
    }

    // "Show Player" asks for the panel; its check is the panel's, not the click's.
    QAction* showPlayer = menu.actions()[0];
    QSignalSpy toggles(&view.appMenu(), &AppMenu::playerToggleRequested);
    showPlayer->trigger();
    EXPECT_EQ(toggles.count(), 1);
    EXPECT_FALSE(showPlayer->isChecked());
    view.appMenu().setPlayerShown(true);
    EXPECT_TRUE(showPlayer->isChecked());
    showPlayer->trigger();
    EXPECT_EQ(toggles.count(), 2);
    EXPECT_TRUE(showPlayer->isChecked());
}

TEST_F(PlayerViewInput, TheMenusStartAtLoginShowsTheDesktopsStateAlsoWhenAChangeFails)
{
    QMenu& menu = *view.appMenu().menu();
    auto startAtLoginEntry = [&]() -> QAction* {
        emit menu.aboutToShow();
        for (QAction* action : menu.actions()) {
            if (action->text() == QStringLiteral("Start at Login"))
                return action->isVisible() ? action : nullptr;
        }
        return nullptr;
    };
    EXPECT_EQ(startAtLoginEntry(), nullptr) << "not offered where the desktop has no way to start Vellum";

    const auto startAtLogin = std::make_shared<FakeStartAtLogin>();
    view.appMenu().setStartAtLogin(startAtLogin);
    QAction* entry = startAtLoginEntry();
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->isCheckable());
    EXPECT_FALSE(entry->isChecked());
    EXPECT_EQ(menu.actions().constLast()->text(), QStringLiteral("Quit Vellum")) << "Quit stays last";

    entry->trigger();
    EXPECT_EQ(startAtLogin->requests, std::vector<bool>{true});
    EXPECT_TRUE(entry->isChecked());
    startAtLogin->on = false;  // changed elsewhere: the next showing tells
    EXPECT_FALSE(startAtLoginEntry()->isChecked());

    startAtLogin->changes = false;
    entry->trigger();
    EXPECT_EQ(startAtLogin->requests, (std::vector<bool>{true, true}));
    EXPECT_FALSE(entry->isChecked()) << "a change that failed leaves the check as the desktop has it";
}

// Translates the idle texts only, as a translation file would.
class Pseudo : public QTranslator {
public:
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        if (QByteArrayView(context) == "IdleInfo")
            return QStringLiteral("[") + QString::fromUtf8(source) + QStringLiteral("]");
        return {};
    }
    bool isEmpty() const override { return false; }
};

TEST_F(PlayerViewInput, IdleTextsAreTranslatedAndTrackTextsNever)
{
    Pseudo translator;
    QCoreApplication::installTranslator(&translator);
    show(NowPlaying::idle);
    // Installing a translator announces a language change to every widget.
    EXPECT_TRUE(
        waitUntil([&] { return view.idleInfo()->headingLines() == QStringList{QStringLiteral("[Nothing playing]")}; }));
    EXPECT_EQ(view.idleInfo()->hintLines(), QStringList{QStringLiteral("[Start a track in TIDAL]")});
    show(track(QStringLiteral("Nothing playing"), QStringLiteral("Start a track in TIDAL")));
    EXPECT_EQ(view.trackInfo()->titleLines(), QStringList{QStringLiteral("Nothing playing")});
    EXPECT_EQ(view.trackInfo()->artistLine(), u"Start a track in TIDAL");
    QCoreApplication::removeTranslator(&translator);
    EXPECT_TRUE(
        waitUntil([&] { return view.idleInfo()->headingLines() == QStringList{QStringLiteral("Nothing playing")}; }));
}

}  // namespace

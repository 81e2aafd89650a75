// Shuffle and repeat show the player's settings: dim while off or unknown, full white with
// a dot while on, a "1" in the loop for one track; read from the pixels drawn.

#include "ControlButton.h"
#include "ControlsRow.h"
#include "IdleInfo.h"
#include "PlayerViewDescription.h"
#include "PlayerViewFixture.h"
#include "QtPrinters.h"
#include "Symbols.h"
#include "TrackInfo.h"

#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace {

constexpr std::size_t shuffleButton = 0;
constexpr std::size_t repeatButton = 4;

struct ControlStateCase {
    const char* name;
    std::optional<bool> shuffle;
    std::optional<RepeatMode> repeat;
    std::size_t button;
    bool lit;
    const char* symbol;
    const char* state;
    const char* stateText;  // the accessible description
};

void PrintTo(const ControlStateCase& c, std::ostream* os)
{
    *os << c.name;
}

const ControlStateCase controlStates[] = {
    {"shuffleAbsent", std::nullopt, std::nullopt, shuffleButton, false, "shuffle", "unknown", ""},
    {"shuffleOff", false, std::nullopt, shuffleButton, false, "shuffle", "off", "Off"},
    {"shuffleOn", true, std::nullopt, shuffleButton, true, "shuffle", "on", "On"},
    {"repeatAbsent", std::nullopt, std::nullopt, repeatButton, false, "repeat", "unknown", ""},
    {"repeatOff", std::nullopt, RepeatMode::off, repeatButton, false, "repeat", "off", "Off"},
    {"repeatAll", std::nullopt, RepeatMode::all, repeatButton, true, "repeat", "on", "All"},
    {"repeatOne", std::nullopt, RepeatMode::one, repeatButton, true, "repeat.1", "one", "One"},
};

class ControlStates : public PlayerViewFixture, public ::testing::WithParamInterface<std::tuple<ControlStateCase, qreal>> {
protected:
    // The brightest level (all three channels alike on this dark panel) within `area`, in
    // the view's coordinates, of an image drawn at `ratio`.
    static int peak(const QImage& image, const QRectF& area, qreal ratio)
    {
        const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & image.rect();
        int brightest = 0;
        for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
            for (int x = pixels.left(); x <= pixels.right(); ++x)
                brightest = std::max(brightest, qRed(image.pixel(x, y)));
        }
        return brightest;
    }

    // The glyph's own box (no dot), in the view's coordinates.
    QRectF glyphBox(const ControlsRow* row, const ControlButton* button) const
    {
        const QPointF centre = button->frame().center() + row->mapTo(&view, QPoint(0, 0));
        return Symbols::glyph(button->system(), button->size(), QFont::DemiBold).boundingRect().translated(centre);
    }

    static NowPlaying withSettings(NowPlaying record, const ControlStateCase& c)
    {
        record.shuffle = c.shuffle;
        record.repeat = c.repeat;
        return record;
    }
};

TEST_P(ControlStates, GlyphDotAndDescriptionFollowTheSetting)
{
    const auto& [c, ratio] = GetParam();
    for (const NowPlaying& base : {track(QStringLiteral("Song")), NowPlaying::idle}) {
        SCOPED_TRACE(base.hasTrack() ? "track block" : "idle block");
        // The same symbol with no setting known: the dim look every row starts with.
        show(base);
        const ControlsRow* row = view.controls();
        const ControlButton* button = row->buttons()[c.button];
        const QRectF box = glyphBox(row, button);
        const int restingPeak = peak(render(ratio), box, ratio);

        show(withSettings(base, c));
        EXPECT_EQ(button->system(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(button->lit(), c.lit);
        EXPECT_EQ(button->accessibleName(), c.button == shuffleButton ? u"Shuffle" : u"Repeat");
        EXPECT_EQ(button->accessibleDescription(), QString::fromUtf8(c.stateText));

        const QImage image = render(ratio);
        const qreal opacity = row->groupOpacity();
        // Lit: full white where dim drew at 0.7, so the brightest pixel rises by 1 / 0.7.
        const double rise = double(peak(image, glyphBox(row, button), ratio)) / restingPeak;
        EXPECT_NEAR(rise, c.lit ? 1 / 0.7 : 1.0, 0.08) << restingPeak;

        // The dot, centred under the glyph: a few pixels in full (faded by the row's opacity).
        const qreal radius = ControlButton::dotDiameter / 2;
        const QRectF dot(box.center().x() - radius, box.bottom() + ControlButton::dotGap, 2 * radius, 2 * radius);
        const int dotPeak = peak(image, dot, ratio);
        if (c.lit) {
            EXPECT_GE(dotPeak, std::lround(255 * opacity) - 3);
        } else {
            EXPECT_LT(dotPeak, 60);
        }
        // Within the row's 48 points, below the glyph and clear of it.
        EXPECT_LE(dot.bottom() - row->mapTo(&view, QPoint(0, 0)).y(), row->rowRect().bottom());

        // The "1" inks the loop's empty middle.
        const QRectF middle(box.center() - QPointF(1.5, 1.5), QSizeF(3, 3));
        const bool figure = c.symbol == std::string_view("repeat.1");
        if (figure) {
            EXPECT_GT(peak(image, middle, ratio), 100);
        } else if (c.button == repeatButton) {
            EXPECT_LT(peak(image, middle, ratio), 40);
        }

        const QJsonObject described = describePlayerView(view)["buttons"].toArray()[qsizetype(c.button) + 1].toObject();
        EXPECT_EQ(described["symbol"].toString(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(described["state"].toString(), QString::fromUtf8(c.state));
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ControlStates, ::testing::Combine(::testing::ValuesIn(controlStates), ::testing::Values(1.0, 2.0)),
                         [](const auto& test) {
                             return std::string(std::get<0>(test.param).name) + "AtRatio"
                                 + std::to_string(int(std::get<1>(test.param)));
                         });

// The buttons ask the player to change; the look waits for the player's record to say so.
TEST_F(PlayerViewFixture, PressingShuffleOrRepeatLeavesTheirLookToTheRecord)
{
    NowPlaying record = track(QStringLiteral("Song"));
    record.shuffle = false;
    record.repeat = RepeatMode::off;
    show(record);
    const auto& buttons = view.controls()->buttons();
    for (const std::size_t index : {shuffleButton, repeatButton}) {
        buttons[index]->click();
        EXPECT_FALSE(buttons[index]->lit());
        EXPECT_EQ(buttons[index]->state(), u"off");
    }
    record.shuffle = true;
    record.repeat = RepeatMode::all;
    show(record);
    EXPECT_TRUE(buttons[shuffleButton]->lit());
    EXPECT_TRUE(buttons[repeatButton]->lit());
    // Stateless buttons report none.
    EXPECT_TRUE(buttons[1]->state().isEmpty());
    EXPECT_FALSE(describePlayerView(view)["buttons"].toArray()[2].toObject().contains("state"));
}

}  // namespace

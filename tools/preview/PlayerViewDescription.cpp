/*
 * Turns a live player view into one JSON object by asking its child widgets for what they
 * currently hold. Buttons come first, then either the track or the idle block, then the context
 * menu. Apart from refreshing the menu, it only reads from the view.
 */
#include "PlayerViewDescription.h"

#include "AppMenu.h"

#include "ControlButton.h"
#include "ControlsRow.h"
#include "IdleInfo.h"
#include "PlayerView.h"
#include "ProgressBar.h"
#include "TopBarButton.h"
#include "TrackInfo.h"

#include <QJsonArray>
#include <QMenu>

namespace {

QJsonArray frameOf(const QRectF& frame)
{
    return QJsonArray{frame.x(), frame.y(), frame.width(), frame.height()};
}

QJsonObject button(const QString& symbol, const QString& accessibleName, const QRectF& frame)
{
    return QJsonObject{{"symbol", symbol}, {"accessibleName", accessibleName}, {"frame", frameOf(frame)}};
}

}  // namespace

QJsonObject describePlayerView(PlayerView& view)
{
    QJsonObject description;
    description["size"] = QJsonArray{view.width(), view.height()};

    // The top bar button is entry 0, and the controls follow in the row's own order.
    QJsonArray buttons;
    const TopBarButton* top = view.topBar();
    buttons.append(button(top->glyph().system(), top->accessibleName(), QRectF(top->geometry())));
    const ControlsRow* row = view.controls();
    // Control frames are relative to the row, so each is shifted by the row's origin: with the row
    // at (10, 300), a frame at (40, 5) is reported at (50, 305). mapTo() needs the view to be an
    // ancestor of the row.
    const QPointF rowOrigin = row->mapTo(&view, QPoint(0, 0));
    for (const ControlButton* control : row->buttons()) {
        QJsonObject entry =
            button(control->system(), control->accessibleName(), control->frame().translated(rowOrigin));
        // Buttons with an empty state get no "state" key at all.
        if (!control->state().isEmpty())
            entry["state"] = control->state();
        buttons.append(entry);
    }
    description["buttons"] = buttons;

    // The keys depend on the block: "title", "artist" and "progress" exist only for "track",
    // "heading" and "hint" only for "idle".
    if (view.showsTrack()) {
        description["block"] = "track";
        description["title"] = QJsonArray::fromStringList(view.trackInfo()->titleLines());
        description["artist"] = view.trackInfo()->artistLine();
        const ProgressBar* progress = view.progressBar();
        description["progress"] = QJsonObject{{"fraction", progress->fraction()}, {"elapsed", progress->elapsedText()},
            {"total", progress->totalText()}, {"seekable", progress->isSeekable()}};
    } else {
        description["block"] = "idle";
        description["heading"] = QJsonArray::fromStringList(view.idleInfo()->headingLines());
        description["hint"] = QJsonArray::fromStringList(view.idleInfo()->hintLines());
    }

    QJsonArray menu;
    // Must come before the loop, which reads the visibility and text of the actions as they stand.
    view.appMenu().refresh();
    for (const QAction* action : view.appMenu().menu()->actions()) {
        if (action->isVisible())
            menu.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    description["contextMenu"] = menu;
    return description;
}

#include "PanelPoints.h"

#include "AppMenu.h"
#include "ControlButton.h"
#include "ControlsRow.h"
#include "LoopbackHttpServer.h"
#include "NowPlayingStore.h"
#include "PlayerView.h"
#include "TidalIdentity.h"

namespace PanelPoints {

QPoint panelPoint(bool showsTrack, const std::function<QPoint(const PlayerView&)>& where)
{
    NowPlayingStore store(NowPlayingStore::Options{.adapterDirectory = QStringLiteral("/nonexistent"),
        .catalogueUrl = LoopbackHttpServer::unreachableUrl});
    NowPlaying record = NowPlaying::idle;
    if (showsTrack) {
        record.bundleIdentifier = TidalIdentity::bundleIdentifier;
        record.title = QStringLiteral("Title");
        record.artist = QStringLiteral("Artist");
        record.duration = 200;
        record.elapsed = 10;
        record.canSeek = true;
    }
    store.previewInject(record, std::nullopt);
    AppMenu menu(store);
    PlayerView view(store, menu);
    view.resize(panelSize);
    view.show();
    return where(view);
}

QPoint centreOf(const PlayerView& view, const QWidget* widget)
{
    return widget->mapTo(&view, widget->rect().center());
}

QPoint controlCentre(bool showsTrack, int index)
{
    return panelPoint(showsTrack,
        [index](const PlayerView& view) { return centreOf(view, view.controls()->buttons()[index]); });
}

QPoint nextButtonCentre(bool showsTrack)
{
    return controlCentre(showsTrack, 3);
}

}  // namespace PanelPoints

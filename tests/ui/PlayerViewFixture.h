#pragma once

#include "AppMenu.h"
#include "FakeDesktop.h"
#include "NowPlaying.h"
#include "NowPlayingStore.h"
#include "Painting.h"
#include "PlayerView.h"
#include "TidalControl.h"
#include "TidalIdentity.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

// A player view over a store frozen in a chosen state, with in-memory desktop services.
class PlayerViewFixture : public ::testing::Test {
protected:
    static NowPlayingStore::Options storeOptions()
    {
        // No adapter (no resources there) and no catalogue.
        return {.adapterDirectory = QStringLiteral("/nonexistent"),
            .catalogueUrl = QStringLiteral("http://127.0.0.1:1")};
    }

    static NowPlaying track(QString title, std::optional<QString> artist = QStringLiteral("Artist"),
        bool playing = false)
    {
        NowPlaying record;
        record.bundleIdentifier = TidalIdentity::bundleIdentifier;
        record.title = std::move(title);
        record.artist = std::move(artist);
        record.duration = 200;
        record.elapsed = 50;
        record.playing = playing;
        record.playbackRate = playing ? 1 : 0;
        record.timestamp = 1'700'000'000;
        return record;
    }

    void show(const NowPlaying& record, std::optional<QImage> artwork = std::nullopt)
    {
        store.previewInject(record, std::move(artwork));
    }

    // The view as drawn, at a pixel ratio, over transparency.
    QImage render(qreal ratio = 1)
    {
        QImage image = Painting::transparentImage(QSizeF(view.size()), ratio);
        QPainter painter(&image);
        view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        return image;
    }

    std::shared_ptr<FakeTidalRemote> remote = std::make_shared<FakeTidalRemote>();
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    TidalControl tidal{workspace, {remote}};
    NowPlayingStore store{tidal, storeOptions()};
    AppMenu appMenu{store};
    PlayerView view{store, appMenu};
};

/*
 * Writes the player's state to standard output as compact JSON, once at the call and again on each
 * propertiesChanged().
 */
#include "StateReport.h"

#include "DemoPlayer.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace {

// With an empty playlist currentTrack() is not called, and title and trackid are empty strings.
void print(const DemoPlayer& player)
{
    const bool hasTrack = !player.tracks().empty();
    const QJsonObject state{
        {QStringLiteral("title"), hasTrack ? player.currentTrack().title : QString()},
        {QStringLiteral("status"), player.playbackStatus()},
        {QStringLiteral("shuffle"), player.shuffle() ? QStringLiteral("On") : QStringLiteral("Off")},
        {QStringLiteral("trackid"), hasTrack ? player.currentTrack().trackId : QString()},
    };
    std::printf("%s\n", QJsonDocument(state).toJson(QJsonDocument::Compact).constData());
    // Output to a pipe is block-buffered, so without the flush a reader would wait for lines
    // already printed.
    std::fflush(stdout);
}

}  // namespace

void reportStateChanges(DemoPlayer& player)
{
    print(player);
    QObject::connect(&player, &DemoPlayer::propertiesChanged, &player, [&player] { print(player); });
}

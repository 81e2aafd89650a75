#pragma once

#include "NowPlaying.h"

#include <QByteArray>
#include <QString>

#include <optional>

// TIDAL's now-playing record with these texts, as the store takes it from the adapter.
NowPlaying tidalRecord(std::optional<QString> artist, std::optional<QString> album, std::optional<QString> title);

// The adapter's stream line (newline included) that carries `payload`, a JSON object's text.
QByteArray streamDataLine(const QByteArray& payload);

#pragma once

#include "DemoTrack.h"

#include <QString>

#include <vector>

// The demo player's made-up playlist: five tracks on four albums, each album with a cover
// drawn here and written as a PNG file into `coverDirectory` (made when missing); the tracks
// carry the covers' file:// addresses. Covers that cannot be written are left out.
std::vector<DemoTrack> makeDemoPlaylist(const QString& coverDirectory);

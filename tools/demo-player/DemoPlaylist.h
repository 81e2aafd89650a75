#pragma once

#include "DemoTrack.h"
#include "MprisProfile.h"

#include <QString>

#include <vector>

// The demo player's made-up playlist: five tracks on four albums, each album with a cover
// drawn here and written into `coverDirectory` (made when missing) the way the profile's
// player keeps covers: for the demo, PNG files named after the album, addressed file://; for
// tidal-hifi, <album id>.jpg, addressed <remoteArtBase>/<album id>.jpg (a server of the
// directory at that base answers them); for High Tide, <album id>_320.jpg, addressed
// file://. Covers that cannot be written are left out.
std::vector<DemoTrack> makeDemoPlaylist(
    const QString& coverDirectory, MprisProfile profile = MprisProfile::demo, const QString& remoteArtBase = {});

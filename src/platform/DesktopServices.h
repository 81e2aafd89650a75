#pragma once

#include "PlayerDirectory.h"
#include "StartAtLogin.h"
#include "TidalRemote.h"
#include "TrackNotifications.h"
#include "Workspace.h"

#include <memory>

// The desktop services the application is handed at start-up, and keeps as long as it
// runs. Each may be missing: no workspace is a desktop that answers "no" (no running
// applications, nothing opens); no ways to TIDAL reach it only through the adapter; no
// start at login is a desktop that offers none; no track notifications, one that shows
// none; no players, a bus with none on it. Main thread.
struct DesktopServices {
    std::shared_ptr<Workspace> workspace;
    TidalRemotes tidalRemotes;
    std::shared_ptr<StartAtLogin> startAtLogin;
    std::shared_ptr<TrackNotifications> trackNotifications;
    std::shared_ptr<PlayerDirectory> players;
};

#pragma once

#include "StartAtLogin.h"
#include "TidalRemote.h"
#include "Workspace.h"

#include <memory>
#include <vector>

// The desktop services in use for the life of the process. The application installs the
// real ones at start-up; until then (and in tests that install none) a workspace that
// answers "no" (no running applications, nothing opens), no way to reach TIDAL and no
// way to start with the session.
// Installed and read on the main thread; a reader that hands a service to another
// thread hands over the shared pointer with it. Services still installed when the process
// exits are never destroyed, so none may own a widget.
namespace Platform {

using TidalRemotes = std::vector<std::shared_ptr<TidalRemote>>;

// `remotes` in the order they are tried.
void install(std::shared_ptr<Workspace> workspace, TidalRemotes remotes);
// Where the desktop offers it: Vellum's start with the user's session.
void installStartAtLogin(std::shared_ptr<StartAtLogin> startAtLogin);
// Puts back the services that answer "no".
void reset();

const std::shared_ptr<Workspace>& workspace();
const TidalRemotes& tidalRemotes();
// Null where the desktop offers no start with the session.
const std::shared_ptr<StartAtLogin>& startAtLogin();

}  // namespace Platform

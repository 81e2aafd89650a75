#pragma once

#include "Accessibility.h"
#include "Workspace.h"

#include <memory>

// The desktop services in use for the life of the process. The application installs the
// real ones at start-up; until then (and in tests that install none) a service that
// answers "no": not trusted, no elements, no running applications, nothing opens.
// Installed and read on the main thread; a reader that hands a service to another
// thread hands over the shared pointer with it.
namespace Platform {

void install(std::shared_ptr<Accessibility> accessibility, std::shared_ptr<Workspace> workspace);
// Puts back the services that answer "no".
void reset();

const std::shared_ptr<Accessibility>& accessibility();
const std::shared_ptr<Workspace>& workspace();

}  // namespace Platform

#pragma once

#include "CoverNetwork.h"

#include <QString>

#include <memory>

// Loads the cover lookup module (Resources: coverLookupModule()) and makes its network half
// for lookups at `catalogueBase`, on the calling thread, which it is then confined to. None
// when the module is missing, does not load, or was built for another version of
// CoverNetwork: said in one warning line. The module stays loaded for the process's life.
std::unique_ptr<CoverNetwork> loadCoverNetwork(const QString& modulePath, const QString& catalogueBase);

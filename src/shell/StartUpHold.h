#pragma once

#include <QDBusConnection>

// A seam for the tests of a second start during the first's start-up, which is otherwise
// over too soon to start anything meanwhile. With VELLUM_TEST_HOLD_START_UP naming a bus
// name, start-up waits here, its event loop running, until that name has an owner on `bus`.
// Unset, as it is outside those tests, nothing waits.
namespace StartUpHold {

void waitWhileTestsHold(QDBusConnection bus);

}  // namespace StartUpHold

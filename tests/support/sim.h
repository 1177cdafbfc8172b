// The simulated machine every test program runs on.
#pragma once

#include "platform/sim/sim_machine.h"

namespace kesmo::test {

// Installed before the first test; tests reset it as they need.
sim::SimMachine& sim();

}  // namespace kesmo::test

/*
 * Runs all tests on one shared simulated machine, which is installed before the first test starts.
 */
#include <gtest/gtest.h>

#include "support/sim.h"

namespace kesmo::test {

sim::SimMachine& sim() {
  static sim::SimMachine machine;
  return machine;
}

}  // namespace kesmo::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kesmo::test::sim().install();
  return RUN_ALL_TESTS();
}

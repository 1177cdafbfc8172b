#include <gtest/gtest.h>

#include <vector>

#include "base/idle.h"
#include "platform/platform.h"
#include "screen/keyboard.h"
#include "support/sim.h"

namespace kesmo {
namespace {

// Records what each wait of idle was allowed, in place of the machine's clock.
class RecordingClock final : public platform::Clock {
 public:
  FineTime now() override { return t; }
  void wait(std::uint32_t max_units) override { waits.push_back(max_units); }
  FineTime t = 1000;
  std::vector<std::uint32_t> waits;
};

TEST(Idle, WaitsUntilTheNearestDeadlineThenForgetsIt) {
  RecordingClock clock;
  platform::Machine m;
  m.clock = &clock;
  platform::install(m);

  wake_at(1500);
  wake_at(1200);  // nearer wins
  wake_at(1900);
  idle();
  idle();  // deadlines were forgotten: only input ends this one
  clock.t = 0xFFFF'FFF0u;
  wake_at(0x10u);  // across the wrap
  idle();
  wake_at(0xFFFF'FF00u);  // already past
  idle();
  ASSERT_EQ(clock.waits.size(), 4u);
  EXPECT_EQ(clock.waits[0], 200u);
  EXPECT_EQ(clock.waits[1], platform::WAIT_FOREVER);
  EXPECT_EQ(clock.waits[2], 0x20u);
  EXPECT_EQ(clock.waits[3], 0u);
  test::sim().install();
}

TEST(Idle, DoesNotBlockWhileTheKeyQueueHoldsAKey) {
  RecordingClock clock;
  platform::Machine m;
  m.clock = &clock;
  platform::install(m);
  keyboard_init();
  ASSERT_EQ(append_key('x'), 1);
  idle();
  EXPECT_EQ(read_key_raw(), 'x');
  idle();
  ASSERT_EQ(clock.waits.size(), 2u);
  EXPECT_EQ(clock.waits[0], 0u);
  EXPECT_EQ(clock.waits[1], platform::WAIT_FOREVER);
  test::sim().install();
}

TEST(Idle, RunsTheIdleWorkEveryTurn) {
  static int turns = 0;
  set_idle_work([] { ++turns; });
  wake_now();
  idle();
  wake_now();
  idle();
  set_idle_work(nullptr);
  idle();
  EXPECT_EQ(turns, 2);
}

}  // namespace
}  // namespace kesmo

// What the printing tests share: a clean machine, screen and menus, a
// scratch directory, the built-in printer configuration, and a look at
// the pop-ups that printing shows.
#pragma once

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/break_state.h"
#include "base/settings_changed.h"
#include "menus/menu_harness.h"
#include "print/print_output.h"
#include "print/printer_config.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo::test {

// 14 June 1990, 14:05 local time.
inline std::time_t june_1990() {
  std::tm when{};
  when.tm_year = 90;
  when.tm_mon = 5;
  when.tm_mday = 14;
  when.tm_hour = 14;
  when.tm_min = 5;
  when.tm_isdst = -1;
  return std::mktime(&when);
}

inline const char* const JUNE_HEADER = "Page   1    Printed on 6/14/1990  2:05 PM.";

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_menus();
    print_end();
    reset_printer_config();
    set_print_clock(june_1990);
    break_state(0);
    clear_settings_changed();
  }
  void TearDown() override {
    print_end();
    set_print_clock(nullptr);
    reset_printer_config();
    break_state(0);
  }

  // What PRN received, as text.
  static std::string printed() {
    const std::vector<std::uint8_t>& bytes = sim().printed();
    return std::string(bytes.begin(), bytes.end());
  }

  ScratchDir dir;
};

// Whether a screen row holds the text.
inline bool on_screen(const std::string& text) {
  for (int r = 0; r < 25; ++r)
    if (row(r).find(text) != std::string::npos) return true;
  return false;
}

// A batch that notes whether the text is on the screen, then presses Esc.
inline Batch expect_popup(const std::string& text, int& seen) {
  return {[&seen, text] {
            if (on_screen(text)) ++seen;
          },
          {KEY_ESC}};
}

}  // namespace kesmo::test

// Driving the menus and dialogs on the simulated machine: keys are fed in
// batches, the next batch each time the program waits for a key, with a
// look at the machine before each batch.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "menus/menu_system.h"
#include "screen/boxes.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "shell/command_table.h"
#include "signal/tone.h"
#include "support/sim.h"
#include "support/quiet_screen.h"

namespace kesmo::test {

// The screen and menus as start-up leaves them, on a blank screen.
inline void start_menus() {
  start_quiet_screen();
  set_colour_item(0);
  clear_screen();
  set_cursor_state(0);
  hide_cursor();
  install_commands();
  menu_init();
  refresh_screen();
}

struct Batch {
  std::function<void()> look;  // runs first, may be empty
  std::vector<KeyCode> keys;
};

inline std::vector<KeyCode> keys_of(const std::string& text) {
  std::vector<KeyCode> keys;
  for (unsigned char c : text) keys.push_back(c);
  return keys;
}

// While alive, each wait of the program with no key queued takes the next
// batch. Once the batches are used up every such wait gets Esc, so that a
// test that goes wrong still ends; `ran_out` says that it happened.
class KeyFeeder {
 public:
  explicit KeyFeeder(std::vector<Batch> batches) : batches_(std::move(batches)) {
    sim().set_wait_hook([this] { on_wait(); });
  }
  ~KeyFeeder() {
    sim().set_wait_hook(nullptr);
    while (read_key_if_ready() != 0) {
    }
  }
  KeyFeeder(const KeyFeeder&) = delete;
  KeyFeeder& operator=(const KeyFeeder&) = delete;

  bool ran_out() const { return ran_out_; }
  std::size_t batches_used() const { return next_; }

 private:
  void on_wait() {
    if (sim().keys_waiting() != 0 || key_queued()) return;
    if (next_ < batches_.size()) {
      Batch& batch = batches_[next_++];
      if (batch.look) batch.look();
      for (KeyCode key : batch.keys) sim().queue_key(key);
      return;
    }
    ran_out_ = true;
    if (++escapes_ > 500) std::abort();
    sim().queue_key(KEY_ESC);
  }

  std::vector<Batch> batches_;
  std::size_t next_ = 0;
  bool ran_out_ = false;
  int escapes_ = 0;
};

// Row text of the display as the user sees it.
inline std::string row(int r) { return sim().row_text(r); }

// The characters of the display from column `left`, `count` of them.
inline std::string cells(int left, int top, int count) {
  std::string out;
  for (int c = left; c < left + count; ++c) out += static_cast<char>(sim().char_at(c, top));
  return out;
}

}  // namespace kesmo::test

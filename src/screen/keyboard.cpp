/*
 * Keeps a ring of key codes between the console and the program's readers. peek_key fills it from
 * the console when it is empty, and the reading functions peek, remove the front code and pass it
 * through taken, which may run the leave action. The append and push-back functions put codes in
 * at either end and tell idle that input is waiting. The indexes, the hot key and both actions are
 * state shared by all callers.
 */
#include "screen/keyboard.h"

#include <array>

#include "base/break_state.h"
#include "base/idle.h"
#include "platform/platform.h"

namespace kesmo {
namespace {

constexpr int QUEUE_SIZE = 100;  // one slot stays free: 99 codes

std::array<KeyCode, QUEUE_SIZE> KeyQueue{};
int read_index = 0;
int write_index = 0;
KeyCode HotKey = 0;
void (*hot_key_action)() = nullptr;
void (*leave_action)(KeyCode) = nullptr;
bool initialised = false;

bool queue_empty() { return read_index == write_index; }

// A queued key is input too: the wait in idle must not hide it.
void tell_idle() { set_input_held(key_queued); }

void remove_front() {
  if (!queue_empty()) read_index = (read_index + 1) % QUEUE_SIZE;
}

// A key taken from the queue: a way out leaves here.
KeyCode taken(KeyCode code) {
  if ((code == KEY_ALT_X || code == KEY_CTRL_C) && leave_action) {
    void (*const action)(KeyCode) = leave_action;
    leave_action = nullptr;
    action(code);
    leave_action = action;  // an action that returned stays in force
  }
  return code;
}

}  // namespace

void keyboard_init() {
  if (initialised) return;
  initialised = true;
  read_index = write_index = 0;
  HotKey = 0;
  break_state(0);
  read_key_if_ready();
}

void keyboard_shutdown() {}

KeyCode peek_key() {
  if (queue_empty()) {
    if (read_break_state() & BREAK_REQUESTED) {
      append_key(KEY_BREAK);
      break_state(BREAK_CLEAR | BREAK_REQUESTED);
    } else {
      // A code of 0 is ignored by append_key, so the queue stays empty and the test below answers
      // 0.
      append_key(platform::keyboard().read_key());
    }
  }
  if (queue_empty()) return 0;
  const KeyCode front = KeyQueue[read_index];
  if (HotKey != 0 && front == HotKey && hot_key_action) {
    // Removed before the action runs, so an action that reads keys does not meet the hot key
    // again.
    remove_front();
    hot_key_action();
    return 0;
  }
  return front;
}

bool key_queued() { return !queue_empty(); }

KeyCode read_key_raw() {
  KeyCode code;
  while ((code = peek_key()) == 0) idle();
  remove_front();
  if (code == KEY_CTRL_C) break_state(BREAK_CLEAR | BREAK_REQUESTED);
  return taken(code);
}

KeyCode read_key() {
  const KeyCode code = read_key_raw();
  if (code == KEY_ESCAPE_ALL) {
    // The read has just freed a slot, so the code fits.
    push_back_key(KEY_ESCAPE_ALL);
    return KEY_ESC;
  }
  if (code == KEY_ESC && (shift_state() & (SHIFT_RIGHT | SHIFT_LEFT))) {
    push_back_key(KEY_ESCAPE_ALL);
    return KEY_ESC;
  }
  return code;
}

KeyCode read_key_if_ready() {
  const KeyCode code = peek_key();
  if (code != 0) remove_front();
  return code != 0 ? taken(code) : code;
}

int append_key(KeyCode code) {
  if (code == 0) return 1;
  // After slot 99 comes slot 0. A next slot equal to read_index means full: storing there would
  // make the two indexes equal, which reads as empty.
  const int next = (write_index + 1) % QUEUE_SIZE;
  if (next == read_index) return 0;
  KeyQueue[write_index] = code;
  write_index = next;
  tell_idle();
  return 1;
}

int push_back_key(KeyCode code) {
  if (code == 0) return 1;
  // Adding QUEUE_SIZE keeps the remainder from going negative: from slot 0 this gives (0 + 100 -
  // 1) % 100 = 99.
  const int before = (read_index + QUEUE_SIZE - 1) % QUEUE_SIZE;
  if (before == write_index) return 0;
  read_index = before;
  KeyQueue[read_index] = code;
  tell_idle();
  return 1;
}

int append_keys(const char* keys) {
  if (!keys) return 1;
  // Codes already queued stay there when a later one is refused.
  for (; *keys; ++keys)
    if (!append_key(static_cast<unsigned char>(*keys))) return 0;
  return 1;
}

int append_key_codes(const int* codes) {
  if (!codes) return 1;
  for (; *codes > 0; ++codes)
    if (!append_key(static_cast<KeyCode>(*codes))) return 0;
  return 1;
}

int current_hot_key() { return HotKey; }

int set_hot_key(int code) {
  const int before = HotKey;
  if (code != -1) HotKey = static_cast<KeyCode>(code);
  return before;
}

void set_hot_key_action(void (*action)()) { hot_key_action = action; }
void set_leave_action(void (*action)(KeyCode key)) { leave_action = action; }
LeaveAction current_leave_action() { return leave_action; }

std::uint16_t shift_state(int) { return platform::keyboard().shift_state(); }

}  // namespace kesmo

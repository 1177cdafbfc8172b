// SDL keyboard events as the PC's console saw them: KeyCodes (characters,
// and 128 + scan code for extended keys), the shift-state word, Ctrl-Break.
//
// Keys that type text (letters, digits, punctuation, without Ctrl or Alt)
// come as SDL text input and are mapped to code page 437, so that keyboard
// layouts work; every other key is mapped here from its scancode, keysym and
// modifiers, as the PC BIOS would (keys the BIOS dropped give nothing).
// Pure code over SDL's key types: no SDL device is needed.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <deque>
#include <string_view>

#include "platform/key_codes.h"
#include "platform/line_edges.h"

namespace kesmo::sdl {

// The shift-state bit a key holds down, 0 for other keys.
std::uint16_t shift_bit(SDL_Scancode scancode);

// What pressing a key gives.
struct KeyPress {
  enum class Kind {
    None,      // nothing (a key the PC dropped, or a lone modifier)
    Text,      // the text input that follows gives the characters
    Code,      // `code` is the KeyCode
    Break,     // Ctrl-Break
    AltDigit,  // a keypad digit typed with Alt held: `code` is the digit
  };
  Kind kind = Kind::None;
  std::uint16_t code = 0;
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

KeyPress map_key(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod);

// Follows the events of one window: queues KeyCodes, keeps the shift-state
// word and the timed edges of the modifier keys, notes Ctrl-Break. Each call
// answers true when something the program reads has changed, so that a wait
// can end there. `at` is when the event happened.
class KeyTranslator {
 public:
  bool key_down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod, bool repeat, FineTime at = 0);
  bool key_up(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod, FineTime at = 0);
  bool text(std::string_view utf8);
  // Held keys count as released.
  bool focus_lost(FineTime at = 0);
  // Queues codes as if typed.
  void push(std::uint16_t code) { keys_.push_back(code); }
  void clear_keys() { keys_.clear(); }

  std::uint16_t shift_state() const { return shift_; }
  bool take_edge(platform::LineEdge& edge) { return edges_.take(edge); }
  bool has_key() const { return !keys_.empty(); }
  std::uint16_t take_key();  // 0 when none
  bool take_break();

 private:
  bool update_shift(FineTime at);

  std::deque<std::uint16_t> keys_;
  std::uint8_t held_ = 0;  // one bit for each modifier key
  std::uint16_t shift_ = 0;
  std::uint16_t brackets_ = 0;  // LINE_LEFT_BRACKET, LINE_RIGHT_BRACKET held
  platform::LineEdgeQueue edges_;
  bool suppress_text_ = false;  // the key just pressed was taken as a code
  int alt_number_ = -1;         // digits typed on the keypad with Alt, or -1
  bool break_ = false;
};

}  // namespace kesmo::sdl

/*
 * Turns SDL key presses, releases and text input into the program's key codes, a word of held keys
 * and a break flag. map_key decides without any state what a press means, and KeyTranslator keeps
 * what lasts between events. A press with a code is queued at once and the text event that follows
 * it is swallowed; a press answered with Text queues nothing and leaves the characters to text().
 * So key_down has to see a press before text() gets its characters. Changes of modifiers and
 * brackets go through update_shift, which also hands the levels to edges_ with their time.
 */
#include "platform/sdl/key_map.h"

#include <array>

#include "platform/cp437.h"
#include "platform/platform.h"

namespace kesmo::sdl {
namespace {

using Kind = KeyPress::Kind;

constexpr KeyPress NONE{};
constexpr KeyPress TEXT{Kind::Text, 0};
constexpr KeyPress code(std::uint16_t c) { return {Kind::Code, c}; }

// The PC scan code of each letter key, a to z.
constexpr std::array<std::uint8_t, 26> LETTER_SCAN = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                       49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// A grey navigation key: its code alone (and with Shift) and with Ctrl;
// 0 where the PC's keyboard service dropped the key.
struct Navigation {
  std::uint16_t plain;
  std::uint16_t ctrl;
};

bool navigation(SDL_Scancode sc, Navigation& nav) {
  switch (sc) {
    case SDL_SCANCODE_HOME: nav = {KEY_HOME, KEY_CTRL_HOME}; return true;
    case SDL_SCANCODE_UP: nav = {KEY_UP, KEY_NONE}; return true;
    case SDL_SCANCODE_PAGEUP: nav = {KEY_PGUP, KEY_CTRL_PGUP}; return true;
    case SDL_SCANCODE_LEFT: nav = {KEY_LEFT, KEY_CTRL_LEFT}; return true;
    case SDL_SCANCODE_RIGHT: nav = {KEY_RIGHT, KEY_CTRL_RIGHT}; return true;
    case SDL_SCANCODE_END: nav = {KEY_END, KEY_CTRL_END}; return true;
    case SDL_SCANCODE_DOWN: nav = {KEY_DOWN, KEY_NONE}; return true;
    case SDL_SCANCODE_PAGEDOWN: nav = {KEY_PGDN, KEY_CTRL_PGDN}; return true;
    case SDL_SCANCODE_INSERT: nav = {KEY_INS, KEY_NONE}; return true;
    case SDL_SCANCODE_DELETE: nav = {KEY_DELETE, KEY_NONE}; return true;
    default: return false;
  }
}

// The keypad keys with Num Lock off: the grey key each stands for, and the
// digit it types with Alt (-1: none).
bool keypad(SDL_Scancode sc, SDL_Scancode& grey, int& digit) {
  switch (sc) {
    case SDL_SCANCODE_KP_7: grey = SDL_SCANCODE_HOME; digit = 7; return true;
    case SDL_SCANCODE_KP_8: grey = SDL_SCANCODE_UP; digit = 8; return true;
    case SDL_SCANCODE_KP_9: grey = SDL_SCANCODE_PAGEUP; digit = 9; return true;
    case SDL_SCANCODE_KP_4: grey = SDL_SCANCODE_LEFT; digit = 4; return true;
    // The middle key has no grey twin: navigation() fails on UNKNOWN, so without Num Lock it gives
    // nothing, yet with Alt it still types a 5.
    case SDL_SCANCODE_KP_5: grey = SDL_SCANCODE_UNKNOWN; digit = 5; return true;
    case SDL_SCANCODE_KP_6: grey = SDL_SCANCODE_RIGHT; digit = 6; return true;
    case SDL_SCANCODE_KP_1: grey = SDL_SCANCODE_END; digit = 1; return true;
    case SDL_SCANCODE_KP_2: grey = SDL_SCANCODE_DOWN; digit = 2; return true;
    case SDL_SCANCODE_KP_3: grey = SDL_SCANCODE_PAGEDOWN; digit = 3; return true;
    case SDL_SCANCODE_KP_0: grey = SDL_SCANCODE_INSERT; digit = 0; return true;
    case SDL_SCANCODE_KP_PERIOD: grey = SDL_SCANCODE_DELETE; digit = -1; return true;
    default: return false;
  }
}

// NONE here covers three cases: not a navigation key, Alt held, or a combination whose table entry
// is 0.
KeyPress grey_key(SDL_Scancode sc, bool ctrl, bool alt) {
  Navigation nav{};
  if (!navigation(sc, nav) || alt) return NONE;
  const std::uint16_t c = ctrl ? nav.ctrl : nav.plain;
  return c ? code(c) : NONE;
}

// Each modifier key is held on its own: letting go of one Ctrl while the
// other is down leaves Ctrl held.
constexpr std::array<SDL_Scancode, 6> MODIFIER_KEYS = {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LCTRL,
                                                      SDL_SCANCODE_RCTRL,  SDL_SCANCODE_LALT,   SDL_SCANCODE_RALT};

// The Ctrl keys apart, beside the shared Ctrl bit: a paddle's two sides.
std::uint16_t side_bit(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_LCTRL) return platform::LINE_LEFT_CTRL;
  if (sc == SDL_SCANCODE_RCTRL) return platform::LINE_RIGHT_CTRL;
  return 0;
}

// The bracket keys as keying lines (a VBand paddle types them).
std::uint16_t bracket_bit(SDL_Scancode sc) {
  if (sc == SDL_SCANCODE_LEFTBRACKET) return platform::LINE_LEFT_BRACKET;
  if (sc == SDL_SCANCODE_RIGHTBRACKET) return platform::LINE_RIGHT_BRACKET;
  return 0;
}

// The bit is the key's position in MODIFIER_KEYS, so right Ctrl at index 3 gives 8. The result has
// eight bits, which bounds how long that table may grow. 0 means the key is no modifier.
std::uint8_t held_key(SDL_Scancode sc) {
  for (std::size_t i = 0; i < MODIFIER_KEYS.size(); ++i)
    if (MODIFIER_KEYS[i] == sc) return static_cast<std::uint8_t>(1u << i);
  return 0;
}

// Decodes one UTF-8 character at `i`, which must be inside `s`, and moves `i` past at least one
// byte, so a caller's loop always ends. E2 82 AC: the lead announces 2 more bytes and keeps 2
// under the mask 0x0F, then 2 * 64 + 2 = 130 and 130 * 64 + 44 = 0x20AC.
std::uint32_t next_code_point(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char lead = byte(i++);
  if (lead < 0x80) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
  // A continuation byte without a lead is consumed alone and answered with the replacement
  // character.
  if (extra < 0) return 0xFFFD;
  std::uint32_t u = lead & (0x3F >> extra);
  for (; extra > 0; --extra) {
    // The offending byte is not consumed, so a character that starts there is still decoded by the
    // next call.
    if (i >= s.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    u = (u << 6) | (byte(i++) & 0x3F);
  }
  return u;
}

}  // namespace

// Both Ctrl keys share one bit, as do both Alt keys; 0 tells key_down and key_up that the key is
// no modifier.
std::uint16_t shift_bit(SDL_Scancode scancode) {
  switch (scancode) {
    case SDL_SCANCODE_RSHIFT: return SHIFT_RIGHT;
    case SDL_SCANCODE_LSHIFT: return SHIFT_LEFT;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL: return SHIFT_CTRL;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT: return SHIFT_ALT;
    default: return 0;
  }
}

KeyPress map_key(SDL_Scancode sc, SDL_Keycode sym, std::uint16_t mod) {
  const bool shift = mod & KMOD_SHIFT;
  const bool ctrl = mod & KMOD_CTRL;
  // AltGr (KMOD_MODE) composes characters; only a real Alt is Alt.
  const bool alt = mod & (KMOD_LALT | KMOD_RALT);
  const bool num_lock = mod & KMOD_NUM;

  // A key in the Y position that the layout labels z counts as letter 25: Ctrl gives 26 and Alt
  // takes scan code 44. Where the symbol is outside a to z, as on a Cyrillic layout, the key's
  // position decides. Alt is tested first, so it wins over Ctrl.
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) {
    // The letter the layout puts on the key, for Ctrl and Alt as for typing.
    const int letter = sym >= 'a' && sym <= 'z' ? sym - 'a' : sc - SDL_SCANCODE_A;
    if (alt) return code(alt_scan_code(LETTER_SCAN[letter]));
    if (ctrl) return code(static_cast<std::uint16_t>(letter + 1));
    return TEXT;
  }
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) {
    const int digit = sc == SDL_SCANCODE_0 ? 0 : sc - SDL_SCANCODE_1 + 1;
    // Relies on the Alt codes running 1 to 9 and then 0: Alt+3 is KEY_ALT_1 + 2, Alt+0 is
    // KEY_ALT_1 + 9.
    if (alt) return code(static_cast<KeyCode>(KEY_ALT_1 + (digit == 0 ? 9 : digit - 1)));
    if (ctrl) return digit == 2 ? code(KEY_CTRL_2) : digit == 6 ? code(KEY_CTRL_6) : NONE;
    return TEXT;
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) {
    using enum FunctionKeyFamily;
    const int n = sc - SDL_SCANCODE_F1 + 1;
    return code(function_key(alt ? Alt : ctrl ? Ctrl : shift ? Shift : Plain, n));
  }
  SDL_Scancode grey = SDL_SCANCODE_UNKNOWN;
  int digit = -1;
  if (keypad(sc, grey, digit)) {
    // Alt collects digits whatever Num Lock says, so this test comes before the Num Lock one.
    if (alt) return digit >= 0 ? KeyPress{Kind::AltDigit, static_cast<std::uint16_t>(digit)} : NONE;
    if (!ctrl && num_lock != shift) return TEXT;  // Shift turns Num Lock round
    return grey_key(grey, ctrl, false);
  }
  if (KeyPress k = grey_key(sc, ctrl, alt); k.kind != Kind::None) return k;

  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return alt ? NONE : code(ctrl ? KEY_CTRL_ENTER : KEY_ENTER);
    case SDL_SCANCODE_ESCAPE: return alt ? NONE : code(KEY_ESC);
    case SDL_SCANCODE_BACKSPACE: return alt ? NONE : code(ctrl ? KEY_DELETE : KEY_BACKSPACE);
    case SDL_SCANCODE_TAB: return alt || ctrl ? NONE : code(shift ? KEY_SHIFT_TAB : KEY_TAB);
    case SDL_SCANCODE_SPACE: return alt || ctrl ? code(' ') : TEXT;
    case SDL_SCANCODE_MINUS: return alt ? code(KEY_ALT_MINUS) : ctrl ? code(KEY_CTRL_MINUS) : TEXT;
    case SDL_SCANCODE_EQUALS: return alt ? code(KEY_ALT_EQUALS) : ctrl ? NONE : TEXT;
    case SDL_SCANCODE_LEFTBRACKET: return alt ? NONE : ctrl ? code(KEY_ESC) : TEXT;
    case SDL_SCANCODE_BACKSLASH: return alt ? NONE : ctrl ? code(KEY_CTRL_BACKSLASH) : TEXT;
    case SDL_SCANCODE_RIGHTBRACKET: return alt ? NONE : ctrl ? code(KEY_CTRL_RIGHT_BRACKET) : TEXT;
    case SDL_SCANCODE_SEMICOLON:
    case SDL_SCANCODE_APOSTROPHE:
    case SDL_SCANCODE_GRAVE:
    case SDL_SCANCODE_COMMA:
    case SDL_SCANCODE_PERIOD:
    case SDL_SCANCODE_SLASH:
    case SDL_SCANCODE_NONUSBACKSLASH:
    case SDL_SCANCODE_NONUSHASH:
    case SDL_SCANCODE_KP_DIVIDE:
    case SDL_SCANCODE_KP_MULTIPLY:
    case SDL_SCANCODE_KP_MINUS:
    case SDL_SCANCODE_KP_PLUS: return alt || ctrl ? NONE : TEXT;
    case SDL_SCANCODE_PAUSE:
    case SDL_SCANCODE_SCROLLLOCK: return ctrl ? KeyPress{Kind::Break, 0} : NONE;
    default: return NONE;
  }
}

// Answers true when the program has something new to look at: a queued code, a break or a changed
// word of held keys.
bool KeyTranslator::key_down(SDL_Scancode scancode, SDL_Keycode sym, std::uint16_t mod, bool repeat, FineTime at) {
  // Suppression lasts only until the next press, or that key's own text would be lost too.
  suppress_text_ = false;
  if (const std::uint16_t bit = shift_bit(scancode)) {
    if (repeat) return false;
    // Only the first Alt to go down starts a new number; pressing the second one meanwhile keeps
    // the digits typed so far.
    if (bit == SHIFT_ALT && !(shift_ & SHIFT_ALT)) alt_number_ = -1;
    held_ |= held_key(scancode);
    return update_shift(at);
  }
  bool line_changed = false;
  // A bracket is both a line and a character, so the press goes on to map_key below. Repeats find
  // the bit already set and make no new edge.
  if (const std::uint16_t bit = bracket_bit(scancode); bit && !(brackets_ & bit)) {
    brackets_ |= bit;
    line_changed = update_shift(at);
  }
  const KeyPress press = map_key(scancode, sym, mod);
  // The modifiers held for this key were pressed to type it, not to key.
  if (press.kind != Kind::None) edges_.typed(at);
  switch (press.kind) {
    case Kind::None: alt_number_ = -1; return line_changed;
    case Kind::Text: return line_changed;
    case Kind::Code:
      alt_number_ = -1;
      suppress_text_ = true;
      keys_.push_back(press.code);
      return true;
    case Kind::Break:
      suppress_text_ = true;
      if (repeat) return false;
      break_ = true;
      return true;
    case Kind::AltDigit:
      suppress_text_ = true;
      // Alt with 1, 3, 0 goes 1, 13, 130. The remainder keeps the last four digits, so the number
      // cannot overflow: 1234 followed by 5 becomes 2345. Repeats are left out, so a digit held
      // down counts once.
      if (!repeat) alt_number_ = (alt_number_ < 0 ? 0 : alt_number_ % 1000) * 10 + press.code;
      return line_changed;
  }
  return line_changed;
}

bool KeyTranslator::key_up(SDL_Scancode scancode, SDL_Keycode, std::uint16_t, FineTime at) {
  // A release whose press is no longer noted, for instance after focus_lost, changes nothing.
  if (const std::uint16_t b = bracket_bit(scancode); b && (brackets_ & b)) {
    brackets_ &= static_cast<std::uint16_t>(~b);
    return update_shift(at);
  }
  const std::uint16_t bit = shift_bit(scancode);
  if (!bit) return false;
  held_ &= static_cast<std::uint8_t>(~held_key(scancode));
  bool changed = update_shift(at);
  // update_shift has to run first: shift_ then tells whether the other Alt is still down, in which
  // case the number stays open.
  if (bit == SHIFT_ALT && !(shift_ & SHIFT_ALT) && alt_number_ >= 0) {
    // The character typed as a number on the keypad arrives when Alt is let go.
    const auto c = static_cast<std::uint16_t>(alt_number_ & 0xFF);
    alt_number_ = -1;
    // Only the low byte counts: 300 arrives as character 44, while 256 leaves 0 and types nothing.
    if (c != 0) {
      keys_.push_back(typed_character_key(c));
      changed = true;
    }
  }
  return changed;
}

// Builds the word afresh from the held keys instead of flipping bits. With both Ctrl keys down,
// letting go of the left one keeps SHIFT_CTRL but drops LINE_LEFT_CTRL, so this still counts as a
// change.
bool KeyTranslator::update_shift(FineTime at) {
  std::uint16_t word = 0;
  for (SDL_Scancode sc : MODIFIER_KEYS)
    if (held_ & held_key(sc)) word |= shift_bit(sc) | side_bit(sc);
  word |= brackets_;
  const bool changed = word != shift_;
  shift_ = word;
  edges_.set_level(word, at);
  return changed;
}

bool KeyTranslator::text(std::string_view utf8) {
  if (suppress_text_) return false;
  bool any = false;
  // No step in the loop header: next_code_point advances `i`. One event may carry several
  // characters, and each that can be typed is queued.
  for (std::size_t i = 0; i < utf8.size();) {
    const auto u = static_cast<char32_t>(next_code_point(utf8, i));
    const std::uint8_t c = platform::unicode_to_cp437(u);
    // No code page 437 form, or a symbol that code page 437 keeps among the
    // control codes (the smiley is Ctrl+A there).
    if (c == 0 || (u >= 0x80 && c < 0x80)) continue;
    keys_.push_back(typed_character_key(c));
    any = true;
  }
  return any;
}

// Releases made while another window has the focus may not arrive here, so everything held is let
// go now and a half-typed Alt number is dropped. Queued keys and a pending break stay.
bool KeyTranslator::focus_lost(FineTime at) {
  held_ = 0;
  brackets_ = 0;
  alt_number_ = -1;
  suppress_text_ = false;
  return update_shift(at);
}

std::uint16_t KeyTranslator::take_key() {
  // 0 stands for an empty queue.
  if (keys_.empty()) return 0;
  const std::uint16_t c = keys_.front();
  keys_.pop_front();
  return c;
}

// Reading clears the flag, so several breaks between two calls count as one.
bool KeyTranslator::take_break() {
  const bool was = break_;
  break_ = false;
  return was;
}

}  // namespace kesmo::sdl

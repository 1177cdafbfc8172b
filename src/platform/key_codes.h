// The program's KeyCodes, named: one table that the keyboard layer and every
// back end map to, so that no key is a bare number anywhere.
#pragma once

#include <cstdint>

namespace kesmo {

// 0 no key; 1..255 characters; 128 + scan code for extended keys (Delete is
// 127, Ctrl+2 is 128); program codes KEY_ESCAPE_ALL and KEY_BREAK.
using KeyCode = std::uint16_t;

inline constexpr KeyCode KEY_NONE = 0;
inline constexpr KeyCode KEY_CTRL_A = 1;
inline constexpr KeyCode KEY_CTRL_C = 3;
inline constexpr KeyCode KEY_CTRL_D = 4;
inline constexpr KeyCode KEY_CTRL_E = 5;
inline constexpr KeyCode KEY_CTRL_F = 6;
inline constexpr KeyCode KEY_CTRL_G = 7;
inline constexpr KeyCode KEY_BACKSPACE = 8;
inline constexpr KeyCode KEY_TAB = 9;
inline constexpr KeyCode KEY_CTRL_ENTER = 10;
inline constexpr KeyCode KEY_ENTER = 13;
inline constexpr KeyCode KEY_CTRL_P = 16;
inline constexpr KeyCode KEY_CTRL_R = 18;
inline constexpr KeyCode KEY_CTRL_S = 19;
inline constexpr KeyCode KEY_CTRL_T = 20;
inline constexpr KeyCode KEY_CTRL_U = 21;
inline constexpr KeyCode KEY_CTRL_W = 23;
inline constexpr KeyCode KEY_CTRL_X = 24;
inline constexpr KeyCode KEY_CTRL_Y = 25;
inline constexpr KeyCode KEY_CTRL_Z = 26;
inline constexpr KeyCode KEY_ESC = 27;
inline constexpr KeyCode KEY_CTRL_BACKSLASH = 28;
inline constexpr KeyCode KEY_CTRL_RIGHT_BRACKET = 29;
inline constexpr KeyCode KEY_CTRL_6 = 30;
inline constexpr KeyCode KEY_CTRL_MINUS = 31;
inline constexpr KeyCode KEY_DELETE = 127;  // also Ctrl+Backspace
inline constexpr KeyCode KEY_CTRL_2 = 128;  // the PC's NUL key (also Ctrl+Space)
inline constexpr KeyCode KEY_ESCAPE_ALL = 129;
inline constexpr KeyCode KEY_SHIFT_TAB = 143;
inline constexpr KeyCode KEY_ALT_Q = 144;
inline constexpr KeyCode KEY_ALT_W = 145;
inline constexpr KeyCode KEY_ALT_E = 146;
inline constexpr KeyCode KEY_ALT_R = 147;
inline constexpr KeyCode KEY_ALT_U = 150;
inline constexpr KeyCode KEY_ALT_P = 153;
inline constexpr KeyCode KEY_ALT_S = 159;
inline constexpr KeyCode KEY_ALT_G = 162;
inline constexpr KeyCode KEY_ALT_H = 163;
inline constexpr KeyCode KEY_ALT_L = 166;
inline constexpr KeyCode KEY_ALT_X = 173;
inline constexpr KeyCode KEY_ALT_C = 174;
inline constexpr KeyCode KEY_ALT_N = 177;
inline constexpr KeyCode KEY_ALT_M = 178;
inline constexpr KeyCode KEY_F1 = 187;  // F1..F10 are 187..196
inline constexpr KeyCode KEY_F10 = 196;
inline constexpr KeyCode KEY_HOME = 199;
inline constexpr KeyCode KEY_UP = 200;
inline constexpr KeyCode KEY_PGUP = 201;
inline constexpr KeyCode KEY_LEFT = 203;
inline constexpr KeyCode KEY_RIGHT = 205;
inline constexpr KeyCode KEY_END = 207;
inline constexpr KeyCode KEY_DOWN = 208;
inline constexpr KeyCode KEY_PGDN = 209;
inline constexpr KeyCode KEY_INS = 210;
inline constexpr KeyCode KEY_SHIFT_F1 = 212;  // ..221
inline constexpr KeyCode KEY_CTRL_F1 = 222;   // ..231
inline constexpr KeyCode KEY_ALT_F1 = 232;    // ..241
inline constexpr KeyCode KEY_ALT_F10 = 241;   // the colour editor's hot key
inline constexpr KeyCode KEY_CTRL_LEFT = 243;
inline constexpr KeyCode KEY_CTRL_RIGHT = 244;
inline constexpr KeyCode KEY_CTRL_END = 245;
inline constexpr KeyCode KEY_CTRL_PGDN = 246;
inline constexpr KeyCode KEY_CTRL_HOME = 247;
inline constexpr KeyCode KEY_ALT_1 = 248;  // Alt+1..Alt+0 are 248..257
inline constexpr KeyCode KEY_ALT_MINUS = 258;
inline constexpr KeyCode KEY_ALT_EQUALS = 259;
inline constexpr KeyCode KEY_CTRL_PGUP = 260;
inline constexpr KeyCode KEY_BREAK = 515;

// A typed character from 128 up (ü, Å, Æ ...) as a KeyCode. The PC's console
// told a character apart from an extended key (an extended key came as 0 and
// then its scan code), but as KeyCodes the two share numbers: ü is 129, the
// program's escape-all code, Å 143 Shift+Tab and Æ 146 Alt+E. So a back end
// delivers such a character with this bit set; the low 8 bits are the
// character. Characters below 128 stay as they are.
inline constexpr KeyCode TYPED_CHARACTER = 0x1000;

constexpr KeyCode typed_character_key(std::uint8_t c) {
  return c < 128 ? c : static_cast<KeyCode>(TYPED_CHARACTER | c);
}

// A character from 128 up that was typed (not an extended key that shares
// its number): the character is the low 8 bits.
constexpr bool is_typed_character(KeyCode key) { return (key & 0xFF00) == TYPED_CHARACTER; }

// The KeyCode of an extended key that the console announced by its scan code.
constexpr KeyCode extended_key(std::uint8_t scan_code) {
  if (scan_code == 3) return 128;
  if (scan_code == 83) return 127;
  return static_cast<KeyCode>(128 + scan_code);
}

// Shift-state bits.
inline constexpr std::uint16_t SHIFT_RIGHT = 1;
inline constexpr std::uint16_t SHIFT_LEFT = 2;
inline constexpr std::uint16_t SHIFT_CTRL = 4;
inline constexpr std::uint16_t SHIFT_ALT = 8;

// The four families of function keys, F1..F10 each.
enum class FunctionKeyFamily : KeyCode { Plain = KEY_F1, Shift = KEY_SHIFT_F1, Ctrl = KEY_CTRL_F1, Alt = KEY_ALT_F1 };

// Function key n (1..10) of a family.
constexpr KeyCode function_key(FunctionKeyFamily family, int n) {
  return static_cast<KeyCode>(static_cast<KeyCode>(family) + n - 1);
}

// Alt with a letter: 128 + the letter key's scan code.
constexpr KeyCode alt_scan_code(std::uint8_t scan_code) { return static_cast<KeyCode>(128 + scan_code); }

}  // namespace kesmo

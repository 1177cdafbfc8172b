// Terminal input bytes to the program's KeyCodes (128 + PC scan code for
// extended keys), as a pure function so that it can be tested with tables.
//
// A terminal sends most keys as escape sequences, and a lone Esc is the
// first byte of every one of them: an Esc counts as the Esc key only when no
// further byte follows within ESC_DELAY. Alt+key arrives as Esc + key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kesmo::term {

// 50 ms: far shorter than the gap between two keys a person types, far
// longer than the gap inside one sequence, even over SSH.
inline constexpr std::uint32_t ESC_DELAY = FINE_UNITS_PER_SECOND / 20;

// Where terminal families disagree. The Linux console and rxvt send
// Shift+F1 and Shift+F2 as ESC [ 23 ~ and ESC [ 24 ~, which xterm uses for
// F11 and F12 (keys the PC program never sees).
enum class KeyDialect { Xterm, ShiftedAsF11 };

KeyDialect dialect_for_term(std::string_view term);

// A sequence the terminal description names (terminfo), for terminals whose
// keys the built-in rules do not know.
struct ExtraKey {
  std::string bytes;
  std::uint16_t code = 0;
};

// The terminfo key capabilities worth asking for, with the KeyCode of each.
struct DescribedKey {
  const char* capability;
  std::uint16_t code;
};
std::span<const DescribedKey> described_key_names();

// A key the kitty keyboard protocol reports pressed and let go, which can
// key: the modifier keys, each on its side, and the bracket keys.
enum class HeldKey : std::uint8_t {
  None, LeftShift, RightShift, LeftCtrl, RightCtrl, LeftAlt, RightAlt, LeftBracket, RightBracket
};

// The keying lines (platform LINE_* bits) of the held keys in `mask`, a bit
// (1 << HeldKey) for each.
std::uint16_t lines_of_held_keys(std::uint32_t mask);

// A terminal's answer to a question the program asked.
enum class TermReply : std::uint8_t {
  None,
  KeyboardFlags,     // CSI ? flags u: it speaks the kitty keyboard protocol
  DeviceAttributes,  // CSI ? ... c: every terminal answers; the last answer
  FocusLost,         // CSI O: the terminal's window lost the keyboard
};

struct KeyParse {
  std::size_t used = 0;     // 0: the bytes so far may begin a longer sequence; wait
  std::uint16_t code = 0;   // 0 with used > 0: bytes that stand for no key
  // The kitty protocol: a key that keys went down (held) or came up.
  HeldKey held_key = HeldKey::None;
  bool held = false;
  TermReply reply = TermReply::None;
};

// Decodes the first key of `pending`. `since_last_byte` is the time since the
// newest byte of `pending` arrived; once it reaches ESC_DELAY nothing more is
// waited for. Sequences the built-in rules know take precedence over `extra`.
KeyParse decode_key(std::span<const std::uint8_t> pending, std::uint32_t since_last_byte,
                    KeyDialect dialect = KeyDialect::Xterm,
                    std::span<const ExtraKey> extra = {});

// What to ask at start (the kitty protocol's flags, then the primary device
// attributes as a fence that every terminal answers), the flags to push
// (disambiguate, report event types, alternate keys, all keys as escape
// codes, associated text) with focus reports (a key held as the window
// loses the keyboard is never reported let go), and what pops them again.
inline constexpr std::string_view KITTY_QUERY = "\x1b[?u\x1b[c";
inline constexpr std::string_view KITTY_PUSH = "\x1b[>31u\x1b[?1004h";
inline constexpr std::string_view KITTY_POP = "\x1b[?1004l\x1b[<u";

// The Linux console sends the same bytes for Left and Ctrl+Left, F1 and
// Ctrl+F1, Tab and Shift+Tab; the shift-state word read as the key arrives
// tells them apart. Answers the code with the held keys applied.
std::uint16_t with_held_keys(std::uint16_t code, std::uint16_t shift_word);

// The KeyCode of Alt + a typed character, or 0 when the PC has none.
std::uint16_t alt_code(std::uint8_t c);

}  // namespace kesmo::term

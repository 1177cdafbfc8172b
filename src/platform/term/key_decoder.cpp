#include "platform/term/key_decoder.h"

#include <array>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace kesmo::term {
namespace {

constexpr std::uint8_t ESC = 0x1B;

// Modifier bits as xterm counts them (its parameter is 1 + these).
constexpr int SHIFT = 1, ALT = 2, CTRL = 4, META = 8;

enum class Key { None, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
                 Up, Down, Left, Right, Home, End, PgUp, PgDn, Ins, Del, BackTab };

int fkey_number(Key k) { return static_cast<int>(k) - static_cast<int>(Key::F1) + 1; }

Key fkey(int n) { return static_cast<Key>(static_cast<int>(Key::F1) + n - 1); }

// The PC's code for a key with modifiers. The BIOS looks at Alt first, then
// Ctrl, then Shift; combinations it has no code for give nothing at all.
std::uint16_t pc_code(Key key, int mods) {
  const bool alt = mods & (ALT | META), ctrl = mods & CTRL, shift = mods & SHIFT;
  if (key >= Key::F1 && key <= Key::F10) {
    using enum FunctionKeyFamily;
    return function_key(alt ? Alt : ctrl ? Ctrl : shift ? Shift : Plain, fkey_number(key));
  }
  if (alt) return 0;
  struct Codes { std::uint16_t plain, ctrl; };
  Codes c{};
  switch (key) {
    case Key::Up: c = {KEY_UP, KEY_NONE}; break;
    case Key::Down: c = {KEY_DOWN, KEY_NONE}; break;
    case Key::Left: c = {KEY_LEFT, KEY_CTRL_LEFT}; break;
    case Key::Right: c = {KEY_RIGHT, KEY_CTRL_RIGHT}; break;
    case Key::Home: c = {KEY_HOME, KEY_CTRL_HOME}; break;
    case Key::End: c = {KEY_END, KEY_CTRL_END}; break;
    case Key::PgUp: c = {KEY_PGUP, KEY_CTRL_PGUP}; break;
    case Key::PgDn: c = {KEY_PGDN, KEY_CTRL_PGDN}; break;
    case Key::Ins: c = {KEY_INS, KEY_NONE}; break;
    case Key::Del: c = {KEY_DELETE, KEY_NONE}; break;
    case Key::BackTab: c = {KEY_SHIFT_TAB, KEY_NONE}; break;
    default: return 0;
  }
  return ctrl ? c.ctrl : c.plain;
}

bool timed_out(std::uint32_t since_last_byte) { return since_last_byte >= ESC_DELAY; }

// Longer than any key, reply or report a terminal sends.
constexpr std::size_t CSI_RUN_ON = 4096;

struct Utf8 {
  enum class State { Ok, Incomplete, Invalid } state = State::Invalid;
  std::size_t length = 1;
  char32_t code_point = 0;
};

Utf8 decode_utf8(std::span<const std::uint8_t> b) {
  const std::uint8_t lead = b[0];
  std::size_t length;
  char32_t cp;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, cp = lead & 0x07;
  } else {
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= b.size()) return {Utf8::State::Incomplete, length, 0};
    if ((b[i] & 0xC0) != 0x80) return {};
    cp = (cp << 6) | (b[i] & 0x3F);
  }
  // Overlong forms and surrogates are not characters.
  if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {};
  return {Utf8::State::Ok, length, cp};
}

// A typed character beyond ASCII: its code page 437 code, or 0. Symbols that
// code page 437 keeps below 128 would read as control keys, so they count as
// untypeable.
std::uint16_t typed_non_ascii(char32_t cp) {
  const std::uint8_t c = platform::unicode_to_cp437(cp);
  return c >= 128 ? typed_character_key(c) : 0;
}

// A single byte that is not the start of a sequence.
std::uint16_t plain_byte(std::uint8_t b) {
  if (b == 0) return KEY_CTRL_2;           // also Ctrl+Space
  if (b == 0x7F || b == 0x08) return KEY_BACKSPACE;  // whichever byte the terminal sends
  return b;
}

// A character carried with explicit modifiers (CSI u, or xterm's
// modifyOtherKeys form CSI 27 ; mods ; char ~).
std::uint16_t modified_character(std::uint32_t c, int mods) {
  if (mods & (ALT | META)) return c < 128 ? alt_code(static_cast<std::uint8_t>(c)) : 0;
  if (mods & CTRL) {
    if (c == ' ' || c == '2' || c == '@') return KEY_CTRL_2;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '[' && c <= '_'))
      return static_cast<std::uint16_t>(c & 0x1F);
    if (c == 8 || c == 127) return KEY_DELETE;  // Ctrl+Backspace
    if (c == 13) return KEY_CTRL_ENTER;
    return 0;
  }
  if (c == 9 && (mods & SHIFT)) return KEY_SHIFT_TAB;
  if (c < 128) return plain_byte(static_cast<std::uint8_t>(c));
  return typed_non_ascii(c);
}

// Modifiers from an xterm parameter (1 + bits); 0 or absent means none.
int mods_from(int parameter) { return parameter > 1 ? parameter - 1 : 0; }

constexpr int RELEASE = 3;

// The numbers of a control sequence: fields apart by ';', each with
// sub-fields apart by ':' (the kitty protocol's key, shifted key and base
// key; modifiers and event type; the text's code points).
struct Fields {
  static constexpr std::size_t FIELDS = 4, SUBS = 4;
  std::array<std::array<int, SUBS>, FIELDS> n{};
  std::array<std::array<bool, SUBS>, FIELDS> given{};
  std::size_t count = 1, sub = 0;

  void digit(int d) {
    if (count > FIELDS || sub >= SUBS) return;
    int& v = n[count - 1][sub];
    if (v < 10'000'000) v = v * 10 + d;
    given[count - 1][sub] = true;
  }
  void next_field() { ++count, sub = 0; }
  void next_sub() { ++sub; }
  int get(std::size_t field, std::size_t s = 0) const {
    return field < count && field < FIELDS ? n[field][s] : 0;
  }
  bool has(std::size_t field, std::size_t s = 0) const {
    return field < count && field < FIELDS && given[field][s];
  }
};

// The kitty protocol's code of a key that keys, or None.
HeldKey held_key_of(int code) {
  switch (code) {
    case 57441: return HeldKey::LeftShift;
    case 57447: return HeldKey::RightShift;
    case 57442: return HeldKey::LeftCtrl;
    case 57448: return HeldKey::RightCtrl;
    case 57443: return HeldKey::LeftAlt;
    case 57449: return HeldKey::RightAlt;
    case '[': return HeldKey::LeftBracket;
    case ']': return HeldKey::RightBracket;
    default: return HeldKey::None;
  }
}

// The kitty protocol's modifier bits (Shift 1, Alt 2, Ctrl 4, Super 8,
// Hyper 16, Meta 32, Caps Lock 64, Num Lock 128) as xterm's: the locks
// change no key, Meta counts as Alt.
int xterm_mods(int kitty) {
  int m = kitty & (SHIFT | ALT | CTRL | META);
  if (kitty & 32) m |= ALT;
  return m;
}

// The kitty protocol's keys beyond Unicode's characters: the numeric
// keypad's, which type as on the PC. Others (media, locks, F13 on) give none.
std::uint16_t kitty_functional(int code, int mods) {
  static constexpr std::string_view KEYPAD = "0123456789./*-+\r=";
  if (code >= 57399 && code < 57399 + static_cast<int>(KEYPAD.size()))
    return static_cast<std::uint8_t>(KEYPAD[static_cast<std::size_t>(code - 57399)]);
  Key key = Key::None;
  switch (code) {
    case 57417: key = Key::Left; break;
    case 57418: key = Key::Right; break;
    case 57419: key = Key::Up; break;
    case 57420: key = Key::Down; break;
    case 57421: key = Key::PgUp; break;
    case 57422: key = Key::PgDn; break;
    case 57423: key = Key::Home; break;
    case 57424: key = Key::End; break;
    case 57425: key = Key::Ins; break;
    case 57426: key = Key::Del; break;
    default: return 0;
  }
  return pc_code(key, mods);
}

// CSI key[:shifted[:base]] ; mods[:event] ; text u: a key of the kitty
// protocol (and the older CSI key ; mods u, which is the same without the
// extras).
KeyParse kitty_key(const Fields& f, std::size_t used) {
  const int code = f.get(0);
  const int mods = xterm_mods(mods_from(f.get(1)));
  const int event = f.has(1, 1) ? f.get(1, 1) : 1;
  KeyParse p{used, 0};
  // A key of a layout other than the PC's is known by the key in its place.
  const int base = f.has(0, 2) ? f.get(0, 2) : code;
  if (const HeldKey h = held_key_of(base); h != HeldKey::None) {
    p.held_key = h;
    p.held = event != RELEASE;
  }
  if (event == RELEASE || code >= 57344) {
    if (event != RELEASE && code >= 57344) p.code = kitty_functional(code, mods);
    return p;
  }
  // Typed text is the character as the layout makes it; without any, the
  // shifted key with Shift held, else the key itself.
  if (f.has(2) && !(mods & (CTRL | ALT | META))) {
    const auto c = static_cast<std::uint32_t>(f.get(2));
    p.code = c < 128 ? plain_byte(static_cast<std::uint8_t>(c)) : typed_non_ascii(c);
    return p;
  }
  std::uint32_t c = static_cast<std::uint32_t>(code);
  if ((mods & SHIFT) && f.has(0, 1)) c = static_cast<std::uint32_t>(f.get(0, 1));
  p.code = modified_character(c, mods);
  return p;
}

std::uint16_t tilde_key(int n, int mods, KeyDialect dialect) {
  Key key = Key::None;
  switch (n) {
    case 1: case 7: key = Key::Home; break;
    case 2: key = Key::Ins; break;
    case 3: key = Key::Del; break;
    case 4: case 8: key = Key::End; break;
    case 5: key = Key::PgUp; break;
    case 6: key = Key::PgDn; break;
    case 11: case 12: case 13: case 14: case 15: key = fkey(n - 10); break;
    case 17: case 18: case 19: case 20: case 21: key = fkey(n - 11); break;
    case 23: case 24:
      if (dialect != KeyDialect::ShiftedAsF11) return 0;  // F11, F12
      key = fkey(n - 22), mods |= SHIFT;
      break;
    // Shift+F3..F10 on the Linux console and rxvt.
    case 25: case 26: key = fkey(n - 22), mods |= SHIFT; break;
    case 28: case 29: key = fkey(n - 23), mods |= SHIFT; break;
    case 31: case 32: case 33: case 34: key = fkey(n - 24), mods |= SHIFT; break;
    default: return 0;
  }
  return pc_code(key, mods);
}

Key letter_key(std::uint8_t final) {
  switch (final) {
    case 'A': return Key::Up;
    case 'B': return Key::Down;
    case 'C': return Key::Right;
    case 'D': return Key::Left;
    case 'H': return Key::Home;
    case 'F': return Key::End;
    case 'P': return Key::F1;
    case 'Q': return Key::F2;
    case 'R': return Key::F3;
    case 'S': return Key::F4;
    case 'Z': return Key::BackTab;
    default: return Key::None;
  }
}

// ESC [ ... : control sequence introducer. `b` starts at the ESC.
KeyParse decode_csi(std::span<const std::uint8_t> b, std::uint32_t since, KeyDialect dialect) {
  const bool late = timed_out(since);
  // The Linux console's F1..F5: ESC [ [ A..E.
  if (b.size() >= 3 && b[2] == '[') {
    if (b.size() < 4) return {late ? b.size() : 0, 0};
    if (b[3] >= 'A' && b[3] <= 'E') return {4, pc_code(fkey(b[3] - 'A' + 1), 0)};
    return {4, 0};
  }
  std::size_t i = 2;
  std::uint8_t private_marker = 0;
  Fields f;
  while (i < b.size() && b[i] >= 0x30 && b[i] <= 0x3F) {
    const std::uint8_t c = b[i];
    if (c >= '0' && c <= '9') {
      f.digit(c - '0');
    } else if (c == ';') {
      f.next_field();
    } else if (c == ':') {
      f.next_sub();
    } else if (private_marker == 0) {
      private_marker = c;
    }
    ++i;
  }
  // rxvt's modified keys end in $ (Shift), ^ (Ctrl) or @ (Ctrl+Shift).
  if (i < b.size() && b[i] == '$' && private_marker == 0)
    return {i + 1, tilde_key(f.get(0), SHIFT, dialect)};
  while (i < b.size() && b[i] >= 0x20 && b[i] <= 0x2F) ++i;
  if (i >= b.size()) {
    // Unfinished: waited for however long it is, so that a sequence that
    // comes byte by byte is read as it is when it comes whole. Only one
    // that runs on past any real sequence (which bounds the memory it
    // takes) is garbage.
    if (late || b.size() > CSI_RUN_ON) return {b.size(), 0};
    return {0, 0};
  }
  const std::uint8_t final = b[i];
  const std::size_t used = i + 1;
  if (final < 0x40 || final > 0x7E) return {i, 0};  // broken off by another byte
  if (private_marker == '?' && final == 'u') return {.used = used, .reply = TermReply::KeyboardFlags};
  if (private_marker == '?' && final == 'c') return {.used = used, .reply = TermReply::DeviceAttributes};
  if (private_marker != 0) return {used, 0};
  if (final == 'O' && f.count == 1 && !f.has(0)) return {.used = used, .reply = TermReply::FocusLost};
  const int p0 = f.get(0);
  const int mods = mods_from(f.get(1));
  // The kitty protocol's event type: 1 press, 2 repeat, 3 release.
  const int event = f.has(1, 1) ? f.get(1, 1) : 1;
  switch (final) {
    case '~':
      if (event == RELEASE) return {used, 0};
      if (p0 == 27 && f.count >= 3) return {used, modified_character(static_cast<std::uint32_t>(f.get(2)), mods)};
      return {used, tilde_key(p0, mods, dialect)};
    case '^': return {used, tilde_key(p0, CTRL, dialect)};
    case '@': return {used, tilde_key(p0, CTRL | SHIFT, dialect)};
    case 'u': return kitty_key(f, used);
    case 'a': case 'b': case 'c': case 'd':  // rxvt's Shift+arrows
      return {used, pc_code(letter_key(static_cast<std::uint8_t>(final - 'a' + 'A')), SHIFT)};
    default: {
      const Key key = letter_key(final);
      if (key == Key::None || event == RELEASE) return {used, 0};
      return {used, pc_code(key, mods)};
    }
  }
}

// ESC O ... : single shift 3, the application-mode cursor and keypad keys.
KeyParse decode_ss3(std::span<const std::uint8_t> b, std::uint32_t since) {
  std::size_t i = 2;
  int mods = 0;
  while (i < b.size() && b[i] >= '0' && b[i] <= '9') mods = mods_from(b[i++] - '0');
  if (i >= b.size()) {
    if (!timed_out(since)) return {0, 0};
    return b.size() == 2 ? KeyParse{2, alt_code('O')} : KeyParse{b.size(), 0};
  }
  const std::uint8_t final = b[i];
  const std::size_t used = i + 1;
  // Not a sequence after all: Alt+O, and the next key is a key of its own.
  if (final < 0x40 || final > 0x7E) return {2, alt_code('O')};
  if (final >= 'a' && final <= 'd')  // rxvt's Ctrl+arrows
    return {used, pc_code(letter_key(static_cast<std::uint8_t>(final - 'a' + 'A')), CTRL)};
  if (final == 'M') return {used, 13};  // keypad Enter
  // The numeric keypad in application mode.
  static constexpr std::string_view KEYPAD_FINALS = "jklmnopqrstuvwxyX";
  static constexpr std::string_view KEYPAD_CHARS = "*+,-./0123456789=";
  if (const auto k = KEYPAD_FINALS.find(static_cast<char>(final)); k != std::string_view::npos)
    return {used, static_cast<std::uint8_t>(KEYPAD_CHARS[k])};
  const Key key = letter_key(final);
  if (key == Key::None || key == Key::BackTab) return {used, 0};
  return {used, pc_code(key, mods)};
}

KeyParse decode_escape(std::span<const std::uint8_t> b, std::uint32_t since, KeyDialect dialect) {
  if (b.size() == 1) return timed_out(since) ? KeyParse{1, 27} : KeyParse{0, 0};
  const std::uint8_t next = b[1];
  if (next == '[') return decode_csi(b, since, dialect);
  if (next == 'O') return decode_ss3(b, since);
  if (next == ESC) return {1, 27};  // Esc pressed twice
  if (next < 0x20 || next == 0x7F) return {2, 0};  // Alt+control keys: none on the PC
  if (next < 0x80) return {2, alt_code(next)};
  const Utf8 u = decode_utf8(b.subspan(1));
  if (u.state == Utf8::State::Incomplete) return {timed_out(since) ? b.size() : 0, 0};
  return {1 + u.length, 0};  // Alt + a character beyond ASCII
}

KeyParse decode_builtin(std::span<const std::uint8_t> b, std::uint32_t since, KeyDialect dialect) {
  const std::uint8_t first = b[0];
  if (first == ESC) return decode_escape(b, since, dialect);
  if (first < 0x80) return {1, plain_byte(first)};
  const Utf8 u = decode_utf8(b);
  switch (u.state) {
    case Utf8::State::Ok: return {u.length, typed_non_ascii(u.code_point)};
    case Utf8::State::Incomplete: return {timed_out(since) ? b.size() : 0, 0};
    case Utf8::State::Invalid: break;
  }
  return {1, 0};
}

}  // namespace

std::uint16_t lines_of_held_keys(std::uint32_t mask) {
  const auto down = [mask](HeldKey k) { return (mask >> static_cast<int>(k)) & 1u; };
  std::uint16_t lines = 0;
  if (down(HeldKey::RightShift)) lines |= platform::LINE_RIGHT_SHIFT;
  if (down(HeldKey::LeftShift)) lines |= platform::LINE_LEFT_SHIFT;
  if (down(HeldKey::LeftCtrl)) lines |= platform::LINE_LEFT_CTRL | platform::LINE_CTRL;
  if (down(HeldKey::RightCtrl)) lines |= platform::LINE_RIGHT_CTRL | platform::LINE_CTRL;
  if (down(HeldKey::LeftAlt) || down(HeldKey::RightAlt)) lines |= platform::LINE_ALT;
  if (down(HeldKey::LeftBracket)) lines |= platform::LINE_LEFT_BRACKET;
  if (down(HeldKey::RightBracket)) lines |= platform::LINE_RIGHT_BRACKET;
  return lines;
}

KeyDialect dialect_for_term(std::string_view term) {
  for (std::string_view family : {"linux", "rxvt", "Eterm", "con"})
    if (term.substr(0, family.size()) == family) return KeyDialect::ShiftedAsF11;
  return KeyDialect::Xterm;
}

std::span<const DescribedKey> described_key_names() {
  static constexpr DescribedKey NAMES[] = {
      {"kf1", KEY_F1},          {"kf2", KEY_F1 + 1},       {"kf3", KEY_F1 + 2},        {"kf4", KEY_F1 + 3},
      {"kf5", KEY_F1 + 4},      {"kf6", KEY_F1 + 5},       {"kf7", KEY_F1 + 6},        {"kf8", KEY_F1 + 7},
      {"kf9", KEY_F1 + 8},      {"kf10", KEY_F10},         {"kcuu1", KEY_UP},          {"kcud1", KEY_DOWN},
      {"kcub1", KEY_LEFT},      {"kcuf1", KEY_RIGHT},      {"khome", KEY_HOME},        {"kend", KEY_END},
      {"kpp", KEY_PGUP},        {"knp", KEY_PGDN},         {"kich1", KEY_INS},         {"kdch1", KEY_DELETE},
      {"kcbt", KEY_SHIFT_TAB},  {"kLFT5", KEY_CTRL_LEFT},  {"kRIT5", KEY_CTRL_RIGHT},  {"kHOM5", KEY_CTRL_HOME},
      {"kEND5", KEY_CTRL_END},  {"kPRV5", KEY_CTRL_PGUP},  {"kNXT5", KEY_CTRL_PGDN}};
  return NAMES;
}

std::uint16_t alt_code(std::uint8_t c) {
  // Rows of the PC keyboard with the scan code of their first key.
  struct Row { std::string_view keys; int first_scan; };
  static constexpr std::array<Row, 4> ROWS = {{
      {"1234567890-=", 120}, {"qwertyuiop", 16}, {"asdfghjkl", 30}, {"zxcvbnm", 44}}};
  if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
  for (const Row& row : ROWS)
    if (const auto k = row.keys.find(static_cast<char>(c)); k != std::string_view::npos)
      return alt_scan_code(static_cast<std::uint8_t>(row.first_scan + k));
  return 0;
}

std::uint16_t with_held_keys(std::uint16_t code, std::uint16_t shift_word) {
  const bool shift = shift_word & (SHIFT_RIGHT | SHIFT_LEFT), ctrl = shift_word & SHIFT_CTRL,
             alt = shift_word & SHIFT_ALT;
  if (code >= KEY_F1 && code <= KEY_F10) {  // F1..F10 as they came
    using enum FunctionKeyFamily;
    if (alt) return function_key(Alt, code - KEY_F1 + 1);
    if (ctrl) return function_key(Ctrl, code - KEY_F1 + 1);
    return code;
  }
  if (code == KEY_TAB && shift && !ctrl && !alt) return KEY_SHIFT_TAB;
  if (!ctrl || alt) return code;
  switch (code) {
    case KEY_LEFT: return KEY_CTRL_LEFT;
    case KEY_RIGHT: return KEY_CTRL_RIGHT;
    case KEY_HOME: return KEY_CTRL_HOME;
    case KEY_END: return KEY_CTRL_END;
    case KEY_PGUP: return KEY_CTRL_PGUP;
    case KEY_PGDN: return KEY_CTRL_PGDN;
    default: return code;
  }
}

KeyParse decode_key(std::span<const std::uint8_t> pending, std::uint32_t since_last_byte,
                    KeyDialect dialect, std::span<const ExtraKey> extra) {
  if (pending.empty()) return {};
  const KeyParse builtin = decode_builtin(pending, since_last_byte, dialect);
  if (pending[0] != ESC || builtin.code != 0 || extra.empty()) return builtin;
  // A sequence the rules do not know: the terminal's own description may.
  bool longer_possible = false;
  for (const ExtraKey& key : extra) {
    const std::size_t n = key.bytes.size();
    if (n == 0) continue;
    const std::size_t common = std::min(n, pending.size());
    if (std::string_view(reinterpret_cast<const char*>(pending.data()), common) !=
        std::string_view(key.bytes).substr(0, common))
      continue;
    if (n <= pending.size()) return {n, key.code};
    longer_possible = true;
  }
  if (longer_possible && !timed_out(since_last_byte)) return {0, 0};
  return builtin;
}

}  // namespace kesmo::term

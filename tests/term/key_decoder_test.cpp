/*
 * Feeds raw terminal bytes to decode_key and checks what each call hands back: the key code, the
 * bytes used, and for some input a held key or a terminal's answer. Two conventions carry the
 * tests: used == 0 means the decoder wants more bytes, and code == 0 with used > 0 means input
 * swallowed without typing anything. Most tables go through a helper that loops over a whole
 * string the way a reader of the terminal would, retrying with the delay expired when the decoder
 * asks to wait. Tests of held keys, answers and partial input call decode_key directly, since the
 * helpers keep only codes.
 */
#include "platform/term/key_decoder.h"

#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kesmo::term {
namespace {

// The span points into the string and copies nothing, so the string must outlive it. A temporary
// passed inside one call expression is fine, because it lives to the end of that expression;
// keeping the span in a variable would leave it dangling.
std::span<const std::uint8_t> bytes(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

constexpr std::uint32_t QUICK = 0;           // the next byte may still come
// Exactly ESC_DELAY, the first value at which the decoder must stop waiting; one unit less still
// waits.
constexpr std::uint32_t LATE = ESC_DELAY;    // nothing more is coming

// Every key of the input, as the keyboard would take them: bytes that all
// arrived at once, then a pause long enough to end a lone Esc.
std::vector<std::uint16_t> keys_of(const std::string& input, KeyDialect dialect = KeyDialect::Xterm,
                                   std::span<const ExtraKey> extra = {}) {
  std::vector<std::uint16_t> keys;
  std::size_t at = 0;
  while (at < input.size()) {
    // The decoder sees everything that is left, not just one key's bytes, so it has to find the
    // end of the key itself and report it in used.
    const auto rest = bytes(input).subspan(at);
    KeyParse p = decode_key(rest, QUICK, dialect, extra);
    // Only input the decoder calls unfinished gets the second try, as if the pause had passed. A
    // lone 0x1b gives used 0 at QUICK, then 27 at LATE. Trying LATE first would hide a decoder
    // that waits when it need not.
    if (p.used == 0) p = decode_key(rest, LATE, dialect, extra);
    if (p.used == 0) break;  // would loop forever: a decoder fault
    // A zero code is a sequence that was recognised or skipped but types nothing, such as F11; its
    // bytes still count, so the loop moves past them.
    if (p.code) keys.push_back(p.code);
    at += p.used;
  }
  return keys;
}

// One row of a table: the bytes and the single key they must give. A code of 0 means that no key
// at all may come out.
struct Case {
  const char* what;
  std::string input;
  std::uint16_t code;
};

void expect_single_keys(const std::vector<Case>& cases, KeyDialect dialect = KeyDialect::Xterm) {
  for (const Case& c : cases) {
    const auto keys = keys_of(c.input, dialect);
    if (c.code == 0) {
      EXPECT_TRUE(keys.empty()) << c.what << " gave " << (keys.empty() ? 0 : keys[0]);
    } else {
      // ASSERT rather than EXPECT, because keys[0] is read next and the list may be empty. It
      // returns from this helper only: the remaining rows are skipped, but the calling test goes
      // on.
      ASSERT_EQ(keys.size(), 1u) << c.what;
      EXPECT_EQ(keys[0], c.code) << c.what;
    }
  }
}

// The extended codes are 128 plus the PC scan code: F1 is scan code 59, hence 187. Each modifier
// has its own run of ten, from 187 plain, 212 Shift, 222 Ctrl and 232 Alt. The modifier parameter
// is 1 plus a sum of Shift 1, Alt 2, Ctrl 4 and Meta 8, so ";7" is Alt and Ctrl; Alt wins, and F3
// becomes 232 + 2 = 234.
TEST(KeyDecoder, FunctionKeysWithTheirModifiers) {
  expect_single_keys({
      {"F1 (SS3)", "\x1bOP", 187},
      {"F2", "\x1bOQ", 188},
      {"F3", "\x1bOR", 189},
      {"F4", "\x1bOS", 190},
      {"F5", "\x1b[15~", 191},
      {"F6", "\x1b[17~", 192},
      {"F7", "\x1b[18~", 193},
      {"F8", "\x1b[19~", 194},
      {"F9", "\x1b[20~", 195},
      {"F10", "\x1b[21~", 196},
      {"F1 (vt220/PuTTY)", "\x1b[11~", 187},
      {"F4 (vt220/PuTTY)", "\x1b[14~", 190},
      {"F1 (Linux console)", "\x1b[[A", 187},
      {"F5 (Linux console)", "\x1b[[E", 191},
      {"Shift+F1", "\x1b[1;2P", 212},
      {"Shift+F1 (old xterm)", "\x1bO2P", 212},
      {"Shift+F5", "\x1b[15;2~", 216},
      {"Shift+F10", "\x1b[21;2~", 221},
      {"Ctrl+F1", "\x1b[1;5P", 222},
      {"Ctrl+F4", "\x1b[1;5S", 225},
      {"Ctrl+F10", "\x1b[21;5~", 231},
      {"Alt+F1", "\x1b[1;3P", 232},
      {"Alt+F10, the hot key", "\x1b[21;3~", 241},
      {"Meta counts as Alt", "\x1b[21;9~", 241},
      {"Ctrl+Shift+F2: Ctrl wins, as in the BIOS", "\x1b[1;6Q", 223},
      {"Ctrl+Alt+F3: Alt wins", "\x1b[1;7R", 234},
      {"Shift+F3 (Linux console, rxvt)", "\x1b[25~", 214},
      {"Shift+F10 (Linux console, rxvt)", "\x1b[34~", 221},
      {"Ctrl+F5 (rxvt)", "\x1b[15^", 226},
      {"Shift+F6 (rxvt $ form)", "\x1b[17$", 217},
      {"F11 is no PC key", "\x1b[23~", 0},
      {"Shift+F12 is no PC key", "\x1b[24;2~", 0},
  });
}

TEST(KeyDecoder, ShiftF1AndF2WhereTheyLookLikeF11AndF12) {
  // The same bytes give no key in the Xterm dialect, where they are F11 and F12, so only the
  // dialect can settle them.
  expect_single_keys({{"Shift+F1", "\x1b[23~", 212}, {"Shift+F2", "\x1b[24~", 213}},
                     KeyDialect::ShiftedAsF11);
  // The terminal's name picks the dialect. A wrong choice would either lose Shift+F1 and Shift+F2
  // or make F11 and F12 type them.
  EXPECT_EQ(dialect_for_term("linux"), KeyDialect::ShiftedAsF11);
  EXPECT_EQ(dialect_for_term("rxvt-unicode-256color"), KeyDialect::ShiftedAsF11);
  EXPECT_EQ(dialect_for_term("xterm-256color"), KeyDialect::Xterm);
  EXPECT_EQ(dialect_for_term("tmux-256color"), KeyDialect::Xterm);
  EXPECT_EQ(dialect_for_term(""), KeyDialect::Xterm);
}

// Shift is ignored on the cursor keys, while Ctrl either has a code of its own or drops the key:
// Ctrl+Left is 243, Ctrl+Up nothing. The Ctrl codes follow no order of the plain ones, so they
// can't be computed by an offset. Del is code 127, not to be confused with the byte 0x7f, which is
// Backspace and gives 8.
TEST(KeyDecoder, CursorAndEditingKeys) {
  expect_single_keys({
      {"Up", "\x1b[A", 200},
      {"Down", "\x1b[B", 208},
      {"Right", "\x1b[C", 205},
      {"Left", "\x1b[D", 203},
      {"Up (application mode)", "\x1bOA", 200},
      {"Left (application mode)", "\x1bOD", 203},
      {"Home", "\x1b[H", 199},
      {"End", "\x1b[F", 207},
      {"Home (application mode)", "\x1bOH", 199},
      {"End (application mode)", "\x1bOF", 207},
      {"Home (vt220)", "\x1b[1~", 199},
      {"End (vt220)", "\x1b[4~", 207},
      {"Home (rxvt)", "\x1b[7~", 199},
      {"End (rxvt)", "\x1b[8~", 207},
      {"Ins", "\x1b[2~", 210},
      {"Del", "\x1b[3~", 127},
      {"PgUp", "\x1b[5~", 201},
      {"PgDn", "\x1b[6~", 209},
      {"Shift+Tab", "\x1b[Z", 143},
      {"Ctrl+Left", "\x1b[1;5D", 243},
      {"Ctrl+Right", "\x1b[1;5C", 244},
      {"Ctrl+Left (rxvt)", "\x1bOd", 243},
      {"Ctrl+Right (rxvt)", "\x1bOc", 244},
      {"Ctrl+Home", "\x1b[1;5H", 247},
      {"Ctrl+End", "\x1b[1;5F", 245},
      {"Ctrl+PgUp", "\x1b[5;5~", 260},
      {"Ctrl+PgDn", "\x1b[6;5~", 246},
      {"Ctrl+Home (rxvt)", "\x1b[7^", 247},
      {"Shift+Left is Left", "\x1b[1;2D", 203},
      {"Shift+Up (rxvt) is Up", "\x1b[a", 200},
      {"Shift+Del is Del", "\x1b[3;2~", 127},
      {"Ctrl+Up: no PC key", "\x1b[1;5A", 0},
      {"Alt+Left: no PC key", "\x1b[1;3D", 0},
      {"Ctrl+Del: no PC key", "\x1b[3;5~", 0},
      {"keypad Enter", "\x1bOM", 13},
      {"keypad 7", "\x1bOw", '7'},
      {"keypad minus", "\x1bOm", '-'},
      {"keypad 5 without NumLock", "\x1b[E", 0},
  });
}

// Alt codes follow the rows of the keyboard, not the alphabet: Q to P are 144 to 153, A to L 158
// to 166, Z to M 172 to 178. Alt with a key outside the table must vanish whole; were only the Esc
// dropped, Alt+comma would type a comma.
TEST(KeyDecoder, ControlAndAltKeys) {
  // The NUL byte is built with a count because a plain "\0" literal would convert to an empty
  // string and test nothing.
  expect_single_keys({
      {"Ctrl+A", "\x01", 1},
      {"Ctrl+C", "\x03", 3},
      {"Ctrl+Z", "\x1a", 26},
      {"Tab", "\t", 9},
      {"Enter", "\r", 13},
      {"Ctrl+Enter", "\n", 10},
      {"Backspace (DEL byte)", "\x7f", 8},
      {"Backspace (^H byte)", "\x08", 8},
      {"Ctrl+Space / Ctrl+2", std::string(1, '\0'), 128},
      {"Ctrl+backslash", "\x1c", 28},
      {"lone Esc", "\x1b", 27},
      {"Alt+X", "\x1bx", 173},
      {"Alt+Shift+X", "\x1bX", 173},
      {"Alt+Q", "\x1bq", 144},
      {"Alt+P", "\x1bp", 153},
      {"Alt+A", "\x1b" "a", 158},
      {"Alt+L", "\x1bl", 166},
      {"Alt+Z", "\x1bz", 172},
      {"Alt+M", "\x1bm", 178},
      {"Alt+1", "\x1b" "1", 248},
      {"Alt+0", "\x1b" "0", 257},
      {"Alt+-", "\x1b-", 258},
      {"Alt+=", "\x1b=", 259},
      {"Alt+O, once nothing follows", "\x1bO", 152},
      {"Alt+comma: no PC key", "\x1b,", 0},
      {"Alt+Enter: no PC key", "\x1b\r", 0},
      {"Alt+Tab: no PC key", "\x1b\t", 0},
      {"Alt+Backspace: no PC key", "\x1b\x7f", 0},
      {"Alt+e-acute: no PC key", "\x1b\xc3\xa9", 0},
      // Keys sent with explicit modifiers (CSI u, modifyOtherKeys).
      {"CSI u Ctrl+A", "\x1b[97;5u", 1},
      {"CSI u Alt+X", "\x1b[120;3u", 173},
      {"CSI u Shift+Tab", "\x1b[9;2u", 143},
      {"modifyOtherKeys Alt+X", "\x1b[27;3;120~", 173},
      {"modifyOtherKeys Ctrl+Enter", "\x1b[27;5;13~", 10},
  });
}

// Characters above 127 share numbers with extended keys: 143 is both A-ring and Shift+Tab, 146
// both AE and Alt+E. typed_character_key keeps the two apart, so a typed character must go through
// it and never be returned as the bare code page byte.
TEST(KeyDecoder, Utf8BecomesCodePage437) {
  expect_single_keys({
      {"plain a", "a", 'a'},
      {"e-acute", "\xc3\xa9", typed_character_key(130)},
      {"A-ring, not Shift+Tab", "\xc3\x85", typed_character_key(143)},
      {"AE, not Alt+E", "\xc3\x86", typed_character_key(146)},
      {"u-umlaut", "\xc3\xbc", typed_character_key(129)},
      {"pound sign", "\xc2\xa3", typed_character_key(156)},
      {"box corner", "\xe2\x94\x8c", typed_character_key(218)},
      {"full block", "\xe2\x96\x88", typed_character_key(219)},
      {"greek alpha", "\xce\xb1", typed_character_key(224)},
      {"no-break space", "\xc2\xa0", typed_character_key(255)},
      {"smiley would be Ctrl+A: dropped", "\xe2\x98\xba", 0},
      {"euro sign: not in code page 437", "\xe2\x82\xac", 0},
      {"emoji (4 bytes)", "\xf0\x9f\x98\x80", 0},
      {"overlong slash", "\xc0\xaf", 0},
      {"lone continuation byte", "\x80", 0},
  });
  // A bad byte costs only itself: what follows still arrives.
  EXPECT_EQ(keys_of("\xc3" "a"), (std::vector<std::uint16_t>{'a'}));
  EXPECT_EQ(keys_of("\xe2\x94" "x"), (std::vector<std::uint16_t>{'x'}));
}

// Both sides of the time limit are pinned: at ESC_DELAY - 1 nothing may be used, at ESC_DELAY the
// whole fragment goes at once. If only part of it went, the remainder would show up as typed
// characters.
TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  struct Partial { const char* what; std::string input; };
  for (const Partial& p : std::vector<Partial>{{"Esc", "\x1b"},
                                               {"CSI", "\x1b["},
                                               {"CSI with parameters", "\x1b[1;5"},
                                               {"SS3", "\x1bO"},
                                               {"Linux F-key", "\x1b[["},
                                               {"UTF-8 lead", "\xc3"},
                                               {"UTF-8 3-byte", "\xe2\x94"},
                                               {"Alt+UTF-8", "\x1b\xc3"}}) {
    EXPECT_EQ(decode_key(bytes(p.input), QUICK).used, 0u) << p.what;
    EXPECT_EQ(decode_key(bytes(p.input), ESC_DELAY - 1).used, 0u) << p.what;
    // Once the delay is over, the bytes are taken (as Esc, Alt+O or nothing).
    EXPECT_EQ(decode_key(bytes(p.input), LATE).used, p.input.size()) << p.what;
  }
  EXPECT_EQ(decode_key(bytes("\x1b"), LATE).code, 27);
  EXPECT_EQ(decode_key(bytes("\x1b["), LATE).code, 0);  // Alt+[ is no PC key
}

// With many keys in one buffer, used has to stop exactly at each key's end. The endless sequence
// at the bottom is the exception to waiting: its 2 opening bytes and 5000 digits, 5002 in all, are
// used up even at QUICK, so that a buffer can't grow without limit.
TEST(KeyDecoder, KeysThatArriveTogether) {
  // Typed faster than the terminal flushes, keys arrive in one read.
  EXPECT_EQ(keys_of("ab\x1bOP\x1b[1;5Dz"),
            (std::vector<std::uint16_t>{'a', 'b', 187, 243, 'z'}));
  // Esc twice, then a letter: two Escs and the letter would read as Alt+letter.
  EXPECT_EQ(keys_of("\x1b\x1b"), (std::vector<std::uint16_t>{27, 27}));
  // The second Esc belongs to the x, giving Esc and then Alt+X (173), not two Escs and a plain x.
  EXPECT_EQ(keys_of("\x1b\x1bx"), (std::vector<std::uint16_t>{27, 173}));
  // A sequence broken off by a new Esc is dropped, the next key survives.
  EXPECT_EQ(keys_of("\x1b[1\x1bOQ"), (std::vector<std::uint16_t>{188}));
  // Alt+O right before F1 stays two keys.
  EXPECT_EQ(keys_of("\x1bO\x1bOP"), (std::vector<std::uint16_t>{152, 187}));
  // Unknown and private sequences (replies, focus events) are skipped whole.
  EXPECT_EQ(keys_of("\x1b[?1;2c" "a" "\x1b[I" "b" "\x1b[200~" "c"),
            (std::vector<std::uint16_t>{'a', 'b', 'c'}));
  // Garbage that never ends is cut off rather than waited for.
  EXPECT_EQ(decode_key(bytes("\x1b[" + std::string(5000, '1')), QUICK).used, 5002u);
}

// The keys of the input as it arrives one byte at a time, each byte soon
// after the one before, then a pause.
std::vector<std::uint16_t> keys_byte_by_byte(const std::string& input) {
  std::vector<std::uint16_t> keys;
  std::string pending;
  // Loops because one new byte can settle more than one key, for instance when it breaks off a
  // sequence and is a key itself. It stops when the decoder asks for more or nothing is left.
  auto take = [&](std::uint32_t since) {
    for (;;) {
      const KeyParse p = decode_key(bytes(pending), since);
      if (p.used == 0) return;
      if (p.code) keys.push_back(p.code);
      pending.erase(0, p.used);
      if (pending.empty()) return;
    }
  };
  for (char c : input) {
    pending.push_back(c);
    // Each prefix of a sequence is offered to the decoder, so anything it takes too early shows up
    // as extra keys. For Ctrl+Left, the bytes up to "5" must give used 0 and only the D completes
    // 243.
    take(QUICK);
  }
  // What is still pending after the last byte can only be settled by the pause, as a lone Esc
  // would be.
  if (!pending.empty()) take(LATE);
  return keys;
}

// However the bytes arrive, a sequence is one key (or, unknown, none),
// never cut into a key and typed characters; long ones too.
TEST(KeyDecoder, TheKeysDoNotDependOnHowTheBytesArrive) {
  const std::string inputs[] = {
      "\x1b[" + std::string(36, '0') + "1;5D" + "x",       // Ctrl+Left, its parameter padded
      "\x1b[?" + std::string(60, '1') + ";2c" + "ab",       // a long reply, skipped
      "\x1b[" + std::string(40, '1') + "~" + "z",           // a long unknown sequence
      "\x1b[1;5D\x1bOPq\x1b[200~",                        // short ones together
  };
  // Matched to inputs by index, and the loop runs over the size of inputs, so a new input needs
  // its entry here as well.
  const std::vector<std::uint16_t> expected[] = {{243, 'x'}, {'a', 'b'}, {'z'}, {243, 187, 'q'}};
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    EXPECT_EQ(keys_of(inputs[i]), expected[i]) << i;
    EXPECT_EQ(keys_byte_by_byte(inputs[i]), expected[i]) << i;
  }
}

// Here the modifiers come beside the key instead of inside its bytes, and with_held_keys merges
// them. Only plain codes are changed: F1 with Ctrl goes from 187 to 222, while 212 and 243 already
// carry a modifier and stay. A combination without a PC code keeps the plain key, so Ctrl+Up stays
// 200, whereas the same combination as an escape sequence gives nothing.
TEST(KeyDecoder, HeldKeysOnTheLinuxConsole) {
  constexpr std::uint16_t RSHIFT = 1, LSHIFT = 2, CTRL = 4, ALT = 8;
  struct Case { std::uint16_t code, held, want; };
  for (const Case& c : {Case{203, CTRL, 243}, Case{205, CTRL, 244}, Case{199, CTRL, 247},
                        Case{207, CTRL, 245}, Case{201, CTRL, 260}, Case{209, CTRL, 246},
                        Case{203, CTRL | LSHIFT, 243}, Case{203, 0, 203}, Case{203, RSHIFT, 203},
                        Case{203, ALT | CTRL, 203},  // Alt+arrows: no PC key, left as they came
                        Case{187, CTRL, 222}, Case{196, CTRL, 231}, Case{187, ALT, 232},
                        Case{196, ALT | CTRL, 241}, Case{212, CTRL, 212},  // already Shift+F1
                        Case{9, LSHIFT, 143}, Case{9, RSHIFT, 143}, Case{9, 0, 9},
                        Case{'a', CTRL, 'a'}, Case{243, CTRL, 243}, Case{200, CTRL, 200}})
    EXPECT_EQ(with_held_keys(c.code, c.held), c.want) << c.code << " held " << c.held;
}

TEST(KeyDecoder, TheTerminalDescriptionFillsGaps) {
  const std::vector<ExtraKey> extra = {{"\x1b[200z", 187}, {"\x1b[1~", 196}};
  EXPECT_EQ(keys_of("\x1b[200z", KeyDialect::Xterm, extra), (std::vector<std::uint16_t>{187}));
  // What the rules know wins over the description.
  EXPECT_EQ(keys_of("\x1b[1~", KeyDialect::Xterm, extra), (std::vector<std::uint16_t>{199}));
  // A prefix of a described sequence waits for its end.
  const std::vector<ExtraKey> long_key = {{"\x1b[=5z!", 190}};
  // The z would normally end a CSI sequence, which would then be skipped as unknown and leave the
  // "!" to be typed. The longer described key has to hold it back.
  EXPECT_EQ(decode_key(bytes("\x1b[=5z"), QUICK, KeyDialect::Xterm, long_key).used, 0u);
  EXPECT_EQ(keys_of("\x1b[=5z!", KeyDialect::Xterm, long_key), (std::vector<std::uint16_t>{190}));
}


// The kitty keyboard protocol with every key as an escape code, its event
// types, alternate keys and text: what each event types, and which keys
// that key go down or come up.
TEST(KeyDecoder, TheKittyProtocol) {
  // The defaults suit the rows for ordinary keys, which must report no held key at all.
  struct Kitty {
    const char* what;
    std::string input;
    std::uint16_t code;
    HeldKey held_key = HeldKey::None;
    bool held = false;
  };
  // The fields are key:shifted:base layout, then modifiers:event, then text. Text wins over the
  // shifted key, and that over the key itself. Modifiers are again 1 plus a sum, now with Meta 32,
  // Caps Lock 64 and Num Lock 128: 69 is Ctrl with Caps Lock, and the lock must not spoil Ctrl+C.
  // Event 2 is a repeat and types again; event 3 is a release and types nothing. In the last row
  // 252 decides the character, while base key 91 decides which held key it is.
  const std::vector<Kitty> cases = {
      {"a, with its text", "\x1b[97;;97u", 'a'},
      {"a, without text", "\x1b[97u", 'a'},
      {"a let go", "\x1b[97;1:3u", 0},
      {"a repeated", "\x1b[97;1:2;97u", 'a'},
      {"Shift+a: the text", "\x1b[97:65;2;65u", 'A'},
      {"Shift+1: the shifted key", "\x1b[49:33;2u", '!'},
      {"a German layout's o umlaut: its text", "\x1b[246;;246u", typed_character_key(0x94)},
      {"Ctrl+C: a key, no text", "\x1b[99;5u", KEY_CTRL_C},
      {"Ctrl+C with Caps Lock on", "\x1b[99;69u", KEY_CTRL_C},
      {"Alt+X", "\x1b[120;3u", KEY_ALT_X},
      {"Alt+X with Num Lock on", "\x1b[120;131u", KEY_ALT_X},
      {"Meta+X counts as Alt", "\x1b[120;33u", KEY_ALT_X},
      {"Enter", "\x1b[13u", KEY_ENTER},
      {"Esc", "\x1b[27u", KEY_ESC},
      {"Tab", "\x1b[9u", KEY_TAB},
      {"Shift+Tab", "\x1b[9;2u", KEY_SHIFT_TAB},
      {"Backspace", "\x1b[127u", KEY_BACKSPACE},
      {"Enter let go", "\x1b[13;1:3u", 0},
      {"F1", "\x1b[P", KEY_F1},
      {"F1 let go", "\x1b[1;1:3P", 0},
      {"Alt+F10", "\x1b[21;3~", 241},
      {"F5 repeated", "\x1b[15;1:2~", 191},
      {"F5 let go", "\x1b[15;1:3~", 0},
      {"Up", "\x1b[A", KEY_UP},
      {"Ctrl+Left", "\x1b[1;5D", KEY_CTRL_LEFT},
      {"Left let go", "\x1b[1;1:3D", 0},
      {"keypad 7", "\x1b[57406u", '7'},
      {"keypad Enter", "\x1b[57414u", KEY_ENTER},
      {"keypad Home", "\x1b[57423u", KEY_HOME},
      {"Caps Lock", "\x1b[57358u", 0},
      {"Right Shift down", "\x1b[57447;2u", 0, HeldKey::RightShift, true},
      {"Right Shift up", "\x1b[57447;1:3u", 0, HeldKey::RightShift, false},
      {"Right Shift held (repeat)", "\x1b[57447;2:2u", 0, HeldKey::RightShift, true},
      {"Left Shift down", "\x1b[57441;2u", 0, HeldKey::LeftShift, true},
      {"Left Ctrl down", "\x1b[57442;5u", 0, HeldKey::LeftCtrl, true},
      {"Right Ctrl up", "\x1b[57448;1:3u", 0, HeldKey::RightCtrl, false},
      {"Left Alt down", "\x1b[57443;3u", 0, HeldKey::LeftAlt, true},
      {"Right Alt (AltGr) down", "\x1b[57449;3u", 0, HeldKey::RightAlt, true},
      {"[ down types it", "\x1b[91;;91u", '[', HeldKey::LeftBracket, true},
      {"[ up", "\x1b[91;1:3u", 0, HeldKey::LeftBracket, false},
      {"] down", "\x1b[93u", ']', HeldKey::RightBracket, true},
      {"a layout's key in the place of [", "\x1b[252::91;;252u", typed_character_key(0x81), HeldKey::LeftBracket, true},
  };
  for (const Kitty& c : cases) {
    const KeyParse p = decode_key(bytes(c.input), QUICK);
    EXPECT_EQ(p.used, c.input.size()) << c.what;
    EXPECT_EQ(p.code, c.code) << c.what;
    EXPECT_EQ(p.held_key, c.held_key) << c.what;
    // The up or down state means something only when a held key is named.
    if (c.held_key != HeldKey::None) EXPECT_EQ(p.held, c.held) << c.what;
  }
}

// Answers arrive in the same stream as keys, so each must be used whole with code 0 or it would be
// typed into the program. The "?" is what tells the flags' answer from a key, as both end in u.
// Focus coming back is swallowed but not reported; only its loss is.
TEST(KeyDecoder, TheTerminalsAnswers) {
  struct Answer { const char* what; std::string input; TermReply reply; };
  for (const Answer& a : {Answer{"the kitty flags", "\x1b[?0u", TermReply::KeyboardFlags},
                          Answer{"the kitty flags pushed", "\x1b[?31u", TermReply::KeyboardFlags},
                          Answer{"xterm's attributes", "\x1b[?64;1;2;6;9;15;18;21;22c", TermReply::DeviceAttributes},
                          Answer{"the Linux console's", "\x1b[?6c", TermReply::DeviceAttributes},
                          Answer{"the window lost the keyboard", "\x1b[O", TermReply::FocusLost},
                          Answer{"... and has it again", "\x1b[I", TermReply::None},
                          Answer{"a private mode report", "\x1b[?1;2$y", TermReply::None}}) {
    const KeyParse p = decode_key(bytes(a.input), QUICK);
    EXPECT_EQ(p.used, a.input.size()) << a.what;
    EXPECT_EQ(p.code, 0) << a.what;
    EXPECT_EQ(p.reply, a.reply) << a.what;
  }
  // An answer among typed keys is one piece of the input.
  EXPECT_EQ(keys_of("a\x1b[?31u\x1b[?62;22cb"), (std::vector<std::uint16_t>{'a', 'b'}));
}

TEST(KeyDecoder, TheLinesOfHeldKeys) {
  // The argument is a mask with one bit per held key, at the position of its HeldKey value, so
  // several keys can be down at once.
  const auto bit = [](HeldKey k) { return 1u << static_cast<int>(k); };
  EXPECT_EQ(lines_of_held_keys(0), 0);
  EXPECT_EQ(lines_of_held_keys(bit(HeldKey::RightShift)), platform::LINE_RIGHT_SHIFT);
  // Either Ctrl key sets its own line and the shared LINE_CTRL, so both held give three lines.
  // Right Alt sets only the general LINE_ALT.
  EXPECT_EQ(lines_of_held_keys(bit(HeldKey::LeftCtrl)), platform::LINE_LEFT_CTRL | platform::LINE_CTRL);
  EXPECT_EQ(lines_of_held_keys(bit(HeldKey::LeftCtrl) | bit(HeldKey::RightCtrl)),
            platform::LINE_LEFT_CTRL | platform::LINE_RIGHT_CTRL | platform::LINE_CTRL);
  EXPECT_EQ(lines_of_held_keys(bit(HeldKey::RightAlt)), platform::LINE_ALT);
  // Checked for both brackets held together; a single bracket is not covered here.
  EXPECT_EQ(lines_of_held_keys(bit(HeldKey::LeftBracket) | bit(HeldKey::RightBracket)), platform::LINE_BRACKETS);
}

}  // namespace
}  // namespace kesmo::term

#include "platform/sdl/key_map.h"

#include "platform/key_codes.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/key_codes.h"

namespace kesmo::sdl {
namespace {

using Kind = KeyPress::Kind;

// One press and what it should become. The name is there for the failure message, and mod is the
// SDL modifier mask at the time of the press.
struct Case {
  const char* name;
  SDL_Scancode scancode;
  SDL_Keycode sym;
  std::uint16_t mod;
  KeyPress expected;
};

KeyPress code(std::uint16_t c) { return {Kind::Code, c}; }
// The press types something, but the character comes later as text input, so no code is carried
// here.
const KeyPress TEXT{Kind::Text, 0};
// A default-made KeyPress stands for a key that gives nothing.
const KeyPress NONE{};

constexpr std::uint16_t SHIFT = KMOD_LSHIFT, CTRL = KMOD_LCTRL, ALT = KMOD_LALT, NUM = KMOD_NUM;

TEST(KeyMap, KeysAsThePcGaveThem) {
  // Many codes are 128 plus the PC scan code: Alt+X is 128 + 45 = 173, F1 is 128 + 59 = 187,
  // Ctrl+PgUp is 128 + 132 = 260. Delete (127) and Ctrl+2 (128) are exceptions. Ctrl with a letter
  // gives the low five bits, so 'c' becomes 3. Letters follow the symbol, so the Q key on AZERTY
  // counts as A; a symbol outside the Latin letters, such as 0x447, falls back to the scancode. On
  // the keypad Shift reverses the effect of Num Lock, while Ctrl gives navigation even with Num
  // Lock on.
  const std::vector<Case> cases = {
      // Typed text comes from text input.
      {"a", SDL_SCANCODE_A, 'a', 0, TEXT},
      {"Shift+a", SDL_SCANCODE_A, 'a', SHIFT, TEXT},
      {"AltGr+q (@ on a German layout)", SDL_SCANCODE_Q, 'q', KMOD_MODE, TEXT},
      {"5", SDL_SCANCODE_5, '5', 0, TEXT},
      {"space", SDL_SCANCODE_SPACE, ' ', 0, TEXT},
      {"comma", SDL_SCANCODE_COMMA, ',', 0, TEXT},
      // Control characters.
      {"Ctrl+A", SDL_SCANCODE_A, 'a', CTRL, code(1)},
      {"Ctrl+C", SDL_SCANCODE_C, 'c', KMOD_RCTRL, code(3)},
      {"Ctrl+Z", SDL_SCANCODE_Z, 'z', CTRL | SHIFT, code(26)},
      {"Ctrl+2 (NUL)", SDL_SCANCODE_2, '2', CTRL, code(128)},
      {"Ctrl+6", SDL_SCANCODE_6, '6', CTRL, code(30)},
      {"Ctrl+-", SDL_SCANCODE_MINUS, '-', CTRL, code(31)},
      {"Ctrl+[", SDL_SCANCODE_LEFTBRACKET, '[', CTRL, code(27)},
      {"Ctrl+\\", SDL_SCANCODE_BACKSLASH, '\\', CTRL, code(28)},
      {"Ctrl+]", SDL_SCANCODE_RIGHTBRACKET, ']', CTRL, code(29)},
      {"Ctrl+3", SDL_SCANCODE_3, '3', CTRL, NONE},
      {"Ctrl+Space", SDL_SCANCODE_SPACE, ' ', CTRL, code(32)},
      // Alt+letters by the letter on the key, whatever the layout.
      {"Alt+X", SDL_SCANCODE_X, 'x', ALT, code(173)},
      {"Right Alt+X", SDL_SCANCODE_X, 'x', KMOD_RALT, code(173)},
      {"Alt+Q", SDL_SCANCODE_Q, 'q', ALT, code(144)},
      {"Alt+P", SDL_SCANCODE_P, 'p', ALT, code(153)},
      {"Alt+A", SDL_SCANCODE_A, 'a', ALT, code(158)},
      {"Alt+L", SDL_SCANCODE_L, 'l', ALT, code(166)},
      {"Alt+Z", SDL_SCANCODE_Z, 'z', ALT, code(172)},
      {"Alt+M", SDL_SCANCODE_M, 'm', ALT, code(178)},
      {"Alt+H", SDL_SCANCODE_H, 'h', ALT | SHIFT, code(163)},
      {"Alt+A on AZERTY (the Q key)", SDL_SCANCODE_Q, 'a', ALT, code(158)},
      {"Ctrl+Q on AZERTY (the A key)", SDL_SCANCODE_A, 'q', CTRL, code(17)},
      {"Alt+X on a Cyrillic layout", SDL_SCANCODE_X, 0x447, ALT, code(173)},
      {"Alt+1", SDL_SCANCODE_1, '1', ALT, code(248)},
      {"Alt+0", SDL_SCANCODE_0, '0', ALT, code(257)},
      {"Alt+-", SDL_SCANCODE_MINUS, '-', ALT, code(258)},
      {"Alt+=", SDL_SCANCODE_EQUALS, '=', ALT, code(259)},
      {"Alt+;", SDL_SCANCODE_SEMICOLON, ';', ALT, NONE},
      {"Alt+Space", SDL_SCANCODE_SPACE, ' ', ALT, code(32)},
      // Function keys.
      {"F1", SDL_SCANCODE_F1, SDLK_F1, 0, code(187)},
      {"F10", SDL_SCANCODE_F10, SDLK_F10, 0, code(196)},
      {"Shift+F1", SDL_SCANCODE_F1, SDLK_F1, SHIFT, code(212)},
      {"Shift+F10", SDL_SCANCODE_F10, SDLK_F10, KMOD_RSHIFT, code(221)},
      {"Ctrl+F1", SDL_SCANCODE_F1, SDLK_F1, CTRL, code(222)},
      {"Ctrl+F10", SDL_SCANCODE_F10, SDLK_F10, CTRL, code(231)},
      {"Alt+F1", SDL_SCANCODE_F1, SDLK_F1, ALT, code(232)},
      {"Alt+F10", SDL_SCANCODE_F10, SDLK_F10, ALT, code(241)},
      {"F11", SDL_SCANCODE_F11, SDLK_F11, 0, NONE},
      // Editing and movement.
      {"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, 0, code(13)},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, NUM, code(13)},
      {"Ctrl+Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, CTRL, code(10)},
      {"Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, code(27)},
      {"Shift+Esc", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, SHIFT, code(27)},
      {"Tab", SDL_SCANCODE_TAB, SDLK_TAB, 0, code(9)},
      {"Shift+Tab", SDL_SCANCODE_TAB, SDLK_TAB, SHIFT, code(143)},
      {"Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, code(8)},
      {"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, CTRL, code(127)},
      {"Delete", SDL_SCANCODE_DELETE, SDLK_DELETE, 0, code(127)},
      {"Insert", SDL_SCANCODE_INSERT, SDLK_INSERT, 0, code(210)},
      {"Home", SDL_SCANCODE_HOME, SDLK_HOME, 0, code(199)},
      {"End", SDL_SCANCODE_END, SDLK_END, SHIFT, code(207)},
      {"PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, 0, code(201)},
      {"PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, code(209)},
      {"Up", SDL_SCANCODE_UP, SDLK_UP, 0, code(200)},
      {"Down", SDL_SCANCODE_DOWN, SDLK_DOWN, 0, code(208)},
      {"Left", SDL_SCANCODE_LEFT, SDLK_LEFT, 0, code(203)},
      {"Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, 0, code(205)},
      {"Ctrl+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, CTRL, code(243)},
      {"Ctrl+Right", SDL_SCANCODE_RIGHT, SDLK_RIGHT, CTRL, code(244)},
      {"Ctrl+End", SDL_SCANCODE_END, SDLK_END, CTRL, code(245)},
      {"Ctrl+PgDn", SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, CTRL, code(246)},
      {"Ctrl+Home", SDL_SCANCODE_HOME, SDLK_HOME, CTRL, code(247)},
      {"Ctrl+PgUp", SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, CTRL, code(260)},
      {"Ctrl+Up", SDL_SCANCODE_UP, SDLK_UP, CTRL, NONE},
      {"Alt+Left", SDL_SCANCODE_LEFT, SDLK_LEFT, ALT, NONE},
      // The keypad: navigation without Num Lock (or with Shift), digits with it.
      {"keypad 7", SDL_SCANCODE_KP_7, SDLK_KP_7, 0, code(199)},
      {"keypad 3", SDL_SCANCODE_KP_3, SDLK_KP_3, 0, code(209)},
      {"keypad .", SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 0, code(127)},
      {"keypad 0", SDL_SCANCODE_KP_0, SDLK_KP_0, 0, code(210)},
      {"keypad 5", SDL_SCANCODE_KP_5, SDLK_KP_5, 0, NONE},
      {"keypad 7, Num Lock", SDL_SCANCODE_KP_7, SDLK_KP_7, NUM, TEXT},
      {"keypad 7, Num Lock and Shift", SDL_SCANCODE_KP_7, SDLK_KP_7, NUM | SHIFT, code(199)},
      {"keypad 7, Shift", SDL_SCANCODE_KP_7, SDLK_KP_7, SHIFT, TEXT},
      {"Ctrl+keypad 4", SDL_SCANCODE_KP_4, SDLK_KP_4, CTRL | NUM, code(243)},
      {"keypad +", SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 0, TEXT},
      {"Alt+keypad 6", SDL_SCANCODE_KP_6, SDLK_KP_6, ALT, {Kind::AltDigit, 6}},
      // Break, and keys that give nothing.
      {"Ctrl+Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, CTRL, {Kind::Break, 0}},
      {"Ctrl+Scroll Lock", SDL_SCANCODE_SCROLLLOCK, SDLK_SCROLLLOCK, CTRL, {Kind::Break, 0}},
      {"Pause", SDL_SCANCODE_PAUSE, SDLK_PAUSE, 0, NONE},
      {"Left Shift", SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, SHIFT, NONE},
      {"Caps Lock", SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 0, NONE},
      {"Super", SDL_SCANCODE_LGUI, SDLK_LGUI, 0, NONE},
      {"Print Screen", SDL_SCANCODE_PRINTSCREEN, SDLK_PRINTSCREEN, 0, NONE},
  };
  for (const Case& c : cases) {
    const KeyPress got = map_key(c.scancode, c.sym, c.mod);
    // Kind and code are compared separately, so a row expecting TEXT or NONE also requires the
    // code to be 0.
    EXPECT_EQ(got.kind, c.expected.kind) << c.name;
    EXPECT_EQ(got.code, c.expected.code) << c.name;
  }
}

// The modifier keys as keying lines: an edge at each event's time; a key
// typed with one held makes that press no keying (a release at once, none
// when the key really goes up).
TEST(KeyMap, ModifierKeysGiveTimedEdgesAndATypedPressIsReleasedAtOnce) {
  using platform::LineEdge;
  // The last argument of key_down and key_up is the time of the event, and the one before it in
  // key_down is the auto-repeat flag.
  KeyTranslator keys;
  keys.key_down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, false, 1000);
  keys.key_down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, true, 1500);  // auto-repeat: nothing
  keys.key_up(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, 2000);
  keys.key_down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, false, 3000);
  keys.key_down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_RSHIFT | KMOD_LCTRL, false, 3100);
  // Typing A while both modifiers are held shows that they were meant as a shortcut. Their lines
  // are released here, at 3500, and the real releases at 3800 and 4000 then add no edge.
  keys.key_down(SDL_SCANCODE_A, 'a', KMOD_RSHIFT | KMOD_LCTRL, false, 3500);  // Shift+Ctrl+A
  keys.key_down(SDL_SCANCODE_A, 'a', KMOD_RSHIFT | KMOD_LCTRL, true, 3600);
  keys.key_up(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_RSHIFT, 3800);
  keys.key_up(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, 4000);
  keys.key_down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, false, 5000);
  // Caps Lock types nothing, so the held Shift still counts as keying and its release comes at its
  // real time, 5500.
  keys.key_down(SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, KMOD_RSHIFT, false, 5100);  // types nothing
  keys.key_up(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, 0, 5500);
  std::vector<LineEdge> got;
  // take_edge hands out the oldest edge first and returns false once none is left, which ends the
  // loop.
  for (LineEdge e; keys.take_edge(e);) got.push_back(e);
  // Each entry holds the line, whether it went down, the time, and a mark that is true for a
  // release forced by a typed key. One press of Left Ctrl gives two edges, since it drives both
  // the common Ctrl line and its own.
  const std::vector<LineEdge> expected = {
      {platform::LINE_RIGHT_SHIFT, true, 1000, false}, {platform::LINE_RIGHT_SHIFT, false, 2000, false},
      {platform::LINE_RIGHT_SHIFT, true, 3000, false}, {platform::LINE_CTRL, true, 3100, false},
      {platform::LINE_LEFT_CTRL, true, 3100, false},  // the Left Ctrl key on its own too
      {platform::LINE_RIGHT_SHIFT, false, 3500, true}, {platform::LINE_CTRL, false, 3500, true},
      {platform::LINE_LEFT_CTRL, false, 3500, true},
      {platform::LINE_RIGHT_SHIFT, true, 5000, false}, {platform::LINE_RIGHT_SHIFT, false, 5500, false},
  };
  EXPECT_EQ(got, expected);
  // The forced releases concern the edges; the modifier state goes back to 0 because each key was
  // also let go.
  EXPECT_EQ(keys.shift_state(), 0);
}

TEST(KeyMap, ShiftStateBitsFollowEachModifierKey) {
  KeyTranslator keys;
  // For a modifier key the result says whether anything changed, so the first press gives true and
  // its repeat gives false.
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, false));
  EXPECT_EQ(keys.shift_state(), SHIFT_RIGHT);  // Right Shift alone: bit 0 only
  EXPECT_FALSE(keys.key_down(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_RSHIFT, true));  // repeats change nothing
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_SHIFT, false));
  EXPECT_EQ(keys.shift_state(), SHIFT_RIGHT | SHIFT_LEFT);
  EXPECT_TRUE(keys.key_up(SDL_SCANCODE_RSHIFT, SDLK_RSHIFT, KMOD_LSHIFT));
  EXPECT_EQ(keys.shift_state(), SHIFT_LEFT);
  EXPECT_TRUE(keys.key_up(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, 0));
  EXPECT_EQ(keys.shift_state(), 0);

  // Either Ctrl or Alt key holds its bit; both must be let go. The two
  // Ctrl keys also have bits of their own (a paddle's two sides).
  keys.key_down(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL, false);
  EXPECT_EQ(keys.shift_state(), SHIFT_CTRL | platform::LINE_LEFT_CTRL);
  keys.key_down(SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_CTRL, false);
  EXPECT_TRUE(keys.key_up(SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_RCTRL));
  // The common Ctrl bit stays because the right key is still down, while the bit of the left key
  // alone is gone.
  EXPECT_EQ(keys.shift_state(), SHIFT_CTRL | platform::LINE_RIGHT_CTRL);
  keys.key_down(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT, false);
  EXPECT_EQ(keys.shift_state(), SHIFT_CTRL | SHIFT_ALT | platform::LINE_RIGHT_CTRL);
  // Modifier keys change the state but put no code in the queue.
  EXPECT_FALSE(keys.has_key());

  // Losing the focus lets go of everything.
  EXPECT_TRUE(keys.focus_lost());
  EXPECT_EQ(keys.shift_state(), 0);
  // The second loss of focus finds nothing held and reports no change.
  EXPECT_FALSE(keys.focus_lost());
}

TEST(KeyMap, TextInputAfterACodeIsNotTypedTwice) {
  KeyTranslator keys;
  // Alt+X: the X server also sends the text "x", which must not arrive.
  keys.key_down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false);
  // This press queues 173 at once, so the text event after it is dropped. Without that the program
  // would read Alt+X and then a stray 'x'.
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_X, 'x', KMOD_LALT, false));
  EXPECT_FALSE(keys.text("x"));
  EXPECT_EQ(keys.take_key(), 173);
  EXPECT_EQ(keys.take_key(), 0);
  keys.key_up(SDL_SCANCODE_X, 'x', KMOD_LALT);
  keys.key_up(SDL_SCANCODE_LALT, SDLK_LALT, 0);

  // A plain key's text arrives, mapped to code page 437; from 128 up as a
  // typed character, never as the program key of the same number.
  EXPECT_FALSE(keys.key_down(SDL_SCANCODE_E, 'e', 0, false));
  // The two UTF-8 bytes are one character, U+00E9, which has number 130 in code page 437.
  EXPECT_TRUE(keys.text("\xC3\xA9"));  // é
  EXPECT_EQ(keys.take_key(), typed_character_key(130));
  // One text event can carry several characters, and each is queued separately in order. Those
  // below 128 stay plain codes and 205 is marked as a typed character, because 205 by itself is
  // the Right key in the table above.
  EXPECT_TRUE(keys.text("A\xE2\x95\x90z"));  // A═z, as an input method may send it
  EXPECT_EQ(keys.take_key(), 'A');
  EXPECT_EQ(keys.take_key(), typed_character_key(205));  // not Right
  EXPECT_EQ(keys.take_key(), 'z');
  // Characters without a usable code page 437 number are dropped, and the result is false because
  // nothing was queued.
  EXPECT_FALSE(keys.text("\xE2\x82\xAC"));  // € has no code page 437 form
  EXPECT_FALSE(keys.text("\xE2\x98\xBA"));  // ☺ is code 1 there: it would be Ctrl+A
  EXPECT_FALSE(keys.has_key());
}

TEST(KeyMap, AccentedLettersAreCharactersNotProgramKeys) {
  // ü, Å and Æ share their code page 437 numbers with the escape-all code,
  // Shift+Tab and Alt+E.
  struct Case { const char* utf8; std::uint8_t cp437; std::uint16_t program_key; };
  for (const Case& c : {Case{"\xC3\xBC", 129, 129}, Case{"\xC3\x85", 143, 143}, Case{"\xC3\x86", 146, 146},
                        Case{"\xC3\x9C", 154, 154}}) {
    KeyTranslator keys;
    // The key in the place of [ is also a keying line; its character comes as text.
    keys.key_down(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0, false);
    ASSERT_TRUE(keys.text(c.utf8)) << int(c.cp437);
    const std::uint16_t key = keys.take_key();
    EXPECT_NE(key, c.program_key);
    EXPECT_EQ(key & 0xFF00, TYPED_CHARACTER) << key;
    EXPECT_EQ(key & 0xFF, c.cp437);
  }
}

// A VBand paddle types [ and ]: each key is a keying line that goes down and
// up at its own times, and still types its character. Shift held to type
// { was pressed to type; the bracket key's own press keys all the same.
TEST(KeyMap, TheBracketKeysAreKeyingLines) {
  KeyTranslator keys;
  platform::LineEdge e;
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0, false, 100));
  EXPECT_TRUE(keys.text("["));
  EXPECT_EQ(keys.take_key(), '[');
  ASSERT_TRUE(keys.take_edge(e));
  EXPECT_EQ(e, (platform::LineEdge{platform::LINE_LEFT_BRACKET, true, 100, false}));
  EXPECT_FALSE(keys.key_down(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0, true, 150));  // repeat
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0, false, 200));
  EXPECT_TRUE(keys.key_up(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, 0, 300));
  EXPECT_EQ(keys.shift_state(), platform::LINE_RIGHT_BRACKET);
  ASSERT_TRUE(keys.take_edge(e));
  EXPECT_EQ(e, (platform::LineEdge{platform::LINE_RIGHT_BRACKET, true, 200, false}));
  ASSERT_TRUE(keys.take_edge(e));
  EXPECT_EQ(e, (platform::LineEdge{platform::LINE_LEFT_BRACKET, false, 300, false}));
  EXPECT_TRUE(keys.key_up(SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, 0, 400));
  ASSERT_TRUE(keys.take_edge(e));
  EXPECT_EQ(e, (platform::LineEdge{platform::LINE_RIGHT_BRACKET, false, 400, false}));

  keys.key_down(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT, false, 500);
  keys.key_down(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, KMOD_LSHIFT, false, 600);
  std::vector<platform::LineEdge> edges;
  while (keys.take_edge(e)) edges.push_back(e);
  EXPECT_EQ(edges, (std::vector<platform::LineEdge>{{platform::LINE_LEFT_SHIFT, true, 500, false},
                                                    {platform::LINE_LEFT_BRACKET, true, 600, false},
                                                    {platform::LINE_LEFT_SHIFT, false, 600, true}}));
  EXPECT_TRUE(keys.focus_lost(700));
  EXPECT_EQ(keys.shift_state(), 0);
}

TEST(KeyMap, AltWithKeypadDigitsTypesACharacter) {
  KeyTranslator keys;
  keys.key_down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false);
  // The symbol passed is the one for keypad 1 each time, so the digits must come from the
  // scancodes. They build a decimal number: 1, then 13, then 130. Nothing is queued until Alt goes
  // up.
  for (SDL_Scancode sc : {SDL_SCANCODE_KP_1, SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_0})
    EXPECT_FALSE(keys.key_down(sc, SDLK_KP_1, KMOD_LALT, false));
  EXPECT_FALSE(keys.has_key());
  // Letting go of Alt finishes the number and queues it, marked as a typed character because it is
  // 128 or more.
  EXPECT_TRUE(keys.key_up(SDL_SCANCODE_LALT, SDLK_LALT, 0));
  EXPECT_EQ(keys.take_key(), typed_character_key(130));
  EXPECT_EQ(keys.shift_state(), 0);

  // 321 is 65 modulo 256, as on the PC; another key in between cancels.
  keys.key_down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false);
  for (SDL_Scancode sc : {SDL_SCANCODE_KP_3, SDL_SCANCODE_KP_2, SDL_SCANCODE_KP_1})
    keys.key_down(sc, SDLK_KP_1, KMOD_LALT, false);
  keys.key_up(SDL_SCANCODE_LALT, SDLK_LALT, 0);
  // 321 - 256 = 65, which is below 128 and therefore arrives as a plain 'A' without the mark.
  EXPECT_EQ(keys.take_key(), 'A');
  keys.key_down(SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, false);
  keys.key_down(SDL_SCANCODE_KP_6, SDLK_KP_6, KMOD_LALT, false);
  // F1 throws away the 6 already entered and queues its own code, 128 + 104 = 232. Releasing Alt
  // then has no number left to deliver.
  keys.key_down(SDL_SCANCODE_F1, SDLK_F1, KMOD_LALT, false);
  keys.key_up(SDL_SCANCODE_LALT, SDLK_LALT, 0);
  EXPECT_EQ(keys.take_key(), 232);  // Alt+F1, and no character
  EXPECT_EQ(keys.take_key(), 0);
}

TEST(KeyMap, CtrlBreakIsABreakNotAKey) {
  KeyTranslator keys;
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, false));
  // Holding the key down does not raise a second Break, unlike ordinary keys, whose repeats are
  // queued.
  EXPECT_FALSE(keys.key_down(SDL_SCANCODE_PAUSE, SDLK_PAUSE, KMOD_LCTRL, true));
  EXPECT_FALSE(keys.has_key());
  // The Break is kept apart from the key queue, and taking it clears it, so the next call returns
  // false.
  EXPECT_TRUE(keys.take_break());
  EXPECT_FALSE(keys.take_break());
  // Keys repeat as the PC's did.
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_F2, SDLK_F2, 0, false));
  EXPECT_TRUE(keys.key_down(SDL_SCANCODE_F2, SDLK_F2, 0, true));
  // The press and its repeat each queued 128 + 60 = 188.
  EXPECT_EQ(keys.take_key(), 188);
  EXPECT_EQ(keys.take_key(), 188);
}

}  // namespace
}  // namespace kesmo::sdl

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/sim/script.h"
#include "platform/key_codes.h"
#include "support/sim.h"

namespace kesmo::sim {
namespace {

TEST(ScriptKeys, NamesGiveThePcKeyCodes) {
  const std::pair<const char*, int> cases[] = {
      {"F1", 187},      {"F10", 196},   {"Shift-F1", 212}, {"Ctrl-F10", 231}, {"Alt-F10", 241},
      {"Alt-X", 173},   {"Alt-Q", 144}, {"Alt-P", 153},    {"Alt-A", 158},    {"Alt-M", 178},
      {"Alt-1", 248},   {"Alt-0", 257}, {"Ctrl-C", 3},     {"Ctrl-Left", 243}, {"Ctrl-PgUp", 260},
      {"Esc", 27},      {"Enter", 13},  {"Tab", 9},        {"BTab", 143},     {"Backspace", 8},
      {"Home", 199},    {"End", 207},   {"PgUp", 201},     {"PgDn", 209},     {"Up", 200},
      {"Down", 208},    {"Left", 203},  {"Right", 205},    {"Ins", 210},      {"Del", 127},
      {"515", 515},     {"esc", 27},
  };
  for (auto [name, code] : cases) {
    auto got = key_code_for_name(name);
    ASSERT_TRUE(got.has_value()) << name;
    EXPECT_EQ(*got, code) << name;
  }
  EXPECT_FALSE(key_code_for_name("F11").has_value());
  EXPECT_FALSE(key_code_for_name("0").has_value());
  EXPECT_FALSE(key_code_for_name("70000").has_value());
}

TEST(ScriptParse, RejectsMalformedLinesWithTheirNumber) {
  const std::pair<const char*, const char*> cases[] = {
      {"wait\n", "line 1"},
      {"wait 10\nkey F99\n", "line 2"},
      {"key Esc\nclock 5\n", "line 2"},
      {"hold shift\n", "line 1"},
      {"dcd 3 on\n", "line 1"},
      {"port 1 gone\n", "line 1"},
      {"screen now\n", "line 1"},
      {"frobnicate\n", "line 1"},
      {"pass 0\n", "line 1"},
      {"clock 4,294,967,296\n", "line 1"},  // one more than 32 bits hold
      {"wait 12345678901\n", "line 1"},
      {"wait ,\n", "line 1"},
      {"env PATH /bin\n", "line 1"},  // only the folders of Kesmo's own files
      {"env HOME\n", "line 1"},
  };
  for (auto [source, where] : cases) {
    std::vector<ScriptCommand> commands;
    std::string error;
    EXPECT_FALSE(parse_script(source, commands, error)) << source;
    EXPECT_NE(error.find(where), std::string::npos) << error;
  }
}

// Numbers as the README writes them, with thousands separators.
TEST(ScriptParse, NumbersWithSeparators) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script("clock 1,073,741,824\nwait 4,294,967,295\npass 5_303\n", commands, error)) << error;
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].number, 1'073'741'824u);
  EXPECT_EQ(commands[1].number, 4'294'967'295u);
  EXPECT_EQ(commands[2].number, 5'303u);
}

TEST(ScriptParse, CommentsBlanksAndTypedText) {
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script("# a comment\n\nclock 1,000\nwait 200 # trailing\ntype CQ # de\n", commands, error))
      << error;
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[0].number, 1000u);
  EXPECT_EQ(commands[1].number, 200u);
  EXPECT_EQ(commands[2].text, "CQ # de");  // typed text is taken whole
}

// The machine's own folders are the current one until a script names a
// home; the real environment never reaches them.
TEST(ScriptDriver, EnvGivesTheMachineAHome) {
  SimMachine& m = test::sim();
  m.reset();
  EXPECT_EQ(m.config_directory(), "");
  EXPECT_EQ(m.state_directory(), "");
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script("env HOME home\nenv XDG_DATA_HOME /var/data\n", commands, error)) << error;
  ScriptDriver driver(m, commands, stdout);
  driver.start();
  EXPECT_EQ(m.config_directory(), "home/.config/kesmo");
  EXPECT_EQ(m.state_directory(), "/var/data/kesmo");
  m.reset();
  EXPECT_EQ(m.config_directory(), "");
}

// A stand-in program: it waits in a loop, echoing each key it reads at the
// top-left corner, the way a real waiting loop would see the machine.
TEST(ScriptDriver, RunsCommandsAtTheirVirtualTimes) {
  SimMachine& m = test::sim();
  m.reset();
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script("clock 5000\npass 10\nwait 100\ntype A\u00e9\nhold rshift\nwait 50\nrelease rshift\n"
                           "dcd 1 on\nport 2 absent\nscreen\nsignals\nwait 10\n",
                           commands, error))
      << error;
  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&buffer, &size);
  ScriptDriver driver(m, commands, out);
  driver.start();
  EXPECT_EQ(m.now(), 5000u);

  std::vector<std::pair<FineTime, std::uint16_t>> seen_keys;
  std::vector<std::pair<FineTime, std::uint16_t>> shift_changes;
  std::uint16_t shift = 0;
  bool running = true;
  m.set_wait_hook([&] { running = driver.step(); });
  platform::speaker().tone_on(5005, 1356);
  while (running) {
    for (std::uint16_t k; (k = platform::keyboard().read_key()) != 0;) {
      seen_keys.push_back({m.now(), k});
      const std::uint16_t cell = static_cast<std::uint16_t>(0x0700 | k);
      platform::display().write_cells(static_cast<std::uint16_t>(seen_keys.size() - 1), {&cell, 1});
    }
    if (platform::keyboard().shift_state() != shift) {
      shift = platform::keyboard().shift_state();
      shift_changes.push_back({m.now(), shift});
    }
    platform::clock().wait(platform::WAIT_FOREVER);
  }
  std::fclose(out);
  std::string printed(buffer, size);
  std::free(buffer);
  // The screen was written, but no log of the calls piles up.
  EXPECT_TRUE(m.take_display_calls().empty());

  ASSERT_EQ(seen_keys.size(), 2u);
  EXPECT_EQ(seen_keys[0], (std::pair<FineTime, std::uint16_t>{5100, 'A'}));
  EXPECT_EQ(seen_keys[1].second, typed_character_key(0x82));  // é in code page 437
  ASSERT_EQ(shift_changes.size(), 2u);
  EXPECT_EQ(shift_changes[0], (std::pair<FineTime, std::uint16_t>{5100, 1}));
  EXPECT_EQ(shift_changes[1], (std::pair<FineTime, std::uint16_t>{5150, 0}));
  EXPECT_TRUE(m.carrier_detect(1));
  EXPECT_FALSE(m.present(2));

  const std::string first_row = "A\u00e9" + std::string(78, ' ') + "\n";
  EXPECT_EQ(printed.substr(0, first_row.size()), first_row);
  EXPECT_NE(printed.find("cursor 0 0\n5005 tone on 1356\n"), std::string::npos) << printed;
  m.reset();
}

// The paddle lines: each Ctrl key on its own (with the shared Ctrl bit
// while either is held), and DSR and CTS of a port.
TEST(ScriptDriver, PaddleLines) {
  SimMachine& m = test::sim();
  m.reset();
  std::vector<ScriptCommand> commands;
  std::string error;
  ASSERT_TRUE(parse_script("hold lctrl\nhold rctrl\nrelease lctrl\ndsr 1 on\ncts 2 on\n", commands, error)) << error;
  std::vector<std::uint16_t> seen;
  std::vector<std::pair<bool, bool>> lines;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    // One command at a time, as the driver runs them between waits.
    ScriptDriver one(m, {commands[i]}, nullptr);
    one.start();
    seen.push_back(platform::keyboard().shift_state());
    lines.push_back({platform::serial().data_set_ready(1), platform::serial().clear_to_send(2)});
  }
  const std::vector<std::uint16_t> expected = {0x104, 0x304, 0x204, 0x204, 0x204};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(lines.back(), (std::pair<bool, bool>{true, true}));
  EXPECT_EQ(lines[3], (std::pair<bool, bool>{true, false}));
  EXPECT_FALSE(m.clear_to_send(1));
  m.reset();
  EXPECT_FALSE(m.data_set_ready(1));
}

}  // namespace
}  // namespace kesmo::sim

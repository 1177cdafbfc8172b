#include "settings/config_file.h"

#include <sys/resource.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/break_state.h"
#include "base/settings_changed.h"
#include "menus/menu_system.h"
#include "morse/timing.h"
#include "print/printer_config.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "settings/colours.h"
#include "settings/look_and_feel.h"
#include "settings/modes.h"
#include "shell/startup.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "support/fresh_start.h"
#include "support/sim.h"
#include "text/scratch_dir.h"
#include "text/section_files.h"
#include "text/text_sources.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::write_file;

using Snapshot = std::map<std::string, std::string>;

// Every setting the file holds, read through the modules that own them.
Snapshot snapshot() {
  static const char* const LOOK_NAMES[LOOK_AND_FEEL_COUNT] = {
      "tweet", "snow", "intensity", "boxes tweeting", "boxes horizontal", "boxes vertical",
      "boxes shadowed", "menus tweeting", "menus exploding", "menus shadowed"};
  Snapshot s;
  for (int setting = 0; setting < LOOK_AND_FEEL_COUNT; ++setting)
    s[std::string("look ") + LOOK_NAMES[setting]] = std::string(1, static_cast<char>(look_and_feel_setting(setting)));
  std::string colours;
  for (int item = 0; item < colour_item_count(); ++item)
    for (int set = 0; set < COLOUR_SET_COUNT; ++set) colours += std::to_string(colour_attribute(item, set)) + " ";
  s["colour table"] = colours;
  s["colour set"] = std::to_string(select_colour_set(-1));
  s["border item"] = std::to_string(set_border_item(-1));
  s["hot key"] = std::to_string(set_hot_key(-1));
  s["flashing"] = std::string(1, static_cast<char>(flashing_setting(-1)));
  s["tone"] = std::string(1, static_cast<char>(tone_setting(-1)));
  s["serial sending"] = std::string(1, static_cast<char>(serial_sending_setting(-1)));
  s["cassette motor"] = std::string(1, static_cast<char>(cassette_motor_setting(-1)));
  s["mode"] = std::string(1, MODE_LETTERS[current_mode_index()]);
  s["keying source"] = std::string(1, static_cast<char>(keying_source_setting(-1)));
  s["text source"] = std::string(1, TextSource);
  s["speed"] = std::to_string(current_speed());
  std::string timing;
  for (int i = 0; TIMING_LETTERS[i] != 0; ++i) timing += std::to_string(timing_count(TIMING_LETTERS[i])) + " ";
  s["timing"] = timing;
  std::string flags, descriptors;
  for (int m = 0; m < MODE_COUNT; ++m) {
    flags += first_time_help(m);
    descriptors += std::string(mode_descriptor(m).letters) + " ";
  }
  s["first-time help"] = flags;
  s["descriptors"] = descriptors;
  s["file to load"] = FileToLoad;
  s["loadable characters"] = LoadableCharacters;
  s["long note"] = std::string(note_text(DAH_NOTE));
  s["short note"] = std::string(note_text(DIT_NOTE));
  s["long divisor"] = std::to_string(stored_note_divisor(DAH_NOTE));
  s["short divisor"] = std::to_string(stored_note_divisor(DIT_NOTE));
  return s;
}

// The machine as start-up leaves it before the configuration is loaded.
void restart() {
  break_state(0);
  test::fresh_start_screen();
  set_default_settings();
  clear_settings_changed();
}

// Pop-ups without their sound and animation, for speed. (While the tone is
// on the sound switch stays on.)
void quiet_popups() {
  tone_setting('n');
  sound_switch('n');
  set_horizontal_explosion('n');
  set_vertical_explosion('n');
}

// A change of every setting away from its default.
void change_everything() {
  tone_setting('n');  // while the tone is on, the sound switch stays on
  sound_switch('n');
  set_snow_setting('n');
  set_intensity_setting('b');
  set_boxes_tweeting('n');
  set_horizontal_explosion('l');
  set_vertical_explosion('b');
  set_boxes_shadowed('n');
  menus_tweeting('y');
  menus_exploding('y');
  menus_shadowed('n');
  set_colour_attribute(0, SET_COLOR, 0x2E);
  set_colour_attribute(16, SET_PSYCHEDELIC, 0x00);
  select_colour_set(SET_PSYCHEDELIC);
  set_border_item(5);
  set_hot_key(KEY_ALT_F1);
  flashing_setting('n');
  serial_sending_setting('2');
  set_current_mode('k');
  keying_source_setting('1');
  TextSource = 'R';  // as Wipe screen leaves it
  set_timing_count('s', 3);
  set_timing_count('l', 9);
  set_timing_count('q', 1);
  set_timing_count('c', 7);
  set_timing_count('w', 50);
  set_speed(27);
  FileToLoad = "texts/practice one.txt";
  set_loadable_characters("0123456789?/=,.");
  first_time_help(2) = 'y';
  first_time_help(5) = 'y';
  mode_descriptor(4) = ModeDescriptor{"wfyyynl"};
  set_note(DAH_NOTE, "4C#");
  set_note(DIT_NOTE, "6E");
}

// Answers Esc to every wait and notes whether the pop-up (the bad-file
// one unless another text is given) stood on the screen meanwhile.
class PopupWatch {
 public:
  explicit PopupWatch(std::string text = "Bad configuration file: KESMO.CFG") : text_(std::move(text)) {
    test::sim().set_wait_hook([this] {
      for (int row = 0; row < 25; ++row)
        if (test::sim().row_text(row).find(text_) != std::string::npos) seen = true;
      test::sim().queue_key(KEY_ESC);
    });
  }
  ~PopupWatch() { test::sim().set_wait_hook(nullptr); }
  PopupWatch(const PopupWatch&) = delete;
  PopupWatch& operator=(const PopupWatch&) = delete;
  bool seen = false;

 private:
  std::string text_;
};

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }
  void TearDown() override { break_state(0); }

  // The file the program writes for the settings as they are now.
  std::string saved_bytes() {
    mark_settings_changed();
    EXPECT_TRUE(save_configuration(CONFIG_FILE));
    return read_file(CONFIG_FILE);
  }

  test::ScratchDir dir_;
  // Nothing along PATH unless a test puts it there.
  test::ScopedEnv path_{"PATH", ""};
};

TEST_F(ConfigFile, DefaultsAreWrittenInTheFileFormat) {
  const std::string expected =
      "Kesmo Morse-code trainer configuration\r\n"
      "1\r\n"
      "Look and feel:\r\n"
      "121 97 104 121 99 99 121 110 110 121\r\n"
      "Colorizer:\r\n"
      "17\r\n"
      "0007 0031 0015 0233 \r\n"
      "0015 0030 0015 0239 \r\n"
      "0005 0023 0007 0210 \r\n"
      "0112 0159 0015 0158 \r\n"
      "0096 0048 0007 0167 \r\n"
      "0099 0062 0015 0086 \r\n"
      "0007 0063 0015 0053 \r\n"
      "0007 0062 0015 0195 \r\n"
      "0007 0059 0015 0162 \r\n"
      "0007 0063 0015 0195 \r\n"
      "0007 0126 0015 0162 \r\n"
      "0007 0007 0007 0004 \r\n"
      "0015 0078 0015 0042 \r\n"
      "0014 0014 0015 0095 \r\n"
      "0112 0112 0015 0060 \r\n"
      "0048 0048 0015 0078 \r\n"
      "0240 0240 0015 0240 \r\n"
      "1 0 241\r\n"
      "121 121 110 110 102 114 103 15 KESMO.HLP\r\n"
      "2 6 2 6 14 \r\n"
      "110 110 110 110 110 110 \r\n"
      "65 66 67 68 69 70 71 72 73 74 75 76 77 78 79 80 81 82 83 84 85 86 87 88 89 90 0 \r\n"
      "nfyyyyg\r\n"
      "ffynnyl\r\n"
      "wfnnnnl\r\n"
      "nmnnyyl\r\n"
      "fmynnnr\r\n"
      "nfnyyyg\r\n"
      "5A\r\n"
      "5A\r\n"
      "\x1A";
  EXPECT_EQ(saved_bytes(), expected);
  EXPECT_FALSE(settings_changed());
}

TEST_F(ConfigFile, DefaultsStepPutsBackEverySetting) {
  Snapshot defaults = snapshot();
  change_everything();
  set_default_settings();
  Snapshot after = snapshot();
  // Snow and intensity are the video layer's start values, the colours
  // those of start_colours.
  for (const char* key : {"look snow", "look intensity", "colour table", "colour set", "border item", "hot key"}) {
    defaults.erase(key);
    after.erase(key);
  }
  EXPECT_EQ(after, defaults);
}

TEST_F(ConfigFile, SavedSettingsComeBackAtTheNextStart) {
  const Snapshot defaults = snapshot();
  change_everything();
  const Snapshot changed = snapshot();
  // Every setting takes part: none is left at its default. The cassette
  // motor is the one exception, as no cassette interface answers here.
  for (const auto& [key, value] : changed) {
    if (key == "cassette motor") continue;
    EXPECT_NE(value, defaults.at(key)) << key;
  }

  ASSERT_TRUE(save_configuration(CONFIG_FILE));
  EXPECT_FALSE(settings_changed());
  const std::string file = read_file(CONFIG_FILE);
  for (char c : file) ASSERT_LT(static_cast<unsigned char>(c), 128);

  restart();
  ASSERT_EQ(snapshot(), defaults);
  mark_settings_changed();
  EXPECT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(snapshot(), changed);
  EXPECT_FALSE(settings_changed());
  // Absolute, so that a change of the current folder does not move it.
  EXPECT_EQ(config_file_name(), (dir_.path() / CONFIG_FILE).string());

  // Nothing changed since: the next save writes nothing at all.
  fs::remove(CONFIG_FILE);
  EXPECT_TRUE(save_configuration(CONFIG_FILE));
  EXPECT_FALSE(fs::exists(CONFIG_FILE));
  EXPECT_FALSE(fs::exists("TEMP.$$$"));

  // And what it would write is the same file.
  EXPECT_EQ(saved_bytes(), file);
}

TEST_F(ConfigFile, ToleratedVariationsStillLoad) {
  change_everything();
  const Snapshot changed = snapshot();
  const std::string good = saved_bytes();
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string variations[] = {
      replaced("Kesmo Morse-code trainer configuration", "anything at all; even 12 34"),
      replaced("\r\n1\r\n", "\r\n; the version\r\n   1\r\n"),
      replaced("Colorizer:", "\r\n\r\nColorizer:"),
      replaced("3 9 1 7 50", "3 9\r\n;two more\r\n1 7 !50"),
      replaced("48 49 50", "48\r\n; digits\r\n49 50"),
      good.substr(0, good.size() - 1),  // no end marker, but every line ended
  };
  for (const std::string& text : variations) {
    restart();
    write_file(CONFIG_FILE, text);
    EXPECT_EQ(load_configuration(), ConfigLoad::Loaded) << text;
    EXPECT_EQ(snapshot(), changed) << text;
  }
}

TEST_F(ConfigFile, AFaultyFileIsRejectedWholeAndReported) {
  change_everything();
  const std::string good = saved_bytes();
  fs::remove(CONFIG_FILE);  // only the one along PATH
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  const std::string long_name(FILE_TO_LOAD_LIMIT + 1, 'x');
  std::string many_characters;
  for (std::size_t i = 0; i <= LOADABLE_CHARACTERS_LIMIT; ++i) many_characters += "65 ";
  const std::string faulty[] = {
      "",
      "only a title",
      replaced("\r\n1\r\n", "\r\n2\r\n"),                         // another format version
      replaced("\r\n17\r\n", "\r\n18\r\n"),                       // another number of colour items
      replaced("Look and feel:", "Look and feel"),
      replaced("\r\n110 110 50 110 107", "\r\n120 110 50 110 107"),  // flashing 'x'
      replaced("\r\n110 110 50 110 107", "\r\n110 110 51 110 107"),  // serial port '3'
      replaced("\r\n110 110 50 110 107", "\r\n110 110 50 110 122"),  // mode 'z'
      replaced(" 82 27 ", " 88 27 "),                             // text source 'X'
      replaced(" 82 27 ", " 82 51 "),                             // 51 words per minute
      replaced(" 82 27 ", " 82 0 "),
      replaced("texts/practice one.txt", long_name),
      replaced("3 9 1 7 50", "3 9 0 7 50"),
      replaced("3 9 1 7 50", "3 9 1 7 99999999999"),
      replaced("110 110 121 110 110 121", "110 110 121 110 110 89"),  // 'Y'
      replaced("48 49", many_characters + "48 49"),
      replaced("48 49", "48 256 49"),
      replaced("nfyyyyg\r\nffy", "nfyyyy\r\nffy"),                // six letters
      replaced("nfyyyyg\r\nffy", "nfyyyyz\r\nffy"),               // not allowed at the end
      replaced("nfyyyyg\r\nffy", "; Free keying\r\nnfyyyyg\r\nffy"),  // no comments here
      good.substr(0, good.size() - 2),                            // the last note without its line end
      good.substr(0, good.find("4C#")),
  };
  for (const std::string& text : faulty) {
    restart();
    quiet_popups();
    const Snapshot defaults = snapshot();
    fs::create_directories("elsewhere");
    write_file("elsewhere/KESMO.CFG", text);
    test::ScopedEnv path("PATH", (dir_.path() / "elsewhere").string());
    set_config_file_name("unset");
    PopupWatch popup;
    EXPECT_EQ(load_configuration(), ConfigLoad::Bad) << text;
    EXPECT_TRUE(popup.seen) << text;
    EXPECT_EQ(snapshot(), defaults) << text;
    // The next save replaces it (keeping it as KESMO.BAK), so that the next
    // start does not meet it again.
    EXPECT_EQ(config_file_name(), (dir_.path() / "elsewhere/KESMO.CFG").string()) << text;
  }
}

TEST_F(ConfigFile, AFileCutShortAnywhereIsRejected) {
  change_everything();
  const std::string good = saved_bytes();
  // Up to the line feed after the short note, every cut loses something.
  for (std::size_t length = 0; length + 2 < good.size(); ++length) {
    restart();
    quiet_popups();
    const Snapshot defaults = snapshot();
    write_file(CONFIG_FILE, good.substr(0, length));
    PopupWatch popup;
    ASSERT_EQ(load_configuration(), ConfigLoad::Bad) << length;
    ASSERT_TRUE(popup.seen) << length;
    ASSERT_EQ(snapshot(), defaults) << length;
  }
}

TEST_F(ConfigFile, WithoutAFileTheDefaultsStayAndNothingIsShown) {
  const Snapshot defaults = snapshot();
  set_config_file_name("unset");
  PopupWatch popup;
  EXPECT_EQ(load_configuration(), ConfigLoad::NotFound);
  EXPECT_FALSE(popup.seen);
  EXPECT_EQ(snapshot(), defaults);
  EXPECT_EQ(config_file_name(), CONFIG_FILE);
}

TEST_F(ConfigFile, AFileThatCannotBeReadIsReportedSoNotAsMissing) {
  const Snapshot defaults = snapshot();
  fs::create_directory(CONFIG_FILE);  // there, but no file that can be read
  PopupWatch popup("Cannot read KESMO.CFG: Is a directory");
  EXPECT_EQ(load_configuration(), ConfigLoad::Bad);
  EXPECT_TRUE(popup.seen);
  EXPECT_EQ(snapshot(), defaults);
  // Never saved over: what it holds may be the user's settings.
  set_speed(33);
  EXPECT_FALSE(save_configuration(CONFIG_FILE));
  EXPECT_EQ(last_save_failure().error, EISDIR);
  EXPECT_TRUE(fs::is_directory(CONFIG_FILE));
  forget_unreadable_files();
}

// The damaged file stays where it is (the next save keeps it as KESMO.BAK,
// as ever) and is kept as KESMO.BAD besides, which the save after that does
// not overwrite as it does KESMO.BAK; the same file met again at the next
// start is not kept twice.
TEST_F(ConfigFile, ADamagedFileIsKeptAsideBeyondTheBackup) {
  const std::string damaged = saved_bytes().substr(0, 100);
  write_file(CONFIG_FILE, damaged);
  for (int start = 0; start < 2; ++start) {
    PopupWatch popup;
    EXPECT_EQ(load_configuration(), ConfigLoad::Bad);
    EXPECT_TRUE(popup.seen);
  }
  EXPECT_FALSE(fs::exists("KESMO-2.BAD"));
  for (int speed : {31, 32}) {
    set_speed(speed);
    mark_settings_changed();
    ASSERT_TRUE(save_configuration(config_file_name().c_str()));
  }
  EXPECT_EQ(read_file("KESMO.BAD"), damaged);
  EXPECT_NE(read_file("KESMO.BAK"), damaged);
}

// Megabytes of blanks or NULs: refused at once with the file's own
// message, not read byte by byte only to be refused at the end.
TEST_F(ConfigFile, AFileFarLargerThanAnyValidOneIsRefusedAtOnce) {
  struct Case {
    const char* file;
    char fill;
    std::function<bool()> load;
    const char* message;
  };
  const Case cases[] = {
      {CONFIG_FILE, ' ', [] { return load_configuration() == ConfigLoad::Bad; }, "Bad configuration file: KESMO.CFG"},
      {CONFIG_FILE, '\0', [] { return load_configuration() == ConfigLoad::Bad; }, "Bad configuration file: KESMO.CFG"},
      {"opprint.pcf", ' ', [] { return !printer_config_load(nullptr, true); }, "Bad printer configuration file!"},
  };
  for (const Case& c : cases) {
    write_file(c.file, std::string(10'000'000, c.fill));
    PopupWatch popup(c.message);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(c.load()) << c.file;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << c.file;
    EXPECT_TRUE(popup.seen) << c.file;
    fs::remove(c.file);
  }
}

TEST_F(ConfigFile, FoundAlongPathAndSavedBackThere) {
  fs::create_directories("bin");
  fs::create_directories("etc/kesmo");
  const std::string directory = (dir_.path() / "etc/kesmo").string();
  test::ScopedEnv path("PATH", (dir_.path() / "bin").string() + ":" + directory);

  change_everything();
  const Snapshot changed = snapshot();
  const std::string first = saved_bytes();
  fs::rename(CONFIG_FILE, "etc/kesmo/KESMO.CFG");

  restart();
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(snapshot(), changed);
  EXPECT_EQ(config_file_name(), directory + "/KESMO.CFG");

  set_speed(33);
  ASSERT_TRUE(save_configuration(config_file_name().c_str()));
  EXPECT_FALSE(fs::exists(CONFIG_FILE));
  EXPECT_FALSE(fs::exists("etc/kesmo/TEMP.$$$"));
  EXPECT_EQ(read_file("etc/kesmo/KESMO.BAK"), first);
  const std::string second = read_file("etc/kesmo/KESMO.CFG");
  EXPECT_NE(second.find(" 82 33 texts/practice one.txt\r\n"), std::string::npos);

  // Saved twice: the backup holds the version before the last.
  set_speed(34);
  ASSERT_TRUE(save_configuration(config_file_name().c_str()));
  EXPECT_EQ(read_file("etc/kesmo/KESMO.BAK"), second);
}

// With a home, the settings live in its config folder whatever the current
// folder; a KESMO.CFG here or along PATH still comes first and is saved
// back there, and a shipped one is read but never written.
TEST_F(ConfigFile, SettingsLiveInTheUsersConfigFolder) {
  const platform::UserHome home{(dir_.path() / "home").string(), "", ""};
  const std::string in_home = (dir_.path() / "home/.config/kesmo/KESMO.CFG").string();
  fs::create_directories("work/one");
  fs::create_directories("work/two");
  fs::current_path("work/one");
  test::sim().set_user_home(home);

  // No file anywhere: the first save makes the folder, private to the user.
  EXPECT_EQ(load_configuration(), ConfigLoad::NotFound);
  EXPECT_EQ(config_file_name(), in_home);
  set_speed(31);
  ASSERT_TRUE(save_configuration(config_file_name().c_str()));
  EXPECT_EQ(fs::status(fs::path(in_home).parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_FALSE(fs::exists(CONFIG_FILE));

  // Found from another folder, saved back in the config folder.
  fs::current_path("../two");
  restart();
  test::sim().set_user_home(home);
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(set_speed(-1), 31);
  EXPECT_EQ(config_file_name(), in_home);

  // One in the current folder comes first, and stays where it was found
  // even when the current folder changes before the save.
  set_speed(32);
  ASSERT_TRUE(save_configuration(CONFIG_FILE));
  restart();
  test::sim().set_user_home(home);
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(set_speed(-1), 32);
  fs::current_path("../one");
  set_speed(33);
  ASSERT_TRUE(save_configuration(config_file_name().c_str()));
  EXPECT_FALSE(fs::exists(CONFIG_FILE));
  EXPECT_NE(read_file("../two/KESMO.CFG").find(" 33 KESMO.HLP"), std::string::npos);
  EXPECT_EQ(read_file(in_home).find(" 33 KESMO.HLP"), std::string::npos);

  // A file among the shipped ones is read, but saved to the config folder.
  fs::remove(in_home);
  fs::create_directories("../../share");
  fs::rename("../two/KESMO.CFG", "../../share/KESMO.CFG");
  restart();
  test::sim().set_user_home(home);
  test::sim().set_data_directories({(dir_.path() / "share/").string()});
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(set_speed(-1), 33);
  EXPECT_EQ(config_file_name(), in_home);
}

TEST_F(ConfigFile, AFailedSaveLeavesTheOldFileAsItWas) {
  const std::string old_file = saved_bytes();
  struct Failure {
    const char* name;
    std::function<void()> arrange, undo;
    int error;  // the reason the failed save records
  };
  rlimit limit{};
  getrlimit(RLIMIT_FSIZE, &limit);
  const Failure failures[] = {
      // The file in place could not be read at start: it is not saved over.
      {"unreadable at start", [] { note_unreadable({CONFIG_FILE, EIO}); }, [] { forget_unreadable_files(); }, EIO},
      // The disk fills up while the file is written.
      {"write error",
       [limit] {
         std::signal(SIGXFSZ, SIG_IGN);
         rlimit small = limit;
         small.rlim_cur = 100;
         setrlimit(RLIMIT_FSIZE, &small);
       },
       [limit] {
         setrlimit(RLIMIT_FSIZE, &limit);
         std::signal(SIGXFSZ, SIG_DFL);
       },
       EFBIG},
  };
  for (const Failure& failure : failures) {
    set_speed(41);
    mark_settings_changed();
    failure.arrange();
    const bool saved = save_configuration(CONFIG_FILE);
    failure.undo();
    EXPECT_FALSE(saved) << failure.name;
    EXPECT_EQ(read_file(CONFIG_FILE), old_file) << failure.name;
    EXPECT_TRUE(settings_changed()) << failure.name;
    EXPECT_EQ(last_save_failure().file, CONFIG_FILE) << failure.name;
    EXPECT_EQ(last_save_failure().error, failure.error) << failure.name;
  }
  EXPECT_FALSE(fs::exists("KESMO.BAK"));
}

// A break or abort left over from an earlier pop-up or operation: the save
// starts afresh. (An abort while the file is written fails the commit; the
// safe-save tests show that.)
TEST_F(ConfigFile, ABreakTakenEarlierNeverCostsTheSave) {
  const std::string old_file = saved_bytes();
  for (std::uint16_t left_over : {BREAK_SEEN, BREAK_REQUESTED, BREAK_ABORT, std::uint16_t(BREAK_SEEN | BREAK_ABORT)}) {
    set_speed(set_speed(-1) == 41 ? 42 : 41);
    mark_settings_changed();
    break_state(left_over);
    EXPECT_TRUE(save_configuration(CONFIG_FILE)) << left_over;
    EXPECT_NE(read_file(CONFIG_FILE), old_file) << left_over;
    EXPECT_EQ(read_file("KESMO.BAK").empty(), false) << left_over;
    EXPECT_FALSE(settings_changed()) << left_over;
  }
}

// Tweet is the sound switch, which reading or setting the tone while it is
// on turns back on.
TEST_F(ConfigFile, TweetNoIsSavedAndLoadedWhateverTheTone) {
  for (const char tone : {'y', 'n'}) {
    for (const char tweet : {'n', 'y'}) {
      restart();
      tone_setting(tone);
      look_and_feel_command(tweet == 'y' ? "ty" : "tn");  // Look and feel, Tweet
      const std::string file = saved_bytes();
      const std::size_t line = file.find("Look and feel:\r\n");
      ASSERT_NE(line, std::string::npos);
      EXPECT_EQ(file.substr(line + 16, 4), tweet == 'y' ? "121 " : "110 ") << tone << tweet;

      restart();
      ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
      EXPECT_EQ(sound_switch(-1), tweet) << tone << tweet;
      EXPECT_EQ(look_and_feel_setting(LF_TWEET), tweet) << tone << tweet;
      EXPECT_EQ(tone_setting(-1), tone);
    }
  }
}

TEST_F(ConfigFile, PortsAndMotorAreAppliedOnlyWhenTheMachineHasThem) {
  serial_sending_setting('1');
  cassette_motor_setting('y');
  const std::string file = saved_bytes();
  ASSERT_NE(file.find("\r\n121 121 49 121 "), std::string::npos);

  restart();
  test::sim().set_port_present(1, false);
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(serial_sending_setting(-1), 'n');
  EXPECT_EQ(cassette_motor_setting(-1), 'n');  // no cassette interface here

  restart();
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(serial_sending_setting(-1), '1');

  // A stored "n" is never applied, so it leaves the port that is set.
  serial_sending_setting('n');
  mark_settings_changed();
  saved_bytes();
  serial_sending_setting('2');
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(serial_sending_setting(-1), '2');
}

TEST_F(ConfigFile, NotesLoadWithoutTurningTheToneOn) {
  tone_setting('n');
  set_note(DAH_NOTE, "4G");
  set_note(DIT_NOTE, "6C#");
  saved_bytes();
  restart();
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(tone_setting(-1), 'n');
  EXPECT_EQ(note_text(DAH_NOTE), "4G");
  EXPECT_EQ(stored_note_divisor(DAH_NOTE), note_divisor("4G"));
  EXPECT_EQ(stored_note_divisor(DIT_NOTE), note_divisor("6C#"));
}

TEST_F(ConfigFile, ValuesTheFileCannotHoldAreSavedAsTheirDefaults) {
  set_speed(22);
  FileToLoad = std::string(FILE_TO_LOAD_LIMIT + 1, 'a');  // too long to be read back
  const std::string too_long = saved_bytes();
  EXPECT_NE(too_long.find(" 22 KESMO.HLP\r\n"), std::string::npos);

  FileToLoad = "line\r\n1 2 3";  // would break the line structure
  EXPECT_NE(saved_bytes().find(" 22 KESMO.HLP\r\n"), std::string::npos);

  FileToLoad = "caf\xC3\xA9.txt";  // comes back masked to 7 bits as another name
  EXPECT_NE(saved_bytes().find(" 22 KESMO.HLP\r\n"), std::string::npos);

  // And every such file still loads.
  restart();
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(current_speed(), 22);
  EXPECT_EQ(FileToLoad, "KESMO.HLP");

  // DEL is no control byte to the line reader: what loads is saved back.
  FileToLoad = "odd\x7Fname.txt";
  EXPECT_NE(saved_bytes().find(" 22 odd\x7Fname.txt\r\n"), std::string::npos);
  restart();
  ASSERT_EQ(load_configuration(), ConfigLoad::Loaded);
  EXPECT_EQ(FileToLoad, "odd\x7Fname.txt");
  set_speed(23);  // an unrelated change
  EXPECT_NE(saved_bytes().find(" 23 odd\x7Fname.txt\r\n"), std::string::npos);
}

}  // namespace
}  // namespace kesmo

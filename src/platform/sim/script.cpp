/*
 * Turns the text of a script into a list of commands and plays that list against the simulated
 * machine. Parsing checks names, numbers and ranges first, so the playing side can use a command's
 * fields without looking at them again. The driver walks the list with next_: start() applies a
 * leading clock and runs up to the first wait, and step() is then called again and again as
 * virtual time passes. A wait that is not over leaves next_ on itself, with waiting_ and
 * wait_start_ remembering when it began. The print commands write what the machine shows or has
 * logged to the output file.
 */
#include "platform/sim/script.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>

#include "platform/cp437.h"
#include "platform/key_codes.h"

namespace kesmo::sim {
namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a byte of UTF-8 text can be where char is signed.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Built once, on the first call, and shared from then on. The names are all lower case, so a
// caller has to lower its word before looking it up.
const std::map<std::string, std::uint16_t>& named_keys() {
  static const std::map<std::string, std::uint16_t> keys = [] {
    std::map<std::string, std::uint16_t> k = {
        {"esc", KEY_ESC},           {"enter", KEY_ENTER},         {"tab", KEY_TAB},
        {"btab", KEY_SHIFT_TAB},    {"backspace", KEY_BACKSPACE}, {"space", ' '},
        {"home", KEY_HOME},         {"end", KEY_END},             {"pgup", KEY_PGUP},
        {"pgdn", KEY_PGDN},         {"up", KEY_UP},               {"down", KEY_DOWN},
        {"left", KEY_LEFT},         {"right", KEY_RIGHT},         {"ins", KEY_INS},
        {"del", KEY_DELETE},        {"ctrl-left", KEY_CTRL_LEFT}, {"ctrl-right", KEY_CTRL_RIGHT},
        {"ctrl-end", KEY_CTRL_END}, {"ctrl-pgdn", KEY_CTRL_PGDN}, {"ctrl-home", KEY_CTRL_HOME},
        {"ctrl-pgup", KEY_CTRL_PGUP}, {"ctrl-2", KEY_CTRL_2},
    };
    for (int i = 1; i <= 10; ++i) {
      using enum FunctionKeyFamily;
      const std::string f = "f" + std::to_string(i);
      k[f] = function_key(Plain, i);
      k["shift-" + f] = function_key(Shift, i);
      k["ctrl-" + f] = function_key(Ctrl, i);
      k["alt-" + f] = function_key(Alt, i);
    }
    // Alt+letters follow the PC's scan codes, row by row of the keyboard.
    const char* rows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
    // The scan code of the first letter of each row; the letters after it count up by one. Alt-D
    // is the third letter of the second row, so it gets 30 + 2 = 32.
    const int first_scan[] = {16, 30, 44};
    for (int r = 0; r < 3; ++r)
      for (int i = 0; rows[r][i]; ++i)
        k[std::string("alt-") + rows[r][i]] = alt_scan_code(static_cast<std::uint8_t>(first_scan[r] + i));
    // The digit row ends with 0, so d = 10 is named alt-0 and gets KEY_ALT_1 + 9.
    for (int d = 1; d <= 10; ++d) k["alt-" + std::to_string(d % 10)] = static_cast<KeyCode>(KEY_ALT_1 + d - 1);
    // Control characters count from 1: ctrl-a is 1, ctrl-c is 3 and ctrl-z is 26.
    for (char c = 'a'; c <= 'z'; ++c) k[std::string("ctrl-") + c] = static_cast<std::uint16_t>(c - 'a' + 1);
    return k;
  }();
  return keys;
}

// Reads an unsigned 32-bit decimal number and leaves `value` alone when it answers false. A sign,
// a blank or a word made only of separators is refused.
bool parse_number(const std::string& word, std::uint32_t& value) {
  std::uint64_t v = 0;
  int digits = 0;
  for (char c : word) {
    if (c == ',' || c == '_') continue;  // 1,073,741,824 reads as in the docs
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    // Ten digits at most: the limit counts digits, not the separators.
    if (++digits > 10) return false;
    // Ten digits reach at most 9,999,999,999, which 64 bits hold easily, so the sum cannot wrap
    // before the limit is checked. 4294967295 is accepted and 4294967296 is not.
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (digits == 0 || v > 0xFFFFFFFFu) return false;
  value = static_cast<std::uint32_t>(v);
  return true;
}

// Gives the bit of a modifier in the shift-state word. lctrl and rctrl name only their own bit
// here, because SimMachine::set_held adds the common Ctrl bit itself.
bool shift_bits(const std::string& name, std::uint32_t& bits) {
  static const std::map<std::string, std::uint32_t> names = {
      {"rshift", 1}, {"lshift", 2}, {"ctrl", 4}, {"alt", 8}, {"lctrl", 0x100}, {"rctrl", 0x200},
      {"lbracket", 0x400}, {"rbracket", 0x800}};
  auto it = names.find(lower(name));
  if (it == names.end()) return false;
  bits = it->second;
  return true;
}

}  // namespace

// A number is tried first, so 5 means key code 5 and not the character 5, whose code is 53. Code 0
// is refused because read_key() answers 0 for an empty queue.
std::optional<std::uint16_t> key_code_for_name(const std::string& name) {
  std::uint32_t code = 0;
  if (parse_number(name, code)) {
    if (code == 0 || code > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(code);
  }
  auto it = named_keys().find(lower(name));
  if (it == named_keys().end()) return std::nullopt;
  return it->second;
}

// Appends to `commands` without clearing it, so the caller passes an empty list; otherwise a
// leading clock would be refused. After a failure the commands before the bad line are still in
// the list.
bool parse_script(const std::string& source, std::vector<ScriptCommand>& commands, std::string& error) {
  std::istringstream in(source);
  std::string raw;
  int line_number = 0;
  using Kind = ScriptCommand::Kind;
  while (std::getline(in, raw)) {
    ++line_number;
    // std::getline removes only the line feed. In a file with CR LF line ends the carriage return
    // would otherwise be typed as part of a type command.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    std::string line = raw;
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::string word_end = line.substr(start);
    std::size_t space = word_end.find_first_of(" \t");
    std::string verb = lower(word_end.substr(0, space));
    // The verb has at least one character here, since blank lines were skipped above, so reading
    // verb[0] is valid.
    if (verb[0] == '#') continue;
    // Just one blank after the verb is dropped. Further blanks stay in the rest, so a type command
    // with two blanks before its text types the second one.
    std::string rest = space == std::string::npos ? "" : word_end.substr(space + 1);

    ScriptCommand cmd;
    cmd.line = line_number;
    // Answers false so that a bad line can be reported and left in one statement, with the line as
    // it was written at the end of the message.
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(line_number) + ": " + why + ": " + raw;
      return false;
    };

    if (verb == "type") {
      // The rest of the line, as typed (a comment sign is text here).
      cmd.kind = Kind::Type;
      // No Enter is added after the text; a script that wants one follows with key enter.
      cmd.text = rest;
      commands.push_back(cmd);
      continue;
    }
    // For the other verbs a # starts a comment even in the middle of a word, so an argument cannot
    // contain one.
    std::size_t hash = rest.find('#');
    if (hash != std::string::npos) rest.erase(hash);
    std::istringstream words(rest);
    std::vector<std::string> args;
    for (std::string w; words >> w;) args.push_back(w);

    auto want = [&](std::size_t n) { return args.size() == n; };
    if (verb == "clock" || verb == "pass" || verb == "wait") {
      // The count is tested before args[0] is touched, which would not exist on a line with the
      // verb alone.
      if (!want(1) || !parse_number(args[0], cmd.number)) return fail("expected one number");
      cmd.kind = verb == "clock" ? Kind::Clock : verb == "pass" ? Kind::Pass : Kind::Wait;
      // start() looks for a clock only in the first place and step() passes over it, so a later
      // one would silently do nothing.
      if (cmd.kind == Kind::Clock && !commands.empty()) return fail("clock must come before anything else");
      // Virtual time moves by the pass at each wait of the program. With a pass of 0 it would
      // stand still and a script's wait would never end.
      if (cmd.kind == Kind::Pass && cmd.number == 0) return fail("the pass must be at least 1");
    } else if (verb == "key") {
      if (!want(1)) return fail("expected one key");
      // Break is a flag of the machine and not a code in the key queue, so it has no entry in the
      // key table and is handled before the lookup.
      if (lower(args[0]) == "break") {
        cmd.kind = Kind::Break;
      } else {
        auto code = key_code_for_name(args[0]);
        if (!code) return fail("unknown key");
        cmd.kind = Kind::Key;
        cmd.number = *code;
      }
    } else if (verb == "hold" || verb == "release") {
      if (!want(1) || !shift_bits(args[0], cmd.number)) return fail("expected rshift, lshift, ctrl, lctrl, rctrl, alt, lbracket or rbracket");
      cmd.kind = verb == "hold" ? Kind::Hold : Kind::Release;
    } else if (verb == "dcd" || verb == "dsr" || verb == "cts" || verb == "port") {
      // Keeping the port to 1 or 2 also keeps the machine's ports_.at(port - 1) within its four
      // entries, so step() cannot make it throw.
      if (!want(2) || (args[0] != "1" && args[0] != "2")) return fail("expected port 1 or 2");
      cmd.number = static_cast<std::uint32_t>(args[0][0] - '0');
      const std::string state = lower(args[1]);
      if (verb != "port") {
        if (state != "on" && state != "off") return fail("expected on or off");
        cmd.kind = verb == "dcd" ? Kind::Carrier : verb == "dsr" ? Kind::Dsr : Kind::Cts;
        cmd.on = state == "on";
      } else {
        if (state != "present" && state != "absent") return fail("expected present or absent");
        cmd.kind = Kind::Port;
        cmd.on = state == "present";
      }
    } else if (verb == "adapter") {
      if (!want(1)) return fail("expected the adapter's name");
      cmd.kind = Kind::Adapter;
      cmd.text = args[0];
    } else if (verb == "midi") {
      const std::string what = args.empty() ? "" : lower(args[0]);
      if ((what == "on" || what == "off") && want(2) && parse_number(args[1], cmd.number) && cmd.number < 128) {
        cmd.kind = Kind::MidiNote;
        cmd.on = what == "on";
      } else if ((what == "port" || what == "unplug") && args.size() >= 2) {
        // A port's name may have blanks (Vail Adapter): the rest of the line.
        cmd.kind = what == "port" ? Kind::MidiPort : Kind::MidiUnplug;
        // The words are joined with one blank each, so a run of blanks inside a name shrinks to
        // one. Upper and lower case stay as written.
        for (std::size_t i = 1; i < args.size(); ++i) cmd.text += (i > 1 ? " " : "") + args[i];
      } else {
        return fail("expected on NOTE, off NOTE (0 to 127), port NAME or unplug NAME");
      }
    } else if (verb == "env") {
      // Only what names Kesmo's own folders: the real environment is never read.
      if (!want(2) || (args[0] != "HOME" && args[0] != "XDG_CONFIG_HOME" && args[0] != "XDG_DATA_HOME"))
        return fail("expected HOME, XDG_CONFIG_HOME or XDG_DATA_HOME and a value");
      cmd.kind = Kind::Env;
      cmd.text = args[0];
      cmd.value = args[1];
    } else if (verb == "date") {
      // A local date and time of day, as the machine's owner would set it.
      int y = 0, mo = 0, d = 0, h = 12, mi = 0;
      // Catches anything after the last number: 2027-01-04x converts four items instead of three
      // and is refused. The hour starts at 12, so a date without a time means noon.
      char tail = 0;
      if (args.empty() || args.size() > 2 || std::sscanf(args[0].c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &tail) != 3 ||
          (args.size() == 2 && std::sscanf(args[1].c_str(), "%2d:%2d%c", &h, &mi, &tail) != 2) || y < 1980 ||
          y > 2199 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || h < 0 || mi < 0)
        return fail("expected YYYY-MM-DD and optionally HH:MM");
      std::tm parts{};
      parts.tm_year = y - 1900;
      parts.tm_mon = mo - 1;
      parts.tm_mday = d;
      parts.tm_hour = h;
      parts.tm_min = mi;
      // A negative value lets std::mktime work out whether summer time applies on that date.
      parts.tm_isdst = -1;
      cmd.kind = Kind::Date;
      // std::mktime reads the parts in the local time zone, so the same line gives different
      // seconds in different zones.
      cmd.seconds = static_cast<std::int64_t>(std::mktime(&parts));
    } else if (verb == "mic") {
      const std::string what = args.empty() ? "" : lower(args[0]);
      if (what == "play") {
        if (!want(2)) return fail("expected mic play FILE");
        cmd.text = args[1];
      } else if (!want(1) || (what != "on" && what != "off" && what != "absent" && what != "present" && what != "gone")) {
        return fail("expected on, off, absent, present, gone or play FILE");
      }
      cmd.kind = Kind::Mic;
      // The lowered word goes into `value`, where step() compares it; the file name of play stays
      // in `text` with its case kept.
      cmd.value = what;
    } else if (verb == "screen" || verb == "colours" || verb == "colors" || verb == "signals" || verb == "exit") {
      if (!want(0)) return fail("takes no argument");
      // Both spellings, colours and colors, fall through to the last choice.
      cmd.kind = verb == "screen"    ? Kind::Screen
                 : verb == "signals" ? Kind::Signals
                 : verb == "exit"    ? Kind::Exit
                                     : Kind::Colours;
    } else {
      return fail("unknown command");
    }
    commands.push_back(cmd);
  }
  return true;
}

// The machine is kept by reference and `out` is not closed here, so both have to stay usable for
// as long as the driver runs.
ScriptDriver::ScriptDriver(SimMachine& machine, std::vector<ScriptCommand> commands, std::FILE* out)
    : machine_(machine), commands_(std::move(commands)), out_(out) {}

void ScriptDriver::start() {
  // Nothing reads them here, and a long run would pile them up.
  machine_.record_display_calls(false);
  if (!commands_.empty() && commands_[0].kind == ScriptCommand::Kind::Clock) {
    // Only the fine clock is set. The calendar runs on elapsed time, so it does not jump with it.
    machine_.set_time(commands_[0].number);
    next_ = 1;
  }
  // Changes made before the program's first look at the machine are not news.
  machine_.take_signals();
  // What comes before the first wait happens at the start time, and the
  // first wait counts from there.
  step();
}

// Runs commands until one has to wait, so all those between two waits act at the same virtual
// time. True means an unfinished wait; false means the list is used up or exit was reached.
bool ScriptDriver::step() {
  using Kind = ScriptCommand::Kind;
  while (next_ < commands_.size()) {
    const ScriptCommand& cmd = commands_[next_];
    switch (cmd.kind) {
      case Kind::Clock: break;  // only as the first command, applied by start()
      case Kind::Pass: machine_.set_pass(cmd.number); break;
      case Kind::Wait:
        // The start is taken when the wait is first reached and kept over later calls. With a pass
        // of 100, wait 250 ends once 300 units have gone by, and a wait after it counts from
        // there.
        if (!waiting_) {
          waiting_ = true;
          wait_start_ = machine_.now();
        }
        // The difference is taken in 32 bits, so it stays right when the clock wraps: from
        // 0xFFFFFFF0 to 0x10 is 32 units.
        if (static_cast<std::uint32_t>(machine_.now() - wait_start_) < cmd.number) return true;
        waiting_ = false;
        break;
      case Kind::Key: machine_.queue_key(static_cast<std::uint16_t>(cmd.number)); break;
      case Kind::Break: machine_.press_break(); break;
      case Kind::Type: {
        // UTF-8 text to code page 437, as a keyboard would deliver it.
        const std::string& t = cmd.text;
        // The lead byte gives the length and the top bits, and each following byte adds six more.
        // For é, C3 A9, that is 3, then 3 * 64 + 0x29 = 0xE9.
        for (std::size_t i = 0; i < t.size();) {
          unsigned char b = static_cast<unsigned char>(t[i]);
          char32_t u = b;
          std::size_t len = 1;
          if (b >= 0xF0) { u = b & 0x07; len = 4; }
          else if (b >= 0xE0) { u = b & 0x0F; len = 3; }
          else if (b >= 0xC0) { u = b & 0x1F; len = 2; }
          // The bound on i + k stops a sequence cut off by the end of the text from reading past
          // it.
          for (std::size_t k = 1; k < len && i + k < t.size(); ++k)
            u = (u << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
          i += len;
          std::uint8_t c = u < 0x80 ? static_cast<std::uint8_t>(u) : platform::unicode_to_cp437(u);
          // A result of 0 queues nothing, since a 0 in the queue would look like no key to the
          // program.
          if (c) machine_.queue_key(typed_character_key(c));
        }
        break;
      }
      case Kind::Hold: machine_.hold(static_cast<std::uint16_t>(cmd.number)); break;
      case Kind::Release: machine_.release(static_cast<std::uint16_t>(cmd.number)); break;
      case Kind::Carrier: machine_.set_carrier(static_cast<int>(cmd.number), cmd.on); break;
      case Kind::Dsr: machine_.set_dsr(static_cast<int>(cmd.number), cmd.on); break;
      case Kind::Cts: machine_.set_cts(static_cast<int>(cmd.number), cmd.on); break;
      case Kind::Port: machine_.set_port_present(static_cast<int>(cmd.number), cmd.on); break;
      case Kind::Mic: {
        SimSoundIn& in = machine_.sound_in();
        if (cmd.value == "on" || cmd.value == "off") {
          in.key(cmd.value == "on");
        } else if (cmd.value == "absent" || cmd.value == "present") {
          in.set_present(cmd.value == "present");
        } else if (cmd.value == "gone") {
          in.go_away();
        } else {
          std::vector<float> samples;
          std::string why = "no recordings on this build";
          // Without a loader the right-hand side is not run and `why` keeps its first text. A
          // failure is only printed; the script goes on with the next command.
          if (loader_ && loader_(cmd.text, samples, why))
            in.play(std::move(samples));
          else
            std::fprintf(out_, "mic play %s: %s\n", cmd.text.c_str(), why.c_str());
        }
        break;
      }
      case Kind::Screen: print_screen(); break;
      case Kind::Colours: print_colours(); break;
      case Kind::Signals: print_signals(); break;
      case Kind::Adapter: machine_.add_adapter(cmd.text); break;
      case Kind::MidiPort: machine_.midi().plug_in(cmd.text); break;
      case Kind::MidiUnplug: machine_.midi().unplug(cmd.text); break;
      case Kind::MidiNote: machine_.midi().play(static_cast<int>(cmd.number), cmd.on); break;
      // Writes straight into the machine's own record. The machine works its folders out from it
      // at each request, so the change counts from the next one.
      case Kind::Env: {
        platform::UserHome& home = machine_.user_home();
        (cmd.text == "HOME" ? home.home : cmd.text == "XDG_CONFIG_HOME" ? home.xdg_config_home : home.xdg_data_home) =
            cmd.value;
        break;
      }
      case Kind::Date: machine_.set_calendar(cmd.seconds); break;
      // Moving next_ to the end makes a later step() answer false too, without running what
      // follows exit.
      case Kind::Exit: next_ = commands_.size(); return false;
    }
    ++next_;
  }
  return false;
}

// Prints the 25 rows as UTF-8, then the cursor as column and row, both counted from 0.
void ScriptDriver::print_screen() {
  for (int row = 0; row < 25; ++row) std::fprintf(out_, "%s\n", machine_.row_text(row).c_str());
  std::fprintf(out_, "cursor %d %d\n", machine_.cursor_column(), machine_.cursor_row());
}

// Each cell becomes two hex digits, so a row is 160 characters long; a cell left by a reset shows
// as 07.
void ScriptDriver::print_colours() {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 80; ++column) std::fprintf(out_, "%02X", machine_.attr_at(column, row));
    std::fprintf(out_, "\n");
  }
}

// Taking the events empties the machine's log, so each signals command prints only what came since
// the one before.
void ScriptDriver::print_signals() {
  for (const SignalEvent& e : machine_.take_signals()) std::fprintf(out_, "%s\n", format_signal(e).c_str());
}

}  // namespace kesmo::sim

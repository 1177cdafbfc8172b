/*
 * Indexes a file of help topics and reads their directives and text, all through one open handle.
 * index_run resumes at scan_position and hands each "@" directive to index_directive, which fills
 * the slot behind the completed topics until a text or an alias completes it. To show a topic,
 * help_read_directives seeks to its recorded position and stops at the text, where
 * help_render_text takes over. The file position is shared, so busy keeps index_run from moving it
 * during a read, and help_find puts it back. help_open has to come first, since it resets the
 * index and the file-wide settings.
 */
#include "help/help_file.h"

#include <array>
#include <cstdio>

#include "base/idle.h"
#include "help/help_viewer.h"
#include "menus/popups.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "text/section_files.h"
#include "ui/boxes.h"

namespace kesmo {
namespace {

// Why help_open found no file to open.
FileFailure open_failure;

constexpr int NAME_LIMIT = 80;
constexpr int TITLE_LINE_LIMIT = 80;
constexpr int REFERENCE_LIMIT = 10;

// CRC-16, polynomial 0x1021, most significant bit first.
constexpr std::array<std::uint16_t, 256> make_crc_table() {
  // Each entry is the CRC of one byte alone. For 1, seven shifts take 0x0100 to 0x8000 and the
  // eighth drops that bit and leaves 0x1021, as the assertion below checks.
  std::array<std::uint16_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> CRC_TABLE = make_crc_table();
static_assert(CRC_TABLE[1] == 0x1021 && CRC_TABLE[255] == 0x1EF0);

std::FILE* file = nullptr;
// The completed topics, then the one being assembled.
std::array<HelpTopic, HELP_TOPIC_LIMIT + 1> topics;
// Number of completed topics, and so also the slot being assembled; -1 without a file. 'n' refuses
// a name once the limit is reached, so the extra slot is never completed.
int count = -1;
long scan_position = -1;  // where indexing resumes; -1 once it has ended
// Set while index_run or help_render_text is reading. A nested index_run then returns at once.
bool busy = false;
WindowSpec defaults;
bool defaults_set = false;
bool available = false;  // opened at start and not failed since
// Reset to the defaults at each name; only its graphic flag matters here, for measuring the text
// the way it will be drawn.
WindowSpec pending;  // the window of the topic being indexed
int file_colour = -1;
int file_style = HELP_DEFAULT_STYLE;
std::array<std::uint32_t, HELP_MASK_COUNT> masks{};
SaveBuffer please_wait;

WindowSpec screen_spec() {
  WindowSpec spec;
  spec.left = screen_left();
  spec.top = screen_top();
  spec.right = screen_right();
  spec.bottom = screen_bottom();
  return spec;
}

// A completed topic's entry, without indexing.
int indexed_entry(std::uint16_t key) {
  if (key == 0) return -1;
  for (int i = 0; i < count; ++i)
    if (topics[i].key == key) return i;
  return -1;
}

// The next character past blanks (line ends included), lowered, which must
// be one of the two letters; answers whether it was the first.
bool read_choice(bool& ok, char first, char second) {
  if (skip_blanks(ok, file) < 0) return false;
  const int c = to_lower(static_cast<std::uint16_t>(read_byte(ok, file)));
  if (c != first && c != second) ok = false;
  return c == first;
}

// Reads into a copy and hands it over only when every part was good, so a bad directive leaves the
// caller's placement as it was.
void read_spec(bool& ok, WindowSpec& spec) {
  constexpr int L = screen_left(), T = screen_top(), R = screen_right(), B = screen_bottom();
  WindowSpec read;
  read.graphic = read_choice(ok, 'g', 'a');
  read.left = static_cast<std::uint8_t>(read_number(ok, file, L, R - 5));
  read.top = static_cast<std::uint8_t>(read_number(ok, file, T, B - 3));
  read.right = static_cast<std::uint8_t>(read_number(ok, file, L + 5, R));
  read.bottom = static_cast<std::uint8_t>(read_number(ok, file, T + 3, B));
  read.south = read_choice(ok, 's', 'n');
  read.east = read_choice(ok, 'e', 'w');
  if (ok) spec = read;
}

// "@*": a mask number, then bit numbers on the same line.
void read_masks(bool& ok) {
  const int n = read_number(ok, file, 0, HELP_MASK_COUNT - 1);
  std::uint32_t bits = 0;
  while (ok) {
    // The look ahead has its own flag: running into the end of the line or file ends the list of
    // bits without failing the directive.
    bool peek_ok = true;
    if (!is_digit(static_cast<std::uint16_t>(skip_line_blanks(peek_ok, file)))) break;
    bits |= bit_value(static_cast<std::uint16_t>(read_number(ok, file, 0, 31)));
  }
  // Bits are added, never replaced. help_read_directives reads the same lines again when a topic
  // is shown, and that changes nothing in masks.
  if (ok) masks[n] |= bits;
}

void clear_assembling() { topics[count] = HelpTopic{}; }

void complete_topic() {
  ++count;
  if (count <= HELP_TOPIC_LIMIT) clear_assembling();
}

// One directive while indexing; false ends indexing. `completed` gets the
// key of a topic the directive completes.
bool index_directive(int letter, std::uint16_t& completed) {
  bool ok = true;
  HelpTopic& topic = topics[count];
  switch (letter) {
    case 'n': {
      const std::string name = read_line(ok, file, NAME_LIMIT);
      // A second name before the first topic is completed ends indexing, as does a name beyond the
      // limit.
      if (!ok || topic.key != 0 || count >= HELP_TOPIC_LIMIT) return false;
      topic.key = topic_key_of(name.c_str());
      topic.last_choice = 0;
      pending = defaults;
      return true;
    }
    case 'd': {
      std::string line;
      if (!read_rest_of_line(ok, file, &line, TITLE_LINE_LIMIT) || topic.key == 0) return false;
      // "@dXTitle" gives hot key X and title "Title". An empty line still counts as titled, with
      // hot key 0.
      topic.hot_key = line.empty() ? 0 : static_cast<std::uint8_t>(line[0]);
      topic.title = line.empty() ? std::string() : line.substr(1);
      topic.titled = true;
      // Taken after the title line has been read, so help_read_directives starts at the directives
      // that follow it.
      topic.position = static_cast<std::int32_t>(std::ftell(file));
      return topic.position >= 0;
    }
    case 'h':
      read_spec(ok, pending);
      if (!ok) return false;
      // The first placement in the file becomes the default for all topics, even when it stands
      // inside a topic. The first "@p" below works the same way for colour and style.
      if (!defaults_set) {
        defaults = pending;
        defaults_set = true;
      }
      return true;
    case 'p': {
      const int colour = read_number(ok, file, 0, 255);
      const int style = read_number(ok, file, 0, 2);
      if (!ok) return false;
      if (file_colour < 0) {
        file_colour = colour;
        file_style = style;
      }
      return true;
    }
    case '*':
      read_masks(ok);
      return ok;
    case '?':
      // help_read_directives skips this directive, so showing a topic does not toggle the setting
      // again.
      set_key_help_line(current_key_help_line() == 'y' ? 'n' : 'y');
      return true;
    case 't': {
      if (topic.key == 0 || !topic.titled) return false;
      read_rest_of_line(ok, file, nullptr, 0);
      // Measuring also consumes the text, so indexing goes on just behind the "@" and letter that
      // closed it.
      HelpTextSize size = help_render_text(-1, pending.graphic, 0, 0, 0, 0);
      // The frame draws the title between two joints: the whole title
      // needs the window as wide as the title plus its four columns.
      const int title_floor = static_cast<int>(topic.title.size());
      if (size.width < title_floor) size.width = title_floor;
      // Even a long title must leave the window room on the screen.
      const int widest = screen_right() - screen_left() - 3;
      if (size.width > widest) size.width = widest;
      // After the clamp the width fits a byte and stays clear of the 255 that marks an alias: with
      // columns 0 to 79 it is at most 76.
      topic.width = static_cast<std::uint8_t>(size.width);
      topic.height = static_cast<std::uint8_t>(size.height);
      completed = topic.key;
      complete_topic();
      return true;
    }
    case 'v': {
      const std::string name = read_line(ok, file, NAME_LIMIT);
      if (!ok || topic.key == 0) return false;
      // Only completed topics are found, so an alias always points to an earlier entry. Following
      // aliases in the viewer relies on this to come to an end.
      const int target = indexed_entry(topic_key_of(name.c_str()));
      if (target < 0) return false;
      // For an alias this is an entry number, not a file offset, so nothing may seek to it.
      topic.position = target;
      if (!topic.titled) {
        topic.title = topics[target].title;
        topic.hot_key = topics[target].hot_key;
        topic.titled = true;
      }
      topic.width = HELP_ALIAS_WIDTH;
      completed = topic.key;
      complete_topic();
      return true;
    }
    default:
      // "@r" lines end up here too: related topics are looked up only when a topic is shown, so
      // they may stand later in the file.
      read_rest_of_line(ok, file, nullptr, 0);
      return true;
  }
}

// Indexes line by line from the scan position until the requested topic has
// been completed or indexing ends. The background step asks for key 0: it
// stops after the first line that completes no topic.
void index_run(std::uint16_t requested) {
  if (busy) return;
  busy = true;
  bool ended = !file || scan_position < 0 || std::fseek(file, scan_position, SEEK_SET) != 0;
  // Any value other than requested will do; it lets the loop run at least once, also for key 0.
  std::uint16_t completed = static_cast<std::uint16_t>(requested + 1);
  while (!ended && completed != requested) {
    completed = 0;
    bool ok = true;
    if (skip_blanks(ok, file) < 0) {
      ended = true;
      break;
    }
    int c;
    // Text before an "@" on a line is passed over, including what is left of a closing line such
    // as "@end".
    do c = read_byte(ok, file);
    while (c >= 0 && c != '@' && c != '\n');
    if (c < 0) {
      ended = true;
    } else if (c == '@') {
      const int letter = read_byte(ok, file);
      ended = letter < 0 || !index_directive(to_lower(static_cast<std::uint16_t>(letter)), completed);
    }
  }
  // Saved because others move the file position between runs. Once indexing has ended, -1 keeps it
  // ended until the next help_open.
  scan_position = ended ? -1 : std::ftell(file);
  busy = false;
}

// Reads the number of an escape and the one character after it.
int escape_number(bool& ok, int highest) {
  // The separator after the number is swallowed and not drawn: in "@65 x" the blank goes and "x"
  // follows character 65 directly.
  const int n = read_number(ok, file, 0, highest);
  if (ok) read_byte(ok, file);
  return n;
}

}  // namespace

std::uint16_t topic_key_of(const char* name) {
  std::uint16_t key = 0;
  if (!name) return key;
  // Table-driven, one byte at a time, with no zero bytes appended. CRC_TABLE[0] is 0, so "AB" is
  // simply 0x4142; the table first matters at the third character.
  for (const auto* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
    key = static_cast<std::uint16_t>(((key << 8) | *p) ^ CRC_TABLE[key >> 8]);
  return key;
}

const FileFailure& help_open_failure() { return open_failure; }

bool help_available() { return available; }
void set_help_available(bool on) { available = on; }

bool help_open(const char* name) {
  // Closing first also clears the old index. The viewer is reset below because its history holds
  // keys of the old file.
  help_close();
  file = open_along_path(name && *name ? name : "HELP.HLP", "rb");
  open_failure = file ? FileFailure{} : last_open_failure();
  scan_position = 0;
  count = file ? 0 : -1;
  topics[0] = HelpTopic{};
  defaults = screen_spec();
  pending = defaults;
  defaults_set = false;
  file_colour = -1;
  file_style = HELP_DEFAULT_STYLE;
  masks.fill(0);
  busy = false;
  help_viewer_reset();
  return file != nullptr;
}

void help_close() {
  help_please_wait_close();
  if (file) std::fclose(file);
  file = nullptr;
  count = -1;
  scan_position = -1;
  busy = false;
  // The titles go as well, so a pointer from help_title must not be kept past this call.
  for (HelpTopic& topic : topics) topic = HelpTopic{};
}

int help_find(std::uint16_t key) {
  if (key == 0 || count < 0) return -1;
  int entry = indexed_entry(key);
  // While the file is being read elsewhere, the answer comes from the index as it stands.
  if (entry >= 0 || busy || scan_position < 0) return entry;
  if (!please_wait) please_wait = please_wait_open(0);
  const long here = std::ftell(file);
  help_index_until(key);
  // help_read_directives calls this in the middle of a topic and goes on reading afterwards, so
  // the position has to come back.
  if (here >= 0) std::fseek(file, here, SEEK_SET);
  return indexed_entry(key);
}

void help_index_until(std::uint16_t key) { index_run(key); }

void help_index_step() {
  index_run(0);
  // More to do: the next idle turn comes at once instead of waiting for a key.
  if (!help_indexing_done()) wake_now();
}

bool help_indexing_done() { return !file || scan_position < 0; }

std::uint16_t help_first() {
  // The busy test matters: index_run does nothing while busy, and the loop would never end.
  while (file && scan_position >= 0 && count == 0 && !busy) {
    help_index_step();
    idle();
  }
  return count > 0 ? topics[0].key : 0;
}

std::uint16_t help_next(std::uint16_t key) {
  const int entry = indexed_entry(key);
  if (entry < 0) return 0;
  if (entry + 1 >= count) help_index_until(HELP_WHOLE_FILE);
  return entry + 1 < count ? topics[entry + 1].key : 0;
}

const char* help_title(std::uint16_t key) {
  const int entry = indexed_entry(key);
  return entry >= 0 && topics[entry].titled ? topics[entry].title.c_str() : nullptr;
}

std::uint32_t help_print_modes(int n) { return n >= 0 && n < HELP_MASK_COUNT ? masks[n] : 0; }

HelpTextSize help_render_text(int start_row, bool graphic, int left, int top, int right, int bottom) {
  (void)top;
  HelpTextSize size;
  if (!file) return size;
  // Indexing calls this with busy already set, so the old value is put back at the end instead of
  // false. When drawing, busy also holds off index_run during idle().
  const bool was_busy = busy;
  busy = true;
  const bool drawing = start_row >= 0;
  int row = start_row;
  int length = 0;  // characters placed on the current line
  bool ok = true;
  for (;;) {
    int c;
    if (graphic) {
      c = std::getc(file);
      if (c == EOF) break;
    } else {
      c = read_byte(ok, file);
      if (c < 0) break;
    }
    if (c == '\r') continue;
    if (c == '\n') {
      // A line counts when its newline arrives, so a closing "@" at the start of a line adds no
      // row: "ab", "cde" and "@end" on three lines measure 3 by 2.
      ++size.height;
      if (length > size.width) size.width = length;
      length = 0;
      if (drawing) {
        ++row;
        if (row <= bottom - 1) set_position(left + 2, row);
        wake_now();
        idle();
      }
      continue;
    }
    if (c == '@') {
      bool escape_ok = true;
      const int next = skip_blanks(escape_ok, file);
      if (next < 0) break;
      if (is_digit(static_cast<std::uint16_t>(next))) {
        // The number replaces the "@" and is then placed like any other character. Colour escapes
        // take no column, and "@@" falls through with c still "@".
        c = escape_number(escape_ok, 255);
        if (!escape_ok) break;
      } else {
        const int letter = to_lower(static_cast<std::uint16_t>(read_byte(escape_ok, file)));
        if (letter == 'a' || letter == 'b' || letter == 'f') {
          const int n = escape_number(escape_ok, letter == 'a' ? 255 : 15);
          if (!escape_ok) break;
          if (drawing && letter == 'a') set_colour_item(static_cast<std::uint8_t>(n));
          // The background is the high four bits: attribute 0x07 with "@b 1" becomes 0x17. "@f 14"
          // changes the low four and gives 0x0E.
          if (drawing && letter == 'b') set_attribute(static_cast<std::uint8_t>((current_attribute() & 0x0F) | (n << 4)));
          if (drawing && letter == 'f') set_attribute(static_cast<std::uint8_t>((current_attribute() & 0xF0) | n));
          continue;
        }
        if (letter != '@') break;
      }
    }
    // Characters outside the limits are still counted below, so clipping does not alter the
    // measured size.
    if (drawing && row <= bottom - 1 && left + 2 + length <= right - 2) put_char(c);
    ++length;
  }
  const int widest = screen_right() - screen_left() - 3;
  const int tallest = screen_bottom() - screen_top() - 1;
  if (size.width > widest) size.width = widest;
  if (size.height > tallest) size.height = tallest;
  busy = was_busy;
  return size;
}

int help_topic_count() { return count; }

HelpTopic* help_topic(int entry) { return entry >= 0 && entry < count ? &topics[entry] : nullptr; }

bool help_file_busy() { return busy; }

WindowSpec help_default_spec() { return defaults; }
int help_file_colour() { return file_colour; }
int help_file_style() { return file_style; }

bool help_read_directives(int entry, HelpDirectives& out) {
  // Starts from the file-wide settings; the topic's own directives then override them.
  out = HelpDirectives{};
  out.spec = defaults;
  out.colour = file_colour >= 0 ? static_cast<std::uint8_t>(file_colour) : HELP_DEFAULT_COLOUR;
  out.style = file_style;
  const HelpTopic* topic = help_topic(entry);
  // An alias is refused because its position is no file offset; the caller resolves it first.
  if (!topic || topic->width == HELP_ALIAS_WIDTH || std::fseek(file, topic->position, SEEK_SET) != 0) return false;
  for (;;) {
    bool ok = true;
    int c;
    do c = read_byte(ok, file);
    while (c >= 0 && c != '@');
    if (c < 0) return false;
    const int letter = read_byte(ok, file);
    if (letter < 0) return false;
    switch (to_lower(static_cast<std::uint16_t>(letter))) {
      case '*':
        read_masks(ok);
        break;
      case 'h':
        read_spec(ok, out.spec);
        break;
      case 'p': {
        const int colour = read_number(ok, file, 0, 255);
        const int style = read_number(ok, file, 0, 2);
        if (ok) {
          out.colour = static_cast<std::uint8_t>(colour);
          out.style = style;
        }
        break;
      }
      case 'r': {
        const std::string name = read_line(ok, file, REFERENCE_LIMIT);
        if (!ok) return false;
        // This may index further and open the "Please wait" pop-up. A name that is not found is
        // left out of the list and does not spoil the topic.
        const int found = help_find(topic_key_of(name.c_str()));
        if (found < 0) break;
        if (static_cast<int>(out.references.size()) >= HELP_MAX_REFERENCES) return false;
        out.references.push_back({found, topics[found].hot_key, topics[found].title});
        break;
      }
      case 't':
        read_rest_of_line(ok, file, nullptr, 0);
        return true;
      default:
        break;
    }
    if (!ok) return false;
  }
}

void help_please_wait_close() {
  if (please_wait) please_wait_close(0, std::move(please_wait));
  // Left empty, so that the next help_find opens a new pop-up.
  please_wait = SaveBuffer{};
}

}  // namespace kesmo

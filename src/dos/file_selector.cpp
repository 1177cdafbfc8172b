/*
 * Reads the directory part of a pattern, keeps the entries that fit as a sorted list and shows
 * them in a pick list; the chosen text ends up in the caller's buffer. select_name drives this: it
 * looks at the break state, collects the names under a please-wait pop-up, and closes that before
 * the list or a message appears. matches splits name and pattern and leaves the wildcard work to
 * glob. The extension helpers are string work, except that add_default_extension asks the file
 * system which spelling exists.
 */
#include "dos/file_selector.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "dos/break_state.h"
#include "menus/dialogs.h"
#include "menus/popups.h"
#include "screen/format.h"
#include "screen/strings.h"

namespace kesmo {
namespace {

namespace fs = std::filesystem;

constexpr int LIST_LEFT = 29, LIST_TOP = 3, LIST_ROWS = 18;
// Room for a column right of the list's left edge inside its border.
constexpr int WIDEST_COLUMN = 80 - LIST_LEFT - 4;

// Shell-style wildcards, ignoring case: "*" any run, "?" one character.
bool glob(std::string_view text, std::string_view pattern) {
  // A mismatch goes back to the latest "*" only: star is its place in the pattern, mark the text
  // position up to which it has swallowed. For "abcbd" and "*bd" the "b" at 1 is followed by "c",
  // so mark moves on until the "b" at 3 fits and "d" ends both.
  std::size_t t = 0, p = 0, star = std::string_view::npos, mark = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' ||
                               to_lower(static_cast<unsigned char>(pattern[p])) ==
                                   to_lower(static_cast<unsigned char>(text[t])))) {
      ++t;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// As the directory search matched: "*.*" takes every name; a pattern with
// an extension matches name and extension apart, so "NAME.*" also takes a
// plain NAME.
bool matches(std::string_view name, std::string_view pattern) {
  if (pattern == "*.*") return true;
  const std::size_t pattern_dot = pattern.rfind('.');
  if (pattern_dot == std::string_view::npos) return glob(name, pattern);
  // Both are split at their last dot: "A.B.PCF" gives the base "A.B" and the extension "PCF". A
  // name without a dot has an empty extension, which "*" takes but "PCF" does not.
  const std::size_t dot = name.rfind('.');
  const std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return glob(base, pattern.substr(0, pattern_dot)) && glob(extension, pattern.substr(pattern_dot + 1));
}

bool pending_error() { return read_break_state() != 0; }

struct NameList {
  std::vector<std::string> names;
  // False when reading stopped at MAX_LISTED_NAMES; the title then says "(too many)".
  bool complete = true;
};

NameList read_directory(NameKind kind, const char* pattern, bool strip) {
  NameList list;
  const std::string_view full = pattern;
  const std::size_t slash = full.find_last_of("/\\");
  const fs::path directory = slash == std::string_view::npos ? fs::path(".") : fs::path(std::string(full.substr(0, slash + 1)));
  const std::string_view wanted = slash == std::string_view::npos ? full : full.substr(slash + 1);

  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) return list;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    const std::string entry = it->path().filename().string();
    // Hidden entries (and "." and "..") are never listed.
    if (entry.empty() || entry[0] == '.') continue;
    std::error_code type_error;
    const bool is_directory = it->is_directory(type_error);
    if (kind == NameKind::directories ? !is_directory : !it->is_regular_file(type_error)) continue;
    if (!matches(entry, wanted)) continue;
    std::string name = strip ? name_without_extension(entry.c_str()) : entry;
    if (name.empty() || name.size() > NAME_LENGTH) continue;
    // The limit counts names in the order the directory hands them out, so a cut list is sorted
    // but need not hold the alphabetically first names.
    if (list.names.size() == MAX_LISTED_NAMES) {
      list.complete = false;
      break;
    }
    list.names.insert(std::upper_bound(list.names.begin(), list.names.end(), name), std::move(name));
  }
  return list;
}

}  // namespace

bool select_name(NameKind kind, char* name, const char* pattern, bool typing, bool strip) {
  break_state(0);
  if (pending_error()) return false;

  // Until the pop-up is closed below, a way out has to hand its buffer to please_wait_close first.
  SaveBuffer wait = please_wait_open(0);
  NameList list = read_directory(kind, pattern, strip);
  if (pending_error()) {
    please_wait_close(0, std::move(wait));
    return false;
  }

  const bool empty = list.names.empty();
  const char* verb = empty ? "Type" : typing ? "Type or select" : "Select";
  const char* tail = typing ? " name" : "";
  const char* noun = kind == NameKind::directories ? "directory" : "file";
  const char* note = list.complete ? "" : "(too many) ";
  std::string title;
  string_printf(title, " %s a %s%s: %s", verb, noun, tail, note);
  please_wait_close(0, std::move(wait));

  if (empty && !typing) {
    press_esc_popup(-1, kind == NameKind::directories ? " No directories! " : " No files! ");
    return false;
  }

  int width = strip ? 8 : 12;
  for (const std::string& entry : list.names) width = std::max(width, static_cast<int>(entry.size()));
  width = std::min(width, WIDEST_COLUMN);

  // The items point into list.names and, with typing, at the caller's buffer as item 0, so
  // list.names must not change before pick_list returns. The null ends the list.
  std::vector<char*> items;
  if (typing) items.push_back(name);
  for (std::string& entry : list.names) items.push_back(entry.data());
  items.push_back(nullptr);

  const int chosen = pick_list(LIST_LEFT, LIST_TOP, width, LIST_ROWS, title.c_str(), items.data(), NAME_LENGTH, typing);
  if (chosen < 0) return false;
  if (!(typing && chosen == 0)) {
    std::strncpy(name, items[chosen], NAME_LENGTH);
    name[NAME_LENGTH] = '\0';
  }
  return true;
}

std::string name_without_extension(const char* name) {
  std::string text = name ? name : "";
  trim(text.data());
  // trim sees only the characters and cannot change the string's size, so that is set again from
  // the terminator.
  text.resize(std::strlen(text.c_str()));
  const std::size_t slash = text.find_last_of("/\\");
  const std::size_t dot = text.rfind('.');
  // A dot before the last slash belongs to a folder: "a.b/c" stays whole.
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) text.resize(dot);
  return text;
}

void add_default_extension(std::string& name, const char* extension) {
  // Only the file's own name is upper-cased: the folders on its way are
  // case-sensitive here and must stay as typed, or a new file could never
  // be made in a lower-case folder.
  std::string upper = name;
  const std::size_t slash = upper.find_last_of('/');
  for (std::size_t i = slash == std::string::npos ? 0 : slash + 1; i < upper.size(); ++i)
    upper[i] = static_cast<char>(to_upper(static_cast<unsigned char>(upper[i])));
  std::string given = name;
  std::string whole = upper;
  trim(whole.data());
  whole.resize(std::strlen(whole.c_str()));
  // Equal means the last part has no dot: "sub/myprn" becomes "sub/MYPRN.pcf", while "myprn."
  // counts as having an extension.
  if (name_without_extension(upper.c_str()) == whole) {
    upper += extension;
    given += extension;
  }
  // Names are case-sensitive here: never make a file the user named unreachable.
  std::error_code error;
  name = !fs::exists(upper, error) && fs::exists(given, error) ? given : upper;
}

}  // namespace kesmo

#include "dos/file_selector.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/break_state.h"
#include "menus/dialogs.h"
#include "menus/popups.h"
#include "screen/format.h"
#include "screen/strings.h"
#include "text/section_files.h"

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

// Where a folder is shown and named: "" for the current one, otherwise the
// path as it reads from here, ending in "/" ("lessons/", "../", "/usr/").
std::string folder_prefix(const fs::path& path) {
  std::string text = path.lexically_normal().generic_string();
  if (text.empty() || text == "." || text == "./") return "";
  if (text.back() != '/') text += '/';
  return text;
}

// The folder of a typed name that has one and is there: where a name chosen
// before was found is where the list opens again.
std::string typed_folder(const char* typed) {
  std::string text = typed;
  trim(text.data());
  text.resize(std::strlen(text.c_str()));
  const std::size_t slash = text.rfind('/');
  if (slash == std::string::npos) return "";
  std::error_code error;
  const std::string folder = text.substr(0, slash + 1);
  return fs::is_directory(folder, error) ? folder_prefix(folder) : "";
}

struct NameList {
  // Folders to move through ("../" first, each ending in "/"): only with
  // kind files, which can then be picked from any folder.
  std::vector<std::string> folders;
  std::vector<std::string> names;
  // False when reading stopped at MAX_LISTED_NAMES; the title then says "(too many)".
  bool complete = true;
};

void insert_sorted(std::vector<std::string>& list, std::string name, bool& complete) {
  if (list.size() == MAX_LISTED_NAMES) {
    complete = false;
    return;
  }
  list.insert(std::upper_bound(list.begin(), list.end(), name), std::move(name));
}

NameList read_directory(NameKind kind, const std::string& folder, std::string_view wanted, bool strip) {
  NameList list;
  const bool moving = kind == NameKind::files;
  const fs::path directory = folder.empty() ? fs::path(".") : fs::path(folder);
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
    if (moving && is_directory) {
      // Every folder, whatever the pattern: the way to the files in it.
      if (folder.size() + entry.size() + 1 <= NAME_LENGTH) insert_sorted(list.folders, entry + "/", list.complete);
      continue;
    }
    if (kind == NameKind::directories ? !is_directory : !it->is_regular_file(type_error)) continue;
    if (!matches(entry, wanted)) continue;
    std::string name = strip ? name_without_extension(entry.c_str()) : entry;
    // Only what the name buffer can hold, the folder's path included.
    if (name.empty() || folder.size() + name.size() > NAME_LENGTH) continue;
    insert_sorted(list.names, std::move(name), list.complete);
    // Folders may still come after the files are too many.
    if (!list.complete && !moving) break;
  }
  if (moving) {
    // Up, first of all, except from the top of the file system.
    error.clear();
    const fs::path here = fs::canonical(directory, error);
    if (!error && here != here.root_path() && folder_prefix(fs::path(folder) / "..").size() <= NAME_LENGTH)
      list.folders.insert(list.folders.begin(), "../");
  }
  return list;
}

void copy_name(char* name, const std::string& text) {
  std::strncpy(name, text.c_str(), NAME_LENGTH);
  name[NAME_LENGTH] = '\0';
}

// One showing of the list for `folder`: the chosen item's index, -1 for
// none, -2 when nothing could be shown (a break, an empty list without
// typing). `items` receives what was shown.
int show_list(NameKind kind, char* name, const std::string& folder, std::string_view wanted, bool typing,
              bool strip, NameList& list, std::vector<char*>& items) {
  SaveBuffer wait = please_wait_open(0);
  list = read_directory(kind, folder, wanted, strip);
  if (pending_error()) {
    please_wait_close(0, std::move(wait));
    return -2;
  }

  // The way up alone offers nothing to choose.
  const bool empty = list.names.empty() && (list.folders.empty() || (list.folders.size() == 1 && list.folders[0] == "../"));
  const char* verb = empty ? "Type" : typing ? "Type or select" : "Select";
  const char* tail = typing ? " name" : "";
  const char* noun = kind == NameKind::directories ? "directory" : "file";
  const char* note = list.complete ? "" : "(too many) ";
  std::string title;
  string_printf(title, " %s a %s%s: %s", verb, noun, tail, note);
  please_wait_close(0, std::move(wait));

  if (empty && !typing) {
    press_esc_popup(-1, kind == NameKind::directories ? " No directories! " : " No files! ");
    return -2;
  }

  int width = strip ? 8 : 12;
  for (const auto* group : {&list.folders, &list.names})
    for (const std::string& entry : *group) width = std::max(width, static_cast<int>(entry.size()));
  width = std::min(width, WIDEST_COLUMN);

  items.clear();
  if (typing) items.push_back(name);
  for (std::string& entry : list.folders) items.push_back(entry.data());
  for (std::string& entry : list.names) items.push_back(entry.data());
  items.push_back(nullptr);
  return pick_list(LIST_LEFT, LIST_TOP, width, LIST_ROWS, title.c_str(), items.data(), NAME_LENGTH, typing);
}

}  // namespace

bool select_name(NameKind kind, char* name, const char* pattern, bool typing, bool strip) {
  break_state(0);
  if (pending_error()) return false;

  const std::string given = name;
  const std::string_view full = pattern;
  const std::size_t slash = full.find_last_of("/\\");
  const std::string_view wanted = slash == std::string_view::npos ? full : full.substr(slash + 1);
  std::string folder = slash == std::string_view::npos ? "" : folder_prefix(std::string(full.substr(0, slash + 1)));
  const bool moving = kind == NameKind::files;
  if (moving && typing && folder.empty()) folder = typed_folder(name);

  for (;;) {
    NameList list;
    std::vector<char*> items;
    const int chosen = show_list(kind, name, folder, wanted, typing, strip, list, items);
    if (chosen < 0) {
      copy_name(name, given);
      return false;
    }
    const int first = typing ? 1 : 0;
    const int folders = static_cast<int>(list.folders.size());
    std::string next;
    if (typing && chosen == 0) {
      // A typed folder is moved into; anything else is the answer as typed.
      std::string typed = name;
      trim(typed.data());
      typed.resize(std::strlen(typed.c_str()));
      std::error_code error;
      if (!moving || typed.empty() || !fs::is_directory(typed, error)) return true;
      next = folder_prefix(typed);
    } else if (moving && chosen - first < folders) {
      next = folder_prefix(fs::path(folder) / list.folders[chosen - first]);
    } else {
      copy_name(name, folder + items[chosen]);
      return true;
    }
    // Into the folder, if it can be read: the typed line shows where.
    std::error_code error;
    fs::directory_iterator probe(next.empty() ? fs::path(".") : fs::path(next), error);
    if (error || next.size() > NAME_LENGTH) {
      const FileFailure failure{next, error ? error.value() : ENAMETOOLONG};
      press_esc_popup_text(failure_text("Cannot open folder", failure, POPUP_TEXT_LIMIT));
      continue;
    }
    folder = next;
    copy_name(name, folder);
    if (pending_error()) {
      copy_name(name, given);
      return false;
    }
  }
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

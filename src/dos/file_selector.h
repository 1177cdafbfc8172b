// Choosing a file or directory name: the matching entries of a directory
// as a sorted pick list whose first line can be typed into instead. Also the
// two file-name helpers several commands share.
#pragma once

#include <string>

namespace kesmo {

enum class NameKind { files, directories };

inline constexpr int NAME_LENGTH = 64;   // the name buffer holds this + the end
inline constexpr int MAX_LISTED_NAMES = 100;

// Lists what matches `pattern` ("*.*", "*.pcf", a directory part allowed)
// and lets the user pick or (with typing) type a name into `name`, a buffer
// of NAME_LENGTH + 1 bytes whose text is the starting value. True when a
// name was chosen; the buffer then holds it. With strip the names are
// listed without their extensions. A break while reading ends it silently.
// For files the list also holds the way up ("../") and every folder
// ("lessons/") before the names: Enter on one, or on a folder typed in the
// first line, lists that folder (the first line then holds its path), and
// the name chosen is its path from here ("lessons/koch1.txt"). The list
// opens in the folder of the starting name when it has one. Without a
// choice the buffer keeps its starting text.
bool select_name(NameKind kind, char* name, const char* pattern, bool typing, bool strip = false);

// The trimmed name up to, not including, the last "." after the last "\" or
// "/"; the whole trimmed name when there is none.
std::string name_without_extension(const char* name);

// Upper-cases the name and appends the extension when it has none
// (myprn, ".pcf" -> MYPRN.pcf). When the upper-case form names no file but
// the name as given does, the name as given is kept (with the extension).
void add_default_extension(std::string& name, const char* extension);

}  // namespace kesmo

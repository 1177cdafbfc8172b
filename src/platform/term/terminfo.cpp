/*
 * Reads string capabilities from the current terminal's terminfo entry, which setupterm or ncurses
 * must have loaded first.
 */
#include "platform/term/terminfo.h"

#include <curses.h>
#include <term.h>

#include <cstring>

namespace kesmo::term {

bool terminal_can_show_screen(int fd) {
  int error = 0;
  // With a null error pointer setupterm would print a message and exit the program.
  if (setupterm(nullptr, fd, &error) != OK) return false;
  const bool addressable = !terminfo_string("cup").empty();
  del_curterm(cur_term);
  return addressable;
}

std::string terminfo_string(const char* name) {
  const char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  std::string out;
  for (const char* p = s; *p; ++p) {
    // "ab$<5>c" gives "abc"; without a closing '>' the "$<" stays as text.
    if (p[0] == '$' && p[1] == '<') {
      if (const char* end = std::strchr(p, '>')) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

std::string terminfo_format(const std::string& capability, int value) {
  const char* s = tiparm(capability.c_str(), value);
  return s ? s : "";
}

}  // namespace kesmo::term

/*
 * Holds the last command's key codes, ended by 0, and shortens them by the last one.
 */
#include "menus/again_buffer.h"

namespace kesmo {
namespace {

std::uint16_t again[AGAIN_BUFFER_SIZE] = {};

}  // namespace

std::uint16_t* again_buffer() { return again; }

void trim_again_buffer() {
  // With ESC, 'f', 'o', 0 the count n is 3 and the 'o' becomes 0; an empty buffer stays as it is.
  int n = 0;
  while (n < AGAIN_BUFFER_SIZE && again[n] != 0) ++n;
  if (n > 0) again[n - 1] = 0;
}

}  // namespace kesmo

/*
 * Stores a setting letter, folded to lower case, through set_setting, but only when the allowed
 * set holds it.
 */
#include "signal/letter_setting.h"

#include <cstdint>

#include "base/settings_changed.h"
#include "screen/strings.h"

namespace kesmo {

int set_letter_setting(char& setting, int letter, std::string_view allowed) {
  // Values such as the callers' -1, which only reads, end here before the narrowing to char.
  if (letter <= 0 || letter > 127) return static_cast<unsigned char>(setting);
  const char folded = static_cast<char>(to_lower(static_cast<std::uint16_t>(letter)));
  if (allowed.find(folded) == std::string_view::npos) return static_cast<unsigned char>(setting);
  return set_setting(setting, folded);
}

}  // namespace kesmo

// A setting kept as one letter of a fixed few, as KESMO.CFG stores it.
#pragma once

#include <string_view>

namespace kesmo {

// Sets `setting` to `letter` (either case) when it is one of `allowed`, marking
// the settings changed when it differs; any other value leaves it. Answers the
// letter it held before.
int set_letter_setting(char& setting, int letter, std::string_view allowed);

}  // namespace kesmo

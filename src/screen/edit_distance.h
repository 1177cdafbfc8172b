// How far apart two words are, for judging a copied call or word.
#pragma once

#include <string_view>

namespace kesmo {

// The characters to change, add or drop to turn one text into the other.
int edit_distance(std::string_view a, std::string_view b);

}  // namespace kesmo

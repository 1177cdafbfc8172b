// The drills' built-in lists, as shipped in data/drills/ and built into the
// program: the ITU allocation of call sign series, how amateur calls are
// formed country by country, and the word drill's words.
#pragma once

#include <string_view>

namespace kesmo {

std::string_view built_in_call_series_text();
std::string_view built_in_call_shapes_text();
std::string_view built_in_words_text();

}  // namespace kesmo

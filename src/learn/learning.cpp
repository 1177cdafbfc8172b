/*
 * Passes each judged character on to the accuracy counts, the session, the weekly history and the
 * Koch lesson, and picks characters for code groups by how often they are missed or how slowly
 * they are answered. A passed lesson is both returned by note_judgement and remembered in a flag,
 * which stays set until take_lesson_offer collects it.
 */
#include "learn/learning.h"

#include <cstdint>

#include "base/idle.h"
#include "base/settings_changed.h"
#include "learn/accuracy.h"
#include "learn/history.h"
#include "learn/koch.h"
#include "learn/learning_files.h"
#include "learn/response_times.h"
#include "learn/sessions.h"
#include "morse/code_table.h"
#include "morse/decoder.h"
#include "screen/strings.h"
#include "screen/video.h"
#include "settings/modes.h"
#include "signal/lines.h"
#include "signal/tone.h"
#include "text/section_files.h"
#include "text/text_sources.h"

namespace kesmo {
namespace {

bool lesson_offer_pending = false;

// Capped because a plain cast to 16 bits would wrap: 65,536 would become 0.
std::uint32_t random_below_32(std::uint32_t n) {
  return n > 0xFFFF ? random_below(0xFFFF) : random_below(static_cast<std::uint16_t>(n));
}

}  // namespace

static_assert(UNREADABLE_ANSWER == NO_CHARACTER, "the counts keep an unreadable answer as given");
static_assert(TOO_SLOW_ANSWER == TOO_SLOW, "the counts keep a slow answer as given");

bool note_judgement(int expected, int given) {
  const char e = static_cast<char>(to_upper(static_cast<std::uint16_t>(expected & 0xFF)));
  // Two characters of one pattern are one answer.
  const char g =
      same_answer(expected, given) ? e : static_cast<char>(to_upper(static_cast<std::uint16_t>(given & 0xFF)));
  count_judgement(e, g);
  count_session_judgement(e, e == g);
  count_character_week(e, e == g, session_clock_now());
  // Comes last because of the early return: the other counts are kept even when no lesson is in
  // force.
  if (!note_koch_result(e == g)) return false;
  lesson_offer_pending = true;
  return true;
}

void note_response_time(int expected, std::uint32_t ms) {
  count_response_time(static_cast<char>(to_upper(static_cast<std::uint16_t>(expected & 0xFF))), ms);
}

bool beyond_time_limit(std::uint32_t ms) {
  // An answer exactly at the limit is still in time; a limit of 0 turns the check off.
  return time_limit_setting() > 0 && ms > static_cast<std::uint32_t>(time_limit_setting());
}

bool save_learning_counts() { return save_counts(); }

bool save_learning_history() { return save_history(); }

bool take_lesson_offer() {
  const bool offer = lesson_offer_pending;
  lesson_offer_pending = false;
  return offer;
}

std::string lesson_label() {
  const int lesson = koch_lesson_in_force();
  if (lesson == 0) return {};
  return "Koch lesson " + std::to_string(lesson);
}

// The set must not be empty, since a character is taken from it on each path.
char code_group_character(std::string_view set) {
  const bool missed = weighting_setting() == 'y';
  const bool slow = slow_weighting_setting() == 'y';
  if (!missed && !slow) return set[random_below(static_cast<std::uint16_t>(set.size()))];
  if (!slow) return weighted_pick(std::string(set), random_below_32);
  if (!missed) return slow_weighted_pick(std::string(set), random_below_32);
  // Both: a character missed and slow comes most often.
  std::uint32_t total = 0;
  for (char c : set) total += static_cast<std::uint32_t>(miss_weight(c) + slow_weight(c));
  // Each character owns a stretch as long as its weight: with weights 3, 1 and 2, a draw of 4
  // drops to 1, then to 0, and picks the third.
  std::uint32_t at = random_below_32(total);
  for (char c : set) {
    const auto w = static_cast<std::uint32_t>(miss_weight(c) + slow_weight(c));
    if (at < w) return c;
    at -= w;
  }
  // Reached only when the draw is not below the total weight.
  return set.back();
}

}  // namespace kesmo

/*
 * Scores an answer against the call that was sent and moves the speed for the next one, both
 * without regard to case.
 */
#include "drills/call_run.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace kesmo {
namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

int call_points(std::string_view call, std::string_view answer, int wpm, bool replayed) {
  const int wrong = edit_distance(upper(call), upper(answer));
  // One wrong character in a five-character call at 20 gives (5 - 2) * 20 = 60, or 30 when
  // replayed.
  const int points = std::max(0, static_cast<int>(call.size()) - 2 * wrong) * wpm;
  return replayed ? points / 2 : points;
}

CallRun::CallRun(int start_wpm, int length, int step_wpm)
    : length_(length), step_(step_wpm), wpm_(std::clamp(start_wpm, CALL_DRILL_MIN_WPM, CALL_DRILL_MAX_WPM)) {}

CallResult CallRun::answer(std::string_view call, std::string_view answer, bool replayed) {
  CallResult r;
  r.wpm = wpm_;
  r.right = upper(call) == upper(answer);
  // Must come before wpm_ moves below, since the points belong to the speed this call was sent at.
  r.points = call_points(call, answer, wpm_, replayed);
  score_ += r.points;
  if (r.right) ++right_;
  top_wpm_ = std::max(top_wpm_, r.right ? wpm_ : 0);
  wpm_ = std::clamp(wpm_ + (r.right ? step_ : -step_), CALL_DRILL_MIN_WPM, CALL_DRILL_MAX_WPM);
  ++done_;
  return r;
}

}  // namespace kesmo

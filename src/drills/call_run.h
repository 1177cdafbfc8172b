// A run of the callsign drill, as a value: which call comes next, the speed
// it goes at, and the score. The speed rises by the step after a right copy
// and falls by it after a wrong one, within MIN..MAX.
//
// The score of one call: its characters (a '/' counted) less twice the
// characters wrong (the edit distance between the call and the answer),
// times the speed it was sent at; never below 0, halved when it was heard a
// second time. A run's score is the sum over its calls. So a fast right copy
// of a long call earns most, and a copy with half its characters wrong earns
// nothing.
#pragma once

#include "screen/edit_distance.h"

#include <string>
#include <string_view>

namespace kesmo {

inline constexpr int CALL_DRILL_MIN_WPM = 5;
inline constexpr int CALL_DRILL_MAX_WPM = 50;

// The score of one call as above (the answer compared without case).
int call_points(std::string_view call, std::string_view answer, int wpm, bool replayed);

struct CallResult {
  bool right = false;
  int points = 0;
  int wpm = 0;  // the speed it was sent at
};

class CallRun {
 public:
  CallRun(int start_wpm, int length, int step_wpm);
  bool finished() const { return done_ >= length_; }
  int done() const { return done_; }
  int length() const { return length_; }
  int wpm() const { return wpm_; }
  int score() const { return score_; }
  int right() const { return right_; }
  int top_wpm() const { return top_wpm_; }
  // Judges the answer to the call just sent, then moves the speed.
  CallResult answer(std::string_view call, std::string_view answer, bool replayed);

 private:
  int length_;
  int step_;
  int wpm_;
  int done_ = 0;
  int score_ = 0;
  int right_ = 0;
  int top_wpm_ = 0;
};

}  // namespace kesmo

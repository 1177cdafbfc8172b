// The progress page's figures and charts: accuracy and speed per day, per
// week and per Koch lesson, from the history, drawn with block characters
// (code page 437) with a scale and units on each axis.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kesmo {

enum class ProgressView : char { Days = 'd', Weeks = 'w', Lessons = 'l' };

inline constexpr int PROGRESS_DAYS = 30;
inline constexpr int PROGRESS_WEEKS = 26;
inline constexpr int PROGRESS_LESSONS = 30;

struct ProgressBar {
  std::int64_t key = 0;  // the day, the week's Monday (a day) or the lesson
  std::uint32_t sessions = 0;
  std::uint32_t judged = 0;
  std::uint32_t right = 0;
  std::uint32_t characters = 0;
  std::uint32_t seconds = 0;
  int wpm = 0;            // mean character speed, weighed by tries
  int effective_wpm = 0;  // mean effective speed, weighed by tries
};

struct ProgressFigures {
  std::vector<ProgressBar> bars;  // oldest first; days and weeks without sessions too
  std::uint32_t ahead = 0;        // sessions dated after today, left out
};

// The bars of a view up to `today` (a local day): the last PROGRESS_DAYS
// days, the last PROGRESS_WEEKS weeks (from Monday), or every Koch lesson
// practised (the latest PROGRESS_LESSONS).
ProgressFigures progress_figures(ProgressView view, std::int64_t today);

// The page's lines: a heading, the accuracy chart, the speed chart (in the
// lessons view the attempts per lesson) and a line of totals.
std::vector<std::string> progress_lines(ProgressView view, std::int64_t today);

// One character's share right and tries per week, the last PROGRESS_WEEKS.
std::vector<std::string> character_progress_lines(char c, std::int64_t today);

// The same charts as an SVG picture (character 0: the view of all).
std::string progress_svg(ProgressView view, char c, std::int64_t today);

// The same charts as an SVG picture (character 0: the view of all).
std::string progress_svg(ProgressView view, char c, std::int64_t today);

}  // namespace kesmo

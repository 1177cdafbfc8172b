#include "learn/progress.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "learn/history.h"

namespace kesmo {
namespace {

constexpr char FULL = static_cast<char>(219);
constexpr char LOWER_HALF = static_cast<char>(220);
constexpr char SHADE = static_cast<char>(176);
constexpr char AXIS_UP = static_cast<char>(179);
constexpr char TICK_LEFT = static_cast<char>(180);
constexpr char CORNER = static_cast<char>(192);
constexpr char AXIS_ALONG = static_cast<char>(196);
constexpr char TICK_UP = static_cast<char>(194);
constexpr int ACCURACY_ROWS = 8;
constexpr int SPEED_ROWS = 6;
constexpr int LABEL_WIDTH = 6;  // "100% " and the axis
constexpr int SLOT = 2;         // a bar and a gap

struct Sum {
  ProgressBar bar;
  std::uint64_t wpm_sum = 0, effective_sum = 0;
  void add(const HistoryEntry& e) {
    bar.sessions += e.sessions;
    bar.judged += e.judged;
    bar.right += e.right;
    bar.characters += e.characters;
    bar.seconds += e.seconds;
    wpm_sum += static_cast<std::uint64_t>(e.wpm) * e.judged;
    effective_sum += static_cast<std::uint64_t>(e.effective_wpm) * e.judged;
  }
  ProgressBar done() const {
    ProgressBar b = bar;
    if (b.judged != 0) {
      b.wpm = static_cast<int>((wpm_sum + b.judged / 2) / b.judged);
      b.effective_wpm = static_cast<int>((effective_sum + b.judged / 2) / b.judged);
    }
    return b;
  }
};

std::string day_label(std::int64_t day) {
  char text[16];
  format_day(day, text, sizeof text);
  return std::string(text + 5);  // "01-04"
}

int percent_of(const ProgressBar& b) {
  return b.judged == 0 ? 0 : static_cast<int>(100u * static_cast<std::uint64_t>(b.right) / b.judged);
}

// A bar chart: `rows` rows of `height(bar)` in half rows of 2*rows, the
// scale's labels down the left.
void chart(std::vector<std::string>& lines, const std::vector<ProgressBar>& bars, int rows,
           const std::vector<std::string>& row_labels, int (*height)(const ProgressBar&, int, int), int top,
           bool shade_above_effective) {
  for (int r = 0; r < rows; ++r) {
    const std::string& label = row_labels[static_cast<std::size_t>(r)];
    std::string line(label.size() < LABEL_WIDTH - 2 ? LABEL_WIDTH - 2 - label.size() : 0, ' ');
    line += label + ' ';
    line += row_labels[static_cast<std::size_t>(r)].find_first_not_of(' ') != std::string::npos ? TICK_LEFT : AXIS_UP;
    const int level_full = (rows - r) * 2;  // a bar this high fills the row
    for (const ProgressBar& b : bars) {
      char c = ' ';
      if (b.sessions != 0) {
        const int h = std::max(1, height(b, top, rows * 2));
        if (h >= level_full)
          c = FULL;
        else if (h == level_full - 1)
          c = LOWER_HALF;
        if (shade_above_effective && c != ' ') {
          // The part above the effective speed: the characters' own speed.
          ProgressBar effective = b;
          effective.wpm = b.effective_wpm;
          const int he = std::max(1, height(effective, top, rows * 2));
          if (he < level_full - 1) c = SHADE;
        }
      }
      line += c;
      line += ' ';
    }
    lines.push_back(line);
  }
}

int accuracy_height(const ProgressBar& b, int, int levels) { return (percent_of(b) * levels + 50) / 100; }
int speed_height(const ProgressBar& b, int top, int levels) { return top == 0 ? 0 : (b.wpm * levels + top / 2) / top; }
int sessions_height(const ProgressBar& b, int top, int levels) {
  return top == 0 ? 0 : static_cast<int>((b.sessions * static_cast<std::uint64_t>(levels) + static_cast<unsigned>(top) / 2) / static_cast<unsigned>(top));
}

// The axis along the bottom with a tick under each labelled bar, and the
// labels beneath, each starting under its tick; the unit at the end.
void axis(std::vector<std::string>& lines, const char* zero, const std::vector<std::string>& labels, int every,
          const char* unit) {
  std::string line(LABEL_WIDTH - 2 - std::string(zero).size(), ' ');
  line += zero;
  line += ' ';
  line += CORNER;
  std::string under(LABEL_WIDTH, ' ');
  for (std::size_t i = 0; i < labels.size(); ++i) {
    // Counted back from the latest, so that today has its label.
    const bool labelled = static_cast<int>(labels.size() - 1 - i) % every == 0;
    line += labelled ? TICK_UP : AXIS_ALONG;
    line += AXIS_ALONG;
    if (labelled && under.size() <= LABEL_WIDTH + i * SLOT) {
      under.resize(LABEL_WIDTH + i * SLOT, ' ');
      under += labels[i];
    }
  }
  line += ' ';
  line += unit;
  lines.push_back(line);
  lines.push_back(under);
}

std::string time_text(std::uint64_t seconds) {
  const std::uint64_t minutes = (seconds + 30) / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

std::string shown_character(char c) {
  if (c == ' ') return "the word space";
  return std::string(1, c);
}

}  // namespace

std::vector<std::string> character_progress_lines(char c, std::int64_t today) {
  std::vector<ProgressBar> bars;
  std::vector<std::string> labels;
  const std::int64_t last = monday_of(today);
  std::uint64_t judged = 0, right = 0;
  std::uint32_t most = 0;
  for (int i = PROGRESS_WEEKS - 1; i >= 0; --i) {
    ProgressBar bar;
    bar.key = last - static_cast<std::int64_t>(i) * 7;
    const auto week = character_weeks().find(bar.key);
    if (week != character_weeks().end()) {
      const auto found = week->second.find(c);
      if (found != week->second.end()) {
        bar.judged = found->second.judged;
        bar.right = found->second.right;
        bar.sessions = bar.judged;  // what the tries chart counts
      }
    }
    judged += bar.judged;
    right += bar.right;
    most = std::max(most, bar.judged);
    bars.push_back(bar);
    labels.push_back(day_label(bar.key));
  }
  std::vector<std::string> lines;
  lines.push_back(" Accuracy of " + shown_character(c) + " per week, % of tries right");
  chart(lines, bars, ACCURACY_ROWS, {"100%", "", "75%", "", "50%", "", "25%", ""}, accuracy_height, 100, false);
  axis(lines, "0%", labels, 4, "week from");
  const int top = std::max(3, static_cast<int>((most + 2) / 3 * 3));
  lines.push_back(" Tries at " + shown_character(c) + " per week");
  chart(lines, bars, SPEED_ROWS, {std::to_string(top), "", std::to_string(top * 2 / 3), "", std::to_string(top / 3), ""},
        sessions_height, top, false);
  axis(lines, "0", labels, 4, "week from");
  lines.push_back(" " + shown_character(c) + ": " + std::to_string(judged) + " tries in these weeks, " +
                  std::to_string(judged == 0 ? 0 : 100 * right / judged) + "% right");
  return lines;
}

ProgressFigures progress_figures(ProgressView view, std::int64_t today) {
  ProgressFigures figures;
  std::map<std::int64_t, Sum> sums;
  for (const HistoryEntry& e : history_entries()) {
    const std::int64_t day = local_day(e.when);
    if (day > today) {
      figures.ahead += e.sessions;
      continue;
    }
    if (view == ProgressView::Lessons) {
      if (e.lesson != 0) sums[e.lesson].add(e);
    } else {
      sums[view == ProgressView::Weeks ? monday_of(day) : day].add(e);
    }
  }
  if (view == ProgressView::Lessons) {
    for (auto& [lesson, sum] : sums) {
      sum.bar.key = lesson;
      figures.bars.push_back(sum.done());
    }
    if (figures.bars.size() > static_cast<std::size_t>(PROGRESS_LESSONS))
      figures.bars.erase(figures.bars.begin(), figures.bars.end() - PROGRESS_LESSONS);
    return figures;
  }
  const int count = view == ProgressView::Weeks ? PROGRESS_WEEKS : PROGRESS_DAYS;
  const int step = view == ProgressView::Weeks ? 7 : 1;
  const std::int64_t last = view == ProgressView::Weeks ? monday_of(today) : today;
  for (int i = count - 1; i >= 0; --i) {
    const std::int64_t key = last - static_cast<std::int64_t>(i) * step;
    const auto found = sums.find(key);
    ProgressBar bar = found == sums.end() ? ProgressBar{} : found->second.done();
    bar.key = key;
    figures.bars.push_back(bar);
  }
  return figures;
}

std::vector<std::string> progress_lines(ProgressView view, std::int64_t today) {
  const ProgressFigures figures = progress_figures(view, today);
  const std::vector<ProgressBar>& bars = figures.bars;
  std::vector<std::string> lines;
  const char* per = view == ProgressView::Days ? "day" : view == ProgressView::Weeks ? "week" : "Koch lesson";
  std::uint64_t sessions = 0, characters = 0, seconds = 0, judged = 0;
  for (const ProgressBar& b : bars) {
    sessions += b.sessions;
    characters += b.characters;
    judged += b.judged;
    seconds += b.seconds;
  }
  if (view == ProgressView::Lessons && bars.empty()) {
    lines.emplace_back(" No Koch lesson practised yet.");
    lines.emplace_back(" Choose a lesson with Alt+L and copy it in Practice copying: each session");
    lines.emplace_back(" counts as an attempt at its lesson.");
    return lines;
  }
  std::vector<std::string> labels;
  for (const ProgressBar& b : bars) labels.push_back(view == ProgressView::Lessons ? std::to_string(b.key) : day_label(b.key));
  const int every = view == ProgressView::Days ? 7 : view == ProgressView::Weeks ? 4 : 5;
  const char* unit = view == ProgressView::Days ? "day" : view == ProgressView::Weeks ? "week from" : "lesson";

  lines.push_back(std::string(" Accuracy per ") + per + ", % of tries right");
  chart(lines, bars, ACCURACY_ROWS, {"100%", "", "75%", "", "50%", "", "25%", ""}, accuracy_height, 100, false);
  axis(lines, "0%", labels, every, unit);

  if (view == ProgressView::Lessons) {
    std::uint32_t most = 0;
    for (const ProgressBar& b : bars) most = std::max(most, b.sessions);
    const int top = static_cast<int>((most + 2) / 3 * 3);
    lines.emplace_back(" Attempts per Koch lesson, sessions");
    chart(lines, bars, SPEED_ROWS, {std::to_string(top), "", std::to_string(top * 2 / 3), "", std::to_string(top / 3), ""},
          sessions_height, top, false);
    axis(lines, "0", labels, every, unit);
  } else {
    int most = 0;
    for (const ProgressBar& b : bars) most = std::max(most, b.wpm);
    const int top = std::max(6, (most + 5) / 6 * 6);
    lines.push_back(std::string(" Speed per ") + per + ", wpm: " + FULL + " effective, " + SHADE + " characters");
    chart(lines, bars, SPEED_ROWS, {std::to_string(top), "", std::to_string(top * 2 / 3), "", std::to_string(top / 3), ""},
          speed_height, top, true);
    axis(lines, "0", labels, every, unit);
  }
  std::string totals = " " + std::to_string(sessions) + (sessions == 1 ? " session, " : " sessions, ") +
                       time_text(seconds) + ", " + std::to_string(characters) + " characters, " +
                       std::to_string(judged) + " tries";
  if (figures.ahead != 0) totals += "; " + std::to_string(figures.ahead) + " after today not shown";
  lines.push_back(totals);
  return lines;
}

}  // namespace kesmo

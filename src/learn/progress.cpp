/*
 * Turns the practice history into two charts, accuracy above and speed or number of tries below,
 * as rows of text or as an SVG picture. For the day, week and lesson views both forms start from
 * progress_figures, which sums the history into bars; the charts of a single character read the
 * weekly counts directly. In text, chart draws the columns and axis adds the line and labels
 * beneath, and the two must agree on label width and slot for the ticks to meet their bars.
 * Nothing is kept between calls: the caller passes in today's date.
 */
#include "learn/progress.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "learn/history.h"
#include "platform/cp437.h"

namespace kesmo {
namespace {

// Codes of the PC character set, code page 437. Each is one byte and one column, so the length of
// a line is also its width on the screen.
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

// Collects the entries that fall into one bar. Speeds are summed times the tries judged, so a long
// session weighs more than a short one.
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
  // Divides the weighted sums, rounded to the nearest: 100 tries at 20 wpm and 50 at 10 wpm give
  // (2500 + 75) / 150 = 17 wpm. Without tries the division is skipped.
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
  // Skips the year and its dash, so format_day has to give a date with a four-digit year first.
  return std::string(text + 5);  // "01-04"
}

int percent_of(const ProgressBar& b) {
  // Rounded down, so one miss in 200 shows as 99, not 100. The product is taken in 64 bits, so
  // large counts do not overflow.
  return b.judged == 0 ? 0 : static_cast<int>(100u * static_cast<std::uint64_t>(b.right) / b.judged);
}

// A bar chart: `rows` rows of `height(bar)` in half rows of 2*rows, the
// scale's labels down the left.
void chart(std::vector<std::string>& lines, const std::vector<ProgressBar>& bars, int rows,
           const std::vector<std::string>& row_labels, int (*height)(const ProgressBar&, int, int), int top,
           bool shade_above_effective) {
  // Rows go from the top down and each holds two half rows. Accuracy of 70% in 8 rows is (70 * 16
  // + 50) / 100 = 11 half rows: the row with level_full 12 gets a lower half block and the five
  // below it are full. row_labels needs an entry for each row.
  for (int r = 0; r < rows; ++r) {
    const std::string& label = row_labels[static_cast<std::size_t>(r)];
    std::string line(label.size() < LABEL_WIDTH - 2 ? LABEL_WIDTH - 2 - label.size() : 0, ' ');
    line += label + ' ';
    // A row with a label gets a tick on the axis, one with a blank label just the plain line.
    line += row_labels[static_cast<std::size_t>(r)].find_first_not_of(' ') != std::string::npos ? TICK_LEFT : AXIS_UP;
    const int level_full = (rows - r) * 2;  // a bar this high fills the row
    for (const ProgressBar& b : bars) {
      char c = ' ';
      if (b.sessions != 0) {
        // At least one half row, so that a day practised with nothing right still differs from a
        // day without practice, which stays blank.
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
          // With 20 wpm, 10 effective and a top of 24, the bar is 10 of 12 half rows high and the
          // effective part 5: two rows are shaded and the three below are full. A row that the
          // effective speed half fills is not shaded.
          if (he < level_full - 1) c = SHADE;
        }
      }
      line += c;
      line += ' ';
    }
    lines.push_back(line);
  }
}

// The three height functions share one signature so that chart can take any of them; accuracy
// needs no top, as its scale ends at 100. Each rounds to the nearest half row.
int accuracy_height(const ProgressBar& b, int, int levels) { return (percent_of(b) * levels + 50) / 100; }
// A top of 0 would divide by zero; sessions_height guards against the same.
int speed_height(const ProgressBar& b, int top, int levels) { return top == 0 ? 0 : (b.wpm * levels + top / 2) / top; }
int sessions_height(const ProgressBar& b, int top, int levels) {
  return top == 0
             ? 0
             : static_cast<int>((b.sessions * static_cast<std::uint64_t>(levels) + static_cast<unsigned>(top) / 2) /
                                static_cast<unsigned>(top));
}

// The axis along the bottom with a tick under each labelled bar, and the
// labels beneath, each starting under its tick; the unit at the end.
void axis(std::vector<std::string>& lines, const char* zero, const std::vector<std::string>& labels, int every,
          const char* unit) {
  // Pads the zero label so that the corner falls in the same column as the axis above it. The
  // label can have four characters at most, or the unsigned length would wrap round.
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
    // A label is left out when the one before it already reaches into its column; its tick is
    // drawn even so.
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
  // Rounded to the nearest minute before the hours are split off, so 3570 seconds read "1 h 0 min"
  // and not "60 min".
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
  // Oldest week first, each keyed by its Monday. A week without tries keeps its zeros and becomes
  // a gap in both charts.
  for (int i = PROGRESS_WEEKS - 1; i >= 0; --i) {
    ProgressBar bar;
    bar.key = last - static_cast<std::int64_t>(i) * 7;
    const auto week = character_weeks().find(bar.key);
    if (week != character_weeks().end()) {
      const auto found = week->second.find(c);
      if (found != week->second.end()) {
        bar.judged = found->second.judged;
        bar.right = found->second.right;
        // chart leaves out a bar whose sessions is 0, so the accuracy chart depends on this value
        // as well.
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
  // Rounded up to a multiple of 3 so that the labels at two thirds and one third are whole
  // numbers: 10 tries give a top of 12, with 8 and 4 below. The minimum of 3 keeps the scale from
  // collapsing when there are no tries.
  const int top = std::max(3, static_cast<int>((most + 2) / 3 * 3));
  lines.push_back(" Tries at " + shown_character(c) + " per week");
  chart(lines, bars, SPEED_ROWS,
        {std::to_string(top), "", std::to_string(top * 2 / 3), "", std::to_string(top / 3), ""}, sessions_height, top,
        false);
  axis(lines, "0", labels, 4, "week from");
  lines.push_back(" " + shown_character(c) + ": " + std::to_string(judged) + " tries in these weeks, " +
                  std::to_string(judged == 0 ? 0 : 100 * right / judged) + "% right");
  return lines;
}

namespace {

// One chart of the SVG. A non-empty lower has to be as long as values, since svg_chart reads both
// with the same index.
struct Series {
  std::string title;
  int top = 100;
  std::vector<int> values;         // per bar; -1: no bar
  std::vector<int> lower;          // a darker part from 0 (the effective speed), or empty
  std::vector<std::string> scale;  // labels from the top down
};

// Escapes the markup characters and converts the upper half of code page 437, because the SVG is
// declared as UTF-8. Control characters are dropped, since XML 1.0 does not allow most of them.
std::string xml_text(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else if (c == '"')
      out += "&quot;";
    else if (c >= 0x80)
      out += platform::cp437_to_utf8(c);
    else if (c >= 0x20)
      out += static_cast<char>(c);
  }
  return out;
}

// A slot of 22 holds a bar 16 wide with 3 free on either side.
constexpr int SVG_LEFT = 60, SVG_HEIGHT = 160, SVG_SLOT = 22;

void svg_chart(std::string& svg, const Series& s, const std::vector<std::string>& labels, int every, const char* unit,
               int top_y) {
  const int n = static_cast<int>(s.values.size());
  const int right = SVG_LEFT + n * SVG_SLOT;
  // The y coordinate grows downwards in SVG, so a bar of height h starts at base - h.
  const int base = top_y + SVG_HEIGHT;
  char buf[512];
  std::snprintf(buf, sizeof buf, "<text x=\"10\" y=\"%d\" font-size=\"15\" font-weight=\"bold\">%s</text>\n",
                top_y - 14, xml_text(s.title).c_str());
  svg += buf;
  for (std::size_t k = 0; k < s.scale.size(); ++k) {
    // Labels divide the height evenly from the top: three of them stand 0, 53 and 106 below top_y,
    // and the zero is written with the axes at the end.
    const int y = top_y + static_cast<int>(k) * SVG_HEIGHT / static_cast<int>(s.scale.size());
    std::snprintf(buf, sizeof buf,
                  "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#ccc\"/>"
                  "<text x=\"%d\" y=\"%d\" text-anchor=\"end\" font-size=\"12\">%s</text>\n",
                  SVG_LEFT, y, right, y, SVG_LEFT - 6, y + 4, xml_text(s.scale[k]).c_str());
    svg += buf;
  }
  for (int i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const int x = SVG_LEFT + i * SVG_SLOT + 3;
    const int middle = x + (SVG_SLOT - 6) / 2;
    // A value of -1 draws no bar, but the slot keeps its place and may still have a tick and
    // label.
    if (s.values[at] >= 0) {
      // A value of 75 with a top of 100 gives 120 of the 160 units. The height is capped at the
      // chart's own, and a top below 1 counts as 1 in the division.
      const int h = std::min(SVG_HEIGHT, s.values[at] * SVG_HEIGHT / std::max(1, s.top));
      std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x, base - h,
                    SVG_SLOT - 6, h, s.lower.empty() ? "#1f5fa8" : "#9dbbe0");
      svg += buf;
      if (!s.lower.empty()) {
        // Drawn after the light bar and so on top of it, because SVG paints in document order. It
        // is held to h, so the dark part cannot stand out above the bar.
        const int low = std::min(h, s.lower[at] * SVG_HEIGHT / std::max(1, s.top));
        std::snprintf(buf, sizeof buf, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#1f5fa8\"/>\n", x,
                      base - low, SVG_SLOT - 6, low);
        svg += buf;
      }
    }
    // Counted back from the latest bar as in axis, so the text and the SVG label the same bars.
    if ((n - 1 - i) % every == 0) {
      std::snprintf(buf, sizeof buf,
                    "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000\"/>"
                    "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\" font-size=\"12\">%s</text>\n",
                    middle, base, middle, base + 5, middle, base + 18, xml_text(labels[at]).c_str());
      svg += buf;
    }
  }
  // The unit goes in without xml_text, so callers have to pass plain words free of markup
  // characters.
  std::snprintf(buf, sizeof buf,
                "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000\"/>"
                "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#000\"/>"
                "<text x=\"%d\" y=\"%d\" text-anchor=\"end\" font-size=\"12\">0</text>"
                "<text x=\"%d\" y=\"%d\" font-size=\"12\">%s</text>\n",
                SVG_LEFT, base, right, base, SVG_LEFT, top_y, SVG_LEFT, base, SVG_LEFT - 6, base + 4, right + 6,
                base + 4, unit);
  svg += buf;
}

}  // namespace

// A character other than 0 takes precedence and gives its weekly charts; the view then has no
// effect.
std::string progress_svg(ProgressView view, char c, std::int64_t today) {
  Series first, second;
  std::vector<std::string> labels;
  int every = 4;
  const char* unit = "week from";
  first.scale = {"100%", "75%", "50%", "25%"};
  int most = 0;
  if (c != 0) {
    const std::int64_t last = monday_of(today);
    for (int i = PROGRESS_WEEKS - 1; i >= 0; --i) {
      const std::int64_t key = last - static_cast<std::int64_t>(i) * 7;
      CharacterWeek w;
      const auto week = character_weeks().find(key);
      if (week != character_weeks().end() && week->second.count(c) != 0) w = week->second.at(c);
      const bool any = w.judged != 0;
      first.values.push_back(any ? static_cast<int>(100u * static_cast<std::uint64_t>(w.right) / w.judged) : -1);
      // Capped at a million so that svg_chart's multiplication by 160 stays within an int.
      second.values.push_back(any ? static_cast<int>(std::min<std::uint32_t>(w.judged, 1'000'000)) : -1);
      // Starting from 0, the maximum is not affected by the -1 of weeks without tries.
      most = std::max(most, second.values.back());
      labels.push_back(day_label(key));
    }
    first.title = "Accuracy of " + shown_character(c) + " per week, % of tries right";
    second.title = "Tries at " + shown_character(c) + " per week";
    second.top = std::max(3, (most + 2) / 3 * 3);
  } else {
    const ProgressFigures figures = progress_figures(view, today);
    const char* per = view == ProgressView::Days ? "day" : view == ProgressView::Weeks ? "week" : "Koch lesson";
    every = view == ProgressView::Days ? 7 : view == ProgressView::Weeks ? 4 : 5;
    unit = view == ProgressView::Days ? "day" : view == ProgressView::Weeks ? "week from" : "lesson";
    const bool lessons = view == ProgressView::Lessons;
    for (const ProgressBar& b : figures.bars) {
      const bool any = b.sessions != 0;
      first.values.push_back(any ? percent_of(b) : -1);
      second.values.push_back(!any ? -1 : lessons ? static_cast<int>(b.sessions) : b.wpm);
      // Left empty for lessons, which makes svg_chart draw their bars in the single dark colour.
      if (!lessons) second.lower.push_back(b.effective_wpm);
      most = std::max(most, second.values.back());
      labels.push_back(lessons ? std::to_string(b.key) : day_label(b.key));
    }
    first.title = std::string("Accuracy per ") + per + ", % of tries right";
    second.title = lessons ? std::string("Attempts per Koch lesson, sessions")
                           : std::string("Speed per ") + per + ", wpm (dark: effective, light: characters)";
    // The speed scale goes in steps of 6: 20 wpm gives a top of 24, with 16 and 8 below it.
    // progress_lines rounds speeds in the same way, so both forms show one scale.
    second.top = lessons ? std::max(3, (most + 2) / 3 * 3) : std::max(6, (most + 5) / 6 * 6);
  }
  second.scale = {std::to_string(second.top), std::to_string(second.top * 2 / 3), std::to_string(second.top / 3)};
  // The 90 at the right leaves room for the unit after the end of the axis.
  const int width = SVG_LEFT + static_cast<int>(first.values.size()) * SVG_SLOT + 90;
  std::string svg = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                    std::to_string(width) + "\" height=\"500\" font-family=\"sans-serif\">\n" +
                    "<rect width=\"100%\" height=\"100%\" fill=\"#fff\"/>\n";
  svg_chart(svg, first, labels, every, unit, 40);
  // The first chart's labels end near 218 and the second's title stands at 276; its own labels, at
  // 468, stay inside the height of 500.
  svg_chart(svg, second, labels, every, unit, 290);
  return svg + "</svg>\n";
}

ProgressFigures progress_figures(ProgressView view, std::int64_t today) {
  ProgressFigures figures;
  // Ordered by key, which later puts the lessons in rising order.
  std::map<std::int64_t, Sum> sums;
  for (const HistoryEntry& e : history_entries()) {
    const std::int64_t day = local_day(e.when);
    // Entries dated after today get no bar in any view; their sessions are counted apart so that
    // progress_lines can mention them.
    if (day > today) {
      figures.ahead += e.sessions;
      continue;
    }
    if (view == ProgressView::Lessons) {
      // An entry with lesson 0 counts towards no lesson, though it does appear in the day and week
      // views.
      if (e.lesson != 0) sums[e.lesson].add(e);
    } else {
      sums[view == ProgressView::Weeks ? monday_of(day) : day].add(e);
    }
  }
  if (view == ProgressView::Lessons) {
    // Lessons without practice get no bar, so neighbouring bars need not be consecutive lessons.
    // If there are too many, those with the lowest numbers are dropped from the front.
    for (auto& [lesson, sum] : sums) {
      sum.bar.key = lesson;
      figures.bars.push_back(sum.done());
    }
    if (figures.bars.size() > static_cast<std::size_t>(PROGRESS_LESSONS))
      figures.bars.erase(figures.bars.begin(), figures.bars.end() - PROGRESS_LESSONS);
    return figures;
  }
  // Days and weeks have a fixed number of bars, oldest first and ending with today or this week.
  // Sums older than that are not looked up and so drop out.
  const int count = view == ProgressView::Weeks ? PROGRESS_WEEKS : PROGRESS_DAYS;
  const int step = view == ProgressView::Weeks ? 7 : 1;
  const std::int64_t last = view == ProgressView::Weeks ? monday_of(today) : today;
  for (int i = count - 1; i >= 0; --i) {
    const std::int64_t key = last - static_cast<std::int64_t>(i) * step;
    const auto found = sums.find(key);
    ProgressBar bar = found == sums.end() ? ProgressBar{} : found->second.done();
    // Set for empty and filled bars alike, since the sums do not carry their key in these views
    // and the labels are made from it.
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
  // The totals cover the bars in the chart, so sessions older than the window are not in them, nor
  // in the lesson view those without a lesson.
  for (const ProgressBar& b : bars) {
    sessions += b.sessions;
    characters += b.characters;
    judged += b.judged;
    seconds += b.seconds;
  }
  // Just the lesson view can come without bars; the other two fill their window with empty ones.
  if (view == ProgressView::Lessons && bars.empty()) {
    lines.emplace_back(" No Koch lesson practised yet.");
    lines.emplace_back(" Choose a lesson with Alt+L and copy it in Practice copying: each session");
    lines.emplace_back(" counts as an attempt at its lesson.");
    return lines;
  }
  std::vector<std::string> labels;
  for (const ProgressBar& b : bars)
    labels.push_back(view == ProgressView::Lessons ? std::to_string(b.key) : day_label(b.key));
  const int every = view == ProgressView::Days ? 7 : view == ProgressView::Weeks ? 4 : 5;
  const char* unit = view == ProgressView::Days ? "day" : view == ProgressView::Weeks ? "week from" : "lesson";

  lines.push_back(std::string(" Accuracy per ") + per + ", % of tries right");
  chart(lines, bars, ACCURACY_ROWS, {"100%", "", "75%", "", "50%", "", "25%", ""}, accuracy_height, 100, false);
  axis(lines, "0%", labels, every, unit);

  if (view == ProgressView::Lessons) {
    std::uint32_t most = 0;
    for (const ProgressBar& b : bars) most = std::max(most, b.sessions);
    // The busiest lesson with 7 sessions gives a top of 9 and the labels 9, 6 and 3.
    const int top = static_cast<int>((most + 2) / 3 * 3);
    lines.emplace_back(" Attempts per Koch lesson, sessions");
    chart(lines, bars, SPEED_ROWS,
          {std::to_string(top), "", std::to_string(top * 2 / 3), "", std::to_string(top / 3), ""}, sessions_height, top,
          false);
    axis(lines, "0", labels, every, unit);
  } else {
    int most = 0;
    for (const ProgressBar& b : bars) most = std::max(most, b.wpm);
    // At least 6, so the three labels stay distinct even when no speed was recorded.
    const int top = std::max(6, (most + 5) / 6 * 6);
    lines.push_back(std::string(" Speed per ") + per + ", wpm: " + FULL + " effective, " + SHADE + " characters");
    chart(lines, bars, SPEED_ROWS,
          {std::to_string(top), "", std::to_string(top * 2 / 3), "", std::to_string(top / 3), ""}, speed_height, top,
          true);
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

#include "platform/term/screen_layout.h"

#include <algorithm>
#include <sstream>

namespace kesmo::term {

Layout layout_for(int rows, int columns) {
  if (rows < SCREEN_ROWS || columns < SCREEN_COLUMNS) return {};
  return {true, (rows - SCREEN_ROWS) / 2, (columns - SCREEN_COLUMNS) / 2};
}

std::vector<std::string> too_small_message(int rows, int columns) {
  // A size ("80 x 25") is one word: the blanks inside it are held as NBSP
  // until the lines are made, so that no line ends in the middle of it.
  constexpr char NBSP = '\x01';
  const auto size = [&](int c, int r) { return std::to_string(c) + NBSP + 'x' + NBSP + std::to_string(r); };
  const std::string text = "Kesmo needs a terminal of at least " + size(SCREEN_COLUMNS, SCREEN_ROWS) +
                           " characters; this one is " + size(columns, rows) + ". Please make it larger.";
  std::vector<std::string> lines;
  if (rows <= 0 || columns <= 0) return lines;
  std::istringstream words(text);
  std::string word, line;
  while (words >> word) {
    if (!line.empty() && line.size() + 1 + word.size() > static_cast<std::size_t>(columns)) {
      lines.push_back(line);
      line.clear();
    }
    // A word longer than the whole width is cut.
    while (word.size() > static_cast<std::size_t>(columns)) {
      if (!line.empty()) lines.push_back(line), line.clear();
      lines.push_back(word.substr(0, columns));
      word.erase(0, columns);
    }
    if (!word.empty()) line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  if (lines.size() > static_cast<std::size_t>(rows)) lines.resize(rows);
  for (std::string& l : lines) std::replace(l.begin(), l.end(), NBSP, ' ');
  return lines;
}

}  // namespace kesmo::term

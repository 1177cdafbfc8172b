/*
 * Holds the chosen lesson and a sliding window of its latest results. Results count only while
 * LoadableCharacters still equals the lesson's characters, so choosing a lesson takes both
 * set_koch_lesson and loading that set.
 */
#include "learn/koch.h"

#include <algorithm>

#include "text/text_sources.h"

namespace kesmo {
namespace {

int lesson = 0;
std::vector<bool> results;

}  // namespace

std::string koch_characters(int n) {
  if (n < 1 || n > KOCH_LESSONS) return {};
  return std::string(KOCH_ORDER, static_cast<std::size_t>(n) + 1);
}

int koch_lesson() { return lesson; }

int koch_lesson_in_force() { return lesson != 0 && LoadableCharacters == koch_characters(lesson) ? lesson : 0; }

void set_koch_lesson(int n) {
  // Choosing the same lesson again also clears the window; code that restores saved results must
  // do so after this call.
  lesson = (n >= 1 && n <= KOCH_LESSONS) ? n : 0;
  results.clear();
}

const std::vector<bool>& koch_results() { return results; }

void set_koch_results(const std::vector<bool>& given) {
  results = given;
  if (results.size() > KOCH_WINDOW)
    results.erase(results.begin(), results.end() - static_cast<std::ptrdiff_t>(KOCH_WINDOW));
}

std::size_t koch_right() { return static_cast<std::size_t>(std::count(results.begin(), results.end(), true)); }

bool note_koch_result(bool right) {
  if (koch_lesson_in_force() == 0) return false;
  results.push_back(right);
  if (results.size() > KOCH_WINDOW) results.erase(results.begin());
  // Needs a full window: 90 right out of the first 95 does not pass yet.
  if (results.size() < KOCH_WINDOW || koch_right() < KOCH_PASS_RIGHT) return false;
  results.clear();
  return true;
}

void koch_to_start() {
  lesson = 0;
  results.clear();
}

}  // namespace kesmo

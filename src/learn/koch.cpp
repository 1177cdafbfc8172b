/*
 * Holds the chosen order, the lesson and its latest results in one shared state, and decides when
 * the lesson is passed. A lesson is a prefix of the order's characters, so the order must be set
 * before a lesson number is checked against it. Choosing a lesson clears the results, so a caller
 * that wants to keep them must put them back afterwards.
 */
#include "learn/koch.h"

#include <algorithm>

#include "text/text_sources.h"

namespace kesmo {
namespace {

struct State {
  char order = KOCH_LCWO;
  int lesson = 0;
  std::vector<bool> results;
};
State state;

std::string_view order_characters(char order) {
  return order == KOCH_G4FON ? std::string_view(KOCH_ORDER_G4FON) : std::string_view(KOCH_ORDER_LCWO);
}

int within_lessons(int n) {
  if (n < 1) return 0;
  return std::min(n, koch_lessons());
}

}  // namespace

char koch_order() { return state.order; }

std::string_view koch_order_characters() { return order_characters(state.order); }

// The old characters are taken before the order changes. Lesson 1 is "KM" in both orders and keeps
// its results; lesson 2 goes from "KMU" to "KMR" and loses them.
void set_koch_order(char letter) {
  if ((letter != KOCH_LCWO && letter != KOCH_G4FON) || letter == state.order) return;
  const std::string before = koch_characters(state.lesson);
  state.order = letter;
  state.lesson = within_lessons(state.lesson);
  if (koch_characters(state.lesson) != before) state.results.clear();
}

// One less than the characters, as lesson 1 already has two: 41 characters make 40 lessons.
int koch_lessons() { return static_cast<int>(koch_order_characters().size()) - 1; }

std::string koch_characters(int n) {
  if (n < 1 || n > koch_lessons()) return {};
  return std::string(koch_order_characters().substr(0, static_cast<std::size_t>(n) + 1));
}

int koch_lesson() { return state.lesson; }

int koch_lesson_in_force() {
  return state.lesson != 0 && LoadableCharacters == koch_characters(state.lesson) ? state.lesson : 0;
}

void set_koch_lesson(int n) {
  state.lesson = within_lessons(n);
  state.results.clear();
}

const std::vector<bool>& koch_results() { return state.results; }

void set_koch_results(const std::vector<bool>& given) {
  state.results = given;
  if (state.results.size() > KOCH_WINDOW)
    state.results.erase(state.results.begin(), state.results.end() - static_cast<std::ptrdiff_t>(KOCH_WINDOW));
}

std::size_t koch_right() {
  return static_cast<std::size_t>(std::count(state.results.begin(), state.results.end(), true));
}

bool note_koch_result(bool right) {
  if (koch_lesson_in_force() == 0) return false;
  state.results.push_back(right);
  if (state.results.size() > KOCH_WINDOW) state.results.erase(state.results.begin());
  // A full window is required, so 90 right in the first 90 do not pass yet.
  if (state.results.size() < KOCH_WINDOW || koch_right() < KOCH_PASS_RIGHT) return false;
  state.results.clear();
  return true;
}

void koch_to_start() { state = {}; }

}  // namespace kesmo

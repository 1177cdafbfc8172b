/*
 * Queues shuffled words, scores each typed answer and moves the speed with the recent share right.
 * A caller sends current(), gives what was typed to answer(), and repeats until finished(). The
 * constructor and answer() both refill the queue through top_up(), so current() has a word to
 * return.
 */
#include "drills/word_run.h"

#include <algorithm>
#include <cctype>

namespace kesmo {
namespace {

std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

WordRun::WordRun(std::vector<std::string> words, int length, int start_wpm, int lowest_wpm, int highest_wpm,
                 std::uint32_t seed)
    : words_(std::move(words)),
      random_(seed),
      length_(length),
      wpm_(std::clamp(start_wpm, lowest_wpm, highest_wpm)),
      lowest_(lowest_wpm),
      highest_(highest_wpm) {
  std::shuffle(words_.begin(), words_.end(), random_);
  top_up();
}

// Keeps enough words queued for a missed one to go back behind; the list
// starts over (shuffled afresh) when it runs out.
void WordRun::top_up() {
  if (words_.empty()) words_.push_back("E");
  while (order_.size() <= static_cast<std::size_t>(WORD_MISS_AGAIN_AFTER)) {
    if (next_fresh_ >= words_.size()) {
      std::shuffle(words_.begin(), words_.end(), random_);
      next_fresh_ = 0;
    }
    order_.push_back(words_[next_fresh_++]);
  }
}

int WordRun::share_right_percent() const {
  if (last_.empty()) return 100;
  const auto r = std::count(last_.begin(), last_.end(), true);
  return static_cast<int>(r * 100 / static_cast<long>(last_.size()));
}

bool WordRun::answer(const std::string& typed) {
  // A copy, since pop_front() destroys the original and a missed word is still needed below.
  const std::string word = order_.front();
  const bool right = upper(typed) == upper(word);
  order_.pop_front();
  ++answered_;
  if (right) ++right_;
  last_.push_back(right);
  if (last_.size() > WORD_SHARE_WINDOW) last_.pop_front();
  top_up();
  // top_up() has just left at least four words, so this position exists: with A B C D queued, a
  // missed X gives A B C X D.
  if (!right) order_.insert(order_.begin() + WORD_MISS_AGAIN_AFTER, word);
  const int share = share_right_percent();
  // Nine right of ten raise the speed, seven leave it, six lower it.
  if (share >= WORD_SHARE_RAISE_PERCENT) wpm_ = std::min(highest_, wpm_ + 1);
  if (share < WORD_SHARE_LOWER_PERCENT) wpm_ = std::max(lowest_, wpm_ - 1);
  return right;
}

}  // namespace kesmo

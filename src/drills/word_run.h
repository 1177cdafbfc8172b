// A run of the word drill, as a value: the words in the order they come,
// a missed word brought back a few words later (and again until it is
// copied), and the speed that follows the share right of the last answers.
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace kesmo {

// A missed word comes again after this many other words.
inline constexpr int WORD_MISS_AGAIN_AFTER = 3;
// The share right is taken over the last answers, this many.
inline constexpr std::size_t WORD_SHARE_WINDOW = 10;
// At this share right or more the speed rises a wpm; below the lower one it
// falls one (in percent). Between the two it stays.
inline constexpr int WORD_SHARE_RAISE_PERCENT = 90;
inline constexpr int WORD_SHARE_LOWER_PERCENT = 70;

class WordRun {
 public:
  // The words in a shuffled order; `length` answers make the run.
  WordRun(std::vector<std::string> words, int length, int start_wpm, int lowest_wpm, int highest_wpm,
          std::uint32_t seed);
  bool finished() const { return answered_ >= length_; }
  int answered() const { return answered_; }
  int length() const { return length_; }
  int right() const { return right_; }
  int wpm() const { return wpm_; }
  // The share right of the last answers, in percent (100 before any).
  int share_right_percent() const;
  // The word to send now.
  const std::string& current() const { return order_.front(); }
  // The learner's answer to current(): true when right. The next word
  // comes up, a missed one is put back WORD_MISS_AGAIN_AFTER words on.
  bool answer(const std::string& typed);

 private:
  void top_up();

  std::vector<std::string> words_;
  std::deque<std::string> order_;
  std::deque<bool> last_;
  std::mt19937 random_;
  std::size_t next_fresh_ = 0;
  int length_;
  int answered_ = 0;
  int right_ = 0;
  int wpm_;
  int lowest_;
  int highest_;
};

}  // namespace kesmo

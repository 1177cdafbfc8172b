// A station's keying of a text: its marks at its own speed and with its
// own fist, as times from the start of the over. A value that reads no
// clock; whoever sounds it steps it with the time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace kesmo {

// How a hand keys: dahs of dah_tenths / 10 dits, marks made longer by
// weight_percent of a dit (gaps shorter by as much), and each element off
// by up to jitter_percent, from a generator seeded with `seed`.
struct Fist {
  int dah_tenths = 30;
  int weight_percent = 0;
  int jitter_percent = 0;
  std::uint32_t seed = 1;
};

struct StationMark {
  std::uint32_t on_units = 0;   // from the start of the over
  std::uint32_t off_units = 0;
  bool dit = false;
};

// A dit at `wpm` (PARIS timing), in fine-time units.
std::uint32_t dit_units_at(int wpm);

// The marks of `text` (letters, digits, "?" "/" and the other characters
// with a pattern; the words SK, KN, AR and BT are keyed as prosigns), and
// where each character ends (for showing the text as it sounds).
struct KeyedOver {
  std::vector<StationMark> marks;
  std::vector<std::uint32_t> character_ends;  // one per character of text
  std::uint32_t length_units = 0;
};
KeyedOver key_text(std::string_view text, int wpm, const Fist& fist);

// An over being sounded: gives its mark edges as they come due.
class StationOver {
 public:
  StationOver() = default;
  StationOver(std::string text, int wpm, const Fist& fist, FineTime start);

  bool active() const { return !text_.empty(); }
  // Whether the over is done at `now` (its last mark ended).
  bool finished(FineTime now) const;
  // The next edge's time; false when none is left.
  bool next_edge(FineTime& at) const;
  // Takes the next edge due by `now`: true and its time and kind (on, dit).
  bool take_edge(FineTime now, FineTime& at, bool& on, bool& dit);
  // The text sounded by `now`.
  std::string sounded(FineTime now) const;
  const std::string& text() const { return text_; }
  int wpm() const { return wpm_; }
  FineTime end() const { return start_ + over_.length_units; }

 private:
  std::string text_;
  int wpm_ = 0;
  FineTime start_ = 0;
  KeyedOver over_;
  std::size_t next_ = 0;  // edges taken: two per mark
};

}  // namespace kesmo

/*
 * Counts the judged answers of the one session running and turns them into a record when it ends.
 * The running counts, the mode and the start time are shared variables that begin_session resets
 * together; end_session builds the record from them, stores it and begins again in the same mode.
 * Times come from a clock that can be replaced, so a replacement has to be set before the session
 * begins for its start and end to agree.
 */
#include "learn/sessions.h"

#include <algorithm>

#include "learn/accuracy.h"

namespace kesmo {
namespace {

// Paired by position with the letters of MODES: a new mode needs its entry at the same place in
// both.
constexpr const char* MODE_NAMES[] = {"Free keying", "Send screen", "Practice copying",
                                      "Keying test", "Copy test",   "eXtra mode"};
constexpr char MODES[] = "fspkcx";

char mode = 'f';
std::uint32_t judged = 0;
std::uint32_t right = 0;
std::uint32_t characters = 0;
// The character of the last try while that try was wrong, else -1.
int missed = -1;
std::vector<SessionRecord> records;
std::time_t (*clock_now)() = nullptr;
std::time_t started = 0;

const char* mode_name(char letter) {
  for (int i = 0; MODES[i] != 0; ++i)
    if (MODES[i] == letter) return MODE_NAMES[i];
  return "Training";
}

}  // namespace

const char* session_mode_name(char letter) { return mode_name(letter); }

void begin_session(char letter) {
  mode = letter;
  judged = 0;
  right = 0;
  characters = 0;
  missed = -1;
  started = session_clock_now();
}

char session_mode() { return mode; }

// A wrong K, a right K and another right K make 3 tries, 2 right and 2 characters: the second K
// repeats the missed one, while the third follows a right answer and so counts as new.
void count_session_judgement(char expected, bool was_right) {
  ++judged;
  if (was_right) ++right;
  if (missed != static_cast<unsigned char>(expected)) ++characters;
  // The cast keeps characters above 127 from turning negative where char is signed; character 255
  // would otherwise equal the -1 that means no miss.
  missed = was_right ? -1 : static_cast<unsigned char>(expected);
}

std::uint32_t session_judged() { return judged; }
std::uint32_t session_right() { return right; }
std::uint32_t session_characters() { return characters; }

bool end_session(int wpm, SessionRecord& ended) {
  if (judged == 0) return false;
  const std::time_t now = session_clock_now();
  // A clock put back during the session spent no time.
  const std::time_t spent = now > started ? now - started : 0;
  // The time spent is capped at 7 days, 604,800 seconds, which also keeps it within 32 bits.
  ended = {mode, judged, right, characters, wpm, static_cast<std::int64_t>(now),
           static_cast<std::uint32_t>(std::min<std::time_t>(spent, 7 * 86'400))};
  records.push_back(ended);
  if (records.size() > SESSIONS_KEPT) records.erase(records.begin());
  set_accuracy_changed(true);
  // Must come after the record is built, since it clears the counts. It also means that ending
  // twice in a row adds no second record.
  begin_session(mode);
  return true;
}

std::string session_summary(const SessionRecord& r) {
  // Rounded down: 14 right of 16 tries gives 87, not 88. The product is taken in 64 bits so that
  // large counts cannot overflow.
  const std::uint64_t percent = r.judged == 0 ? 0 : 100u * static_cast<std::uint64_t>(r.right) / r.judged;
  const auto counted = [](std::uint64_t n, const char* one, const char* more) {
    return (n == 0 ? std::string("no") : std::to_string(n)) + (n == 1 ? one : more);
  };
  std::string text = std::string(mode_name(r.mode)) + ": ";
  if (r.characters == 0) {
    text += counted(r.judged, " try, ", " tries, ");
  } else {
    text += counted(r.characters, " character, ", " characters, ");
    text += counted(r.judged - r.right, " wrong try, ", " wrong tries, ");
  }
  return text + std::to_string(percent) + "% right, " + std::to_string(r.wpm) + " wpm";
}

const std::vector<SessionRecord>& session_records() { return records; }

void set_session_records(const std::vector<SessionRecord>& given) {
  records = given;
  if (records.size() > SESSIONS_KEPT)
    records.erase(records.begin(), records.end() - static_cast<std::ptrdiff_t>(SESSIONS_KEPT));
}

void set_session_clock(std::time_t (*now)()) { clock_now = now; }

std::time_t session_clock_now() { return clock_now ? clock_now() : std::time(nullptr); }

void sessions_to_start() {
  begin_session('f');
  records.clear();
}

}  // namespace kesmo

// Training sessions: from choosing a training mode to leaving it. Each one
// that judged something leaves a summary line, kept with the counts.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace kesmo {

inline constexpr std::size_t SESSIONS_KEPT = 50;

struct SessionRecord {
  char mode = 'f';           // a letter of "fspkcx"
  std::uint32_t judged = 0;  // tries: every answer judged
  std::uint32_t right = 0;
  // Characters asked (a wrong try asks the same one again); 0 in records
  // kept before they were counted.
  std::uint32_t characters = 0;
  int wpm = 0;            // the speed sent, or for keying the speed keyed
  std::int64_t when = 0;  // seconds since 1970, local clock
  std::uint32_t seconds = 0;  // time spent (not kept in the counts file)
};

// Starts counting for a mode (a letter of "fspkcx").
void begin_session(char mode);
char session_mode();
// Counts one judged answer in the session running: a try at `expected`,
// which is a new character unless it follows a wrong try at the same one.
void count_session_judgement(char expected, bool right);
std::uint32_t session_judged();
std::uint32_t session_right();
std::uint32_t session_characters();

// Ends the session running: when it judged anything, its record is kept
// (the oldest dropped beyond SESSIONS_KEPT) and true is answered. A new
// session for the same mode starts at once.
bool end_session(int wpm, SessionRecord& ended);

// "Practice copying: 14 characters, 2 wrong tries, 87% right, 15 wpm"
// (right is the share of tries); an older record without its characters:
// "Practice copying: 16 tries, 87% right, 15 wpm".
std::string session_summary(const SessionRecord& record);

// "Practice copying" for 'p', and so on.
const char* session_mode_name(char mode);

const std::vector<SessionRecord>& session_records();
void set_session_records(const std::vector<SessionRecord>& records);

// Where the sessions take their time from: the C library's clock when null.
void set_session_clock(std::time_t (*now)());
std::time_t session_clock_now();

void sessions_to_start();

}  // namespace kesmo

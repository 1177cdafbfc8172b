// A contest pileup run by the learner: callers that answer CQ TEST, pick
// up their own call, send their exchange and log the learner; LIDs that
// call over others, ask again or send an odd report. A value fed the
// learner's keyed text; the caller sounds what it answers. Scoring checks
// the learner's log against what each caller really sent.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qso/contact.h"
#include "qso/station_keying.h"
#include "qso/stations.h"

namespace kesmo {

// As many as the band keys at once.
inline constexpr int MAX_CALLERS_AT_ONCE = 8;

enum class ContestExchange {
  Wpx,  // RST and serial number
  Cwt,  // name and member number
};

struct Caller {
  std::string call;
  std::string name;
  std::string report = "599";
  int number = 0;  // WPX: its serial; CWT: its member number
  int wpm = 25;
  int pitch_hz = 600;
  int level_db = 0;  // against the loudest
  Fist fist;
  bool lid = false;
  // What the caller did.
  bool sent_exchange = false;
  bool got_exchange = false;  // it copied the learner's exchange
  bool asked_again = false;   // a LID's one AGN?
  bool worked = false;        // logged by the learner and gone
  int calls = 0;              // times it called
};

// One over of one caller.
struct CallerOver {
  int caller = -1;
  std::string text;
};

struct LoggedContact {
  std::string call;
  std::string exchange;  // as the learner wrote it
  int serial_sent = 0;   // WPX: the learner's serial
  std::int64_t at_seconds = 0;
};

enum class Verdict { Good, BustedCall, WrongExchange, NotInLog, Dupe };

struct PileupScore {
  int raw_contacts = 0;
  int verified_contacts = 0;
  int busted_calls = 0;
  int wrong_exchanges = 0;
  int not_in_log = 0;
  int dupes = 0;
  int raw_points = 0;
  int verified_points = 0;
  int rate_per_hour = 0;  // verified contacts at the pace of the run
};

// "5NN 23", "HANS 1234": what a caller sends.
std::string exchange_text(const Caller& caller, ContestExchange exchange);

class Pileup {
 public:
  // `activity` 1 to MAX_CALLERS_AT_ONCE: up to that many answer each CQ.
  Pileup(OwnStation own, ContestExchange exchange, int activity, std::uint32_t seed);

  // The callers' overs answering what the learner keyed (none, one, or
  // several at once).
  std::vector<CallerOver> heard(std::string_view keyed);

  // The learner logs a contact; answers its verdict now (the score uses it).
  Verdict log(const std::string& call, const std::string& exchange, std::int64_t at_seconds);

  // The caller being worked (-1 none): the one the next log entry is for.
  int active_caller() const { return active_; }
  // The call the learner's last over picked ("" none): the log's first guess.
  const std::string& picked_call() const { return picked_; }
  // What the learner sends as its exchange now.
  std::string own_exchange() const;
  int next_serial() const { return serial_; }
  // Up to this many answer a CQ (1 to MAX_CALLERS_AT_ONCE).
  int activity() const { return activity_; }
  void set_activity(int activity);

  PileupScore score(std::int64_t elapsed_seconds) const;
  Verdict verdict(std::size_t entry) const;
  const std::vector<LoggedContact>& log_entries() const { return log_; }
  const std::vector<Caller>& callers() const { return callers_; }
  ContestExchange exchange() const { return exchange_; }
  // A caller that really called (by exact call), or null.
  const Caller* caller_named(std::string_view call) const;

 private:
  std::vector<CallerOver> new_callers();
  std::vector<CallerOver> waiting_call_again();
  Caller& fresh_caller();
  bool exchange_heard(const std::vector<std::string>& words) const;
  bool exchange_matches(const Caller& c, const std::string& written) const;

  OwnStation own_;
  ContestExchange exchange_;
  int activity_;
  StationDraw draw_;
  std::vector<Caller> callers_;
  std::vector<int> waiting_;  // callers on frequency, not yet worked
  int active_ = -1;           // the caller being worked
  std::string picked_;
  std::vector<LoggedContact> log_;
  int serial_ = 1;
};

}  // namespace kesmo

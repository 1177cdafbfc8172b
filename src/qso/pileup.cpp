#include "qso/pileup.h"

#include <algorithm>
#include <set>
#include <utility>

#include "qso/heard_text.h"

namespace kesmo {
namespace {

constexpr int LID_ONE_IN = 6;  // about one caller in six is a LID
constexpr int MOST_CALLS = 4;  // a caller not picked gives up after these

std::string cut_serial(int n) {
  std::string s = std::to_string(n);
  while (s.size() < 3) s = "0" + s;
  return s;
}

bool is_cq(const std::vector<std::string>& words) {
  return has_word(words, "CQ") || has_word(words, "QRZ") || has_word(words, "QRZ?") || has_word(words, "TEST") ||
         has_word(words, "TU");
}

}  // namespace

std::string exchange_text(const Caller& caller, ContestExchange exchange) {
  if (exchange == ContestExchange::Cwt) return caller.name + " " + std::to_string(caller.number);
  std::string report = caller.report;
  // Contesters cut the nines of a 599.
  for (char& c : report)
    if (c == '9') c = 'N';
  return report + " " + cut_serial(caller.number);
}

Pileup::Pileup(OwnStation own, ContestExchange exchange, int activity, std::uint32_t seed)
    : own_(std::move(own)), exchange_(exchange), activity_(std::clamp(activity, 1, MAX_CALLERS_AT_ONCE)), draw_(seed) {}

void Pileup::set_activity(int activity) { activity_ = std::clamp(activity, 1, MAX_CALLERS_AT_ONCE); }

std::string Pileup::own_exchange() const {
  if (exchange_ == ContestExchange::Cwt) return own_.name + " " + own_.qth;
  return "5NN " + cut_serial(serial_);
}

Caller& Pileup::fresh_caller() {
  Caller c;
  // A call not yet on the band, nor the learner's.
  do {
    c.call = draw_.callsign();
  } while (c.call == own_.call || caller_named(c.call) != nullptr);
  const Station s = draw_.station();
  c.name = s.name;
  c.lid = draw_.below(LID_ONE_IN) == 0;
  c.report = c.lid && draw_.below(2) == 0 ? s.report : "599";
  c.number = exchange_ == ContestExchange::Wpx ? 1 + draw_.below(1500) : 1 + draw_.below(3000);
  c.wpm = 18 + draw_.below(17);
  c.pitch_hz = 400 + 10 * draw_.below(50);
  c.level_db = -draw_.below(25);
  c.fist = draw_.fist();
  callers_.push_back(c);
  return callers_.back();
}

std::vector<CallerOver> Pileup::new_callers() {
  // Up to `activity` on frequency: those still waiting and some new ones.
  const int wanted = 1 + draw_.below(activity_);
  while (static_cast<int>(waiting_.size()) < wanted) {
    fresh_caller();
    waiting_.push_back(static_cast<int>(callers_.size()) - 1);
  }
  return waiting_call_again();
}

std::vector<CallerOver> Pileup::waiting_call_again() {
  std::vector<CallerOver> overs;
  std::vector<int> still;
  for (const int i : waiting_) {
    Caller& c = callers_[static_cast<std::size_t>(i)];
    if (c.calls >= MOST_CALLS) continue;  // gone elsewhere
    ++c.calls;
    still.push_back(i);
    overs.push_back({i, c.lid ? c.call + " " + c.call : c.call});
  }
  waiting_ = still;
  return overs;
}

bool Pileup::exchange_heard(const std::vector<std::string>& words) const {
  if (exchange_ == ContestExchange::Wpx) {
    // A report, then a number after it (which may look like a report too: 111).
    bool report = false;
    for (const std::string& w : words) {
      if (report && serial_number(w) >= 0) return true;
      if (!report_digits(w).empty()) report = true;
    }
    return false;
  }
  // CWT: the name and a number or QTH after the call: two more words.
  return words.size() >= 3;
}

std::vector<CallerOver> Pileup::heard(std::string_view keyed) {
  std::vector<std::string> calls{own_.call};
  for (const int i : waiting_) calls.push_back(callers_[static_cast<std::size_t>(i)].call);
  const std::vector<std::string> words = parted_words(keyed, calls);
  if (words.empty()) return {};
  // The caller being worked answers a repeat request.
  if (active_ >= 0 && (has_word(words, "AGN") || has_word(words, "?") || has_word(words, "NR?") ||
                       has_word(words, "AGN?") || has_word(words, "RPT"))) {
    const Caller& c = callers_[static_cast<std::size_t>(active_)];
    if (c.sent_exchange) return {{active_, exchange_text(c, exchange_)}};
  }
  // Which caller the learner's call picks: the best copy of one waiting.
  int best = -1;
  CallCopy best_copy = CallCopy::Missing;
  std::string best_word;
  for (const int i : waiting_) {
    for (const std::string& w : words) {
      const CallCopy copy = read_call_word(w, callers_[static_cast<std::size_t>(i)].call);
      if (copy > best_copy) {
        best_copy = copy;
        best = i;
        best_word = w;
      }
    }
  }
  if (best_copy == CallCopy::Missing) {
    if (!is_cq(words)) return {};
    active_ = -1;
    picked_.clear();
    return new_callers();
  }
  if (best_copy == CallCopy::Asked) {
    // A partial call: everyone it could be calls again.
    std::vector<CallerOver> overs;
    for (const int i : waiting_)
      for (const std::string& w : words)
        if (read_call_word(w, callers_[static_cast<std::size_t>(i)].call) == CallCopy::Asked) {
          overs.push_back({i, callers_[static_cast<std::size_t>(i)].call});
          break;
        }
    return overs;
  }
  active_ = best;
  picked_ = best_copy == CallCopy::Garbled ? callers_[static_cast<std::size_t>(best)].call : best_word;
  Caller& c = callers_[static_cast<std::size_t>(best)];
  std::vector<CallerOver> overs;
  // A LID calls over the exchange.
  for (const int i : waiting_)
    if (i != best && callers_[static_cast<std::size_t>(i)].lid) overs.push_back({i, callers_[static_cast<std::size_t>(i)].call});
  if (!exchange_heard(words)) {
    overs.push_back({best, "NR?"});
    return overs;
  }
  if (c.lid && !c.asked_again) {
    c.asked_again = true;
    overs.push_back({best, "AGN?"});
    return overs;
  }
  c.got_exchange = true;
  c.sent_exchange = true;
  // A wrong copy of its call: it sends the call again before the exchange.
  const std::string text = best_copy == CallCopy::Wrong ? c.call + " " + exchange_text(c, exchange_)
                                                        : "TU " + exchange_text(c, exchange_);
  overs.push_back({best, text});
  return overs;
}

const Caller* Pileup::caller_named(std::string_view call) const {
  for (const Caller& c : callers_)
    if (c.call == call) return &c;
  return nullptr;
}

bool Pileup::exchange_matches(const Caller& c, const std::string& written) const {
  const std::vector<std::string> words = words_of(written);
  if (exchange_ == ContestExchange::Cwt) {
    return words.size() == 2 && words[0] == c.name && serial_number(words[1]) == c.number;
  }
  if (words.size() == 1) return c.report == "599" && serial_number(words[0]) == c.number;
  return words.size() == 2 && report_digits(words[0]) == c.report && serial_number(words[1]) == c.number;
}

Verdict Pileup::log(const std::string& call, const std::string& exchange, std::int64_t at_seconds) {
  LoggedContact entry{call, exchange, serial_, at_seconds};
  for (char& ch : entry.call)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  for (char& ch : entry.exchange)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  log_.push_back(entry);
  ++serial_;
  // Whoever was worked leaves; the rest call again at the next TU or CQ.
  if (active_ >= 0) {
    callers_[static_cast<std::size_t>(active_)].worked = true;
    waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), active_), waiting_.end());
  }
  active_ = -1;
  picked_.clear();
  return verdict(log_.size() - 1);
}

Verdict Pileup::verdict(std::size_t entry) const {
  const LoggedContact& e = log_[entry];
  for (std::size_t k = 0; k < entry; ++k)
    if (log_[k].call == e.call) return Verdict::Dupe;
  const Caller* c = caller_named(e.call);
  if (c == nullptr) {
    // Near a caller that was worked: the call is busted; else it never called.
    for (const Caller& other : callers_)
      if (other.got_exchange && read_call_word(e.call, other.call) >= CallCopy::Wrong) return Verdict::BustedCall;
    return Verdict::NotInLog;
  }
  if (!c->got_exchange) return Verdict::NotInLog;
  if (!exchange_matches(*c, e.exchange)) return Verdict::WrongExchange;
  return Verdict::Good;
}

PileupScore Pileup::score(std::int64_t elapsed_seconds) const {
  PileupScore s;
  std::set<std::string> prefixes;
  for (std::size_t i = 0; i < log_.size(); ++i) {
    ++s.raw_contacts;
    switch (verdict(i)) {
      case Verdict::Good: ++s.verified_contacts; break;
      case Verdict::BustedCall: ++s.busted_calls; break;
      case Verdict::WrongExchange: ++s.wrong_exchanges; break;
      case Verdict::NotInLog: ++s.not_in_log; break;
      case Verdict::Dupe: ++s.dupes; break;
    }
  }
  // A point a contact; a dupe is worth none even raw.
  s.raw_points = s.raw_contacts - s.dupes;
  s.verified_points = s.verified_contacts;
  if (elapsed_seconds > 0) s.rate_per_hour = static_cast<int>(s.verified_contacts * 3600 / elapsed_seconds);
  return s;
}

}  // namespace kesmo

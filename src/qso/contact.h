// One contact with a station, as a real operator on the other end makes
// it: what the station answers to each of the learner's transmissions. A
// value fed the learner's keyed text; it reads no clock and sounds
// nothing (the caller keys the answers).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kesmo {

// The learner's own station, from the call settings.
struct OwnStation {
  std::string call;
  std::string name;
  std::string qth;
};

// The station at the other end.
struct Station {
  std::string call;
  std::string name;
  std::string qth;
  std::string rig;
  std::string antenna;
  std::string weather;
  std::string report = "579";  // what it gives the learner
};

enum class ContactStage {
  Listening,        // nothing yet: the learner may call CQ, or a station does
  Answered,         // the station answered the learner's CQ
  Reported,         // the station gave its report after the learner's
  StationCalling,   // the station called CQ
  StationReported,  // the station answered the learner's call with its report
  Closing,          // the station sent its last over and SK
  Done,
};

// What the log keeps of a contact.
struct ContactRecord {
  std::string call;          // the station's
  std::string report_sent;   // what the learner gave, as the station read it
  std::string report_given;  // what the station gave
  std::string name;          // the station's operator
  std::string qth;
  std::string own_call;      // the call the learner used
};

class Contact {
 public:
  Contact(OwnStation own, Station station);

  // The station's answer to what the learner keyed ("" when it keeps
  // silent: nothing it can answer was heard).
  std::string heard(std::string_view keyed);
  // The station calls CQ itself (from Listening).
  std::string call_cq();

  ContactStage stage() const { return stage_; }
  // Complete enough for the log: both reports are through.
  bool loggable() const;
  bool done() const { return stage_ == ContactStage::Done; }
  // The learner asked for slower sending: the station keys no faster than this
  // (0: as fast as the learner).
  int slowest_wpm() const { return qrs_wpm_; }
  // The station's speed for an answer, given the learner's.
  int answer_wpm(int learner_wpm);
  // The station's last transmission (sent again on AGN).
  const std::string& last_sent() const { return last_; }
  const Station& station() const { return station_; }
  ContactRecord record() const;

 private:
  std::string answer(std::string text);
  std::string to_cq(const std::vector<std::string>& words);
  std::string to_report(const std::vector<std::string>& words, bool after_own_cq);
  std::string to_final(const std::vector<std::string>& words);
  std::string to_call(const std::vector<std::string>& words);
  std::string header() const;  // "W1AW DE DL2ABC"

  OwnStation own_;
  Station station_;
  ContactStage stage_ = ContactStage::Listening;
  std::string heard_own_call_;  // the learner's call as the station copied it
  std::string report_sent_;
  std::string learner_name_;
  std::string last_;
  int qrs_wpm_ = 0;
  int last_wpm_ = 0;
};

// Speeds the station keys at.
inline constexpr int SLOWEST_STATION_WPM = 5;
inline constexpr int FASTEST_STATION_WPM = 50;
// QRS takes this much off each time.
inline constexpr int QRS_STEP_WPM = 4;

}  // namespace kesmo

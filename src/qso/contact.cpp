/*
 * Plays the station's side of one contact as a state machine driven by the learner's keyed text.
 * Each over is split into words, checked for requests to repeat or slow down, and then passed to
 * the handler for the current stage. A handler moves the stage only once it has what it needs, so
 * an unclear over is queried and can simply be keyed again. New replies are stored as the last
 * transmission, and that stored text is what a repeat request gets back.
 */
#include "qso/contact.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "qso/heard_text.h"

namespace kesmo {
namespace {

// The learner asks for the last over again and says nothing else.
bool asks_again(const std::vector<std::string>& words) {
  // Words such as K, PSE and QRS are allowed here but do not ask for a repeat by themselves. "PSE
  // AGN K" passes both tests, while a lone "K" fails the second and goes on to the stage handler.
  if (words.empty()) return false;
  for (const std::string& w : words)
    if (!(reads_as(w, "AGN") || w == "?" || w == "PSE" || reads_as(w, "RPT") || w == "K" || w == "QRS" ||
          w == "AGN?"))
      return false;
  return std::any_of(words.begin(), words.end(),
                     [](const std::string& w) { return reads_as(w, "AGN") || w == "?" || w == "AGN?" || w == "RPT"; });
}

// Matching goes through has_word, so one unreadable character still counts: "7*" ends the contact
// just as "73" does.
bool ends_contact(const std::vector<std::string>& words) {
  return has_word(words, "73") || has_word(words, "SK") || has_word(words, "TU") || has_word(words, "GB") ||
         has_word(words, "CUL") || has_word(words, "VA");
}

std::string twice(const std::string& s) { return s + " " + s; }

}  // namespace

Contact::Contact(OwnStation own, Station station) : own_(std::move(own)), station_(std::move(station)) {}

// The learner's call is the one the station copied, even if it was miscopied. The configured call
// stands in until a copy exists.
std::string Contact::header() const {
  return (heard_own_call_.empty() ? own_.call : heard_own_call_) + " DE " + station_.call;
}

// Every newly worded reply has to pass through here, or a later AGN would repeat an older over.
std::string Contact::answer(std::string text) {
  last_ = text;
  return text;
}

// The clamp comes first and the QRS limit second. That limit is never set below
// SLOWEST_STATION_WPM, so the result stays within 5 to 50. The speed is remembered because the
// next QRS counts down from it.
int Contact::answer_wpm(int learner_wpm) {
  int wpm = std::clamp(learner_wpm, SLOWEST_STATION_WPM, FASTEST_STATION_WPM);
  if (qrs_wpm_ != 0) wpm = std::min(wpm, qrs_wpm_);
  last_wpm_ = wpm;
  return wpm;
}

std::string Contact::call_cq() {
  if (stage_ != ContactStage::Listening) return {};
  stage_ = ContactStage::StationCalling;
  return answer("CQ CQ CQ DE " + twice(station_.call) + " K");
}

std::string Contact::heard(std::string_view keyed) {
  const std::vector<std::string> words = parted_words(keyed, {station_.call, own_.call});
  if (words.empty() || stage_ == ContactStage::Done) return {};
  if (has_word(words, "QRS")) {
    // The step is taken from the speed last given out, not from the learner's. After an answer at
    // 20 wpm, QRS sets a limit of 16, and once answer_wpm has applied that, another QRS gives 12.
    // From 7 wpm the result is held at 5.
    const int from = last_wpm_ != 0 ? last_wpm_ : (qrs_wpm_ != 0 ? qrs_wpm_ : FASTEST_STATION_WPM);
    qrs_wpm_ = std::max(SLOWEST_STATION_WPM, from - QRS_STEP_WPM);
  }
  // Repeats return before the switch, so the stage does not move and the same over can be asked
  // for many times.
  if (asks_again(words) && !last_.empty()) return last_;
  // A lone QRS: the last over again, slower.
  if (words.size() <= 2 && has_word(words, "QRS") && !last_.empty()) return last_;
  switch (stage_) {
    case ContactStage::Listening: return to_cq(words);
    case ContactStage::StationCalling: return to_call(words);
    case ContactStage::Answered: return to_report(words, true);
    case ContactStage::StationReported: return to_report(words, false);
    case ContactStage::Reported:
    case ContactStage::Closing: return to_final(words);
    case ContactStage::Done: break;
  }
  return {};
}

// The learner's CQ: the station answers the call it copied.
std::string Contact::to_cq(const std::vector<std::string>& words) {
  if (!has_word(words, "CQ")) return {};
  std::string call = heard_call(words);
  // A call with an unreadable character has no callsign shape, so heard_call cannot find it.
  // Comparing with the known own call rescues "DL2A*C" for DL2ABC. The test relies on Garbled and
  // Right being the highest CallCopy values.
  if (call.empty() && read_call(words, own_.call) >= CallCopy::Garbled) call = own_.call;
  if (call.empty()) return answer("?");
  heard_own_call_ = call;
  stage_ = ContactStage::Answered;
  return answer(call + " DE " + twice(station_.call) + " K");
}

// The learner answers the station's CQ.
std::string Contact::to_call(const std::vector<std::string>& words) {
  // The station's own call is excluded, because the learner normally keys it first and it would
  // otherwise be taken for the caller's.
  std::string call = heard_call(words, station_.call);
  if (call.empty() && read_call(words, own_.call) >= CallCopy::Garbled) call = own_.call;
  if (call.empty()) {
    // Someone called, but not a call it can write down.
    return words.size() > 0 ? answer("?") : std::string{};
  }
  heard_own_call_ = call;
  stage_ = ContactStage::StationReported;
  return answer(header() + " GM TNX FER CALL UR RST " + twice(station_.report) + " NAME " + twice(station_.name) +
                " QTH " + twice(station_.qth) + " HW? " + header() + " K");
}

// The learner's report: its call, RST, and where keyed, name and QTH.
std::string Contact::to_report(const std::vector<std::string>& words, bool after_own_cq) {
  const CallCopy call = read_call(words, station_.call);
  if (call == CallCopy::Missing) return answer("AGN?");
  if (call == CallCopy::Asked) return answer("DE " + twice(station_.call) + " K");
  const HeardField report = heard_report(words);
  const HeardField name = heard_after(words, "NAME");
  const HeardField op = heard_after(words, "OP");
  const HeardField qth = heard_after(words, "QTH");
  // The report is required, while name and QTH are queried only if their keyword was heard without
  // a readable value. An unreadable RST and QTH give "PSE RPT RST QTH? K", and the stage stays put
  // for the next try.
  std::string missing;
  if (!report.readable) missing += " RST";
  if (name.keyed && !name.readable && !op.readable) missing += " NAME";
  if (qth.keyed && !qth.readable) missing += " QTH";
  if (!missing.empty()) return answer(header() + " PSE RPT" + missing + "? K");
  report_sent_ = report.value;
  learner_name_ = name.readable ? name.value : (op.readable ? op.value : std::string{});
  // A wrong copy of its call is put right before anything else.
  const std::string correction = call == CallCopy::Wrong ? " NW MY CALL IS " + twice(station_.call) : std::string{};
  const std::string greeting = learner_name_.empty() ? " R TNX" : " R TNX " + learner_name_;
  // After the learner's own CQ the station has not yet given its report, so it sends it here. On
  // the other path to_call has already sent it, so this over closes with 73 and SK.
  if (after_own_cq) {
    stage_ = ContactStage::Reported;
    return answer(header() + correction + greeting + " FER RPT UR RST " + twice(station_.report) + " NAME " +
                  twice(station_.name) + " QTH " + twice(station_.qth) + " RIG " + station_.rig + " ANT " +
                  station_.antenna + " WX " + station_.weather + " HW? " + header() + " K");
  }
  stage_ = ContactStage::Closing;
  return answer(header() + correction + greeting + " FER RPT RIG " + station_.rig + " ANT " + station_.antenna +
                " WX " + station_.weather + " 73 " + header() + " SK");
}

// The learner's last over: the station signs.
std::string Contact::to_final(const std::vector<std::string>& words) {
  if (!ends_contact(words)) {
    // The station has already signed with SK in this stage, so it stays silent until the learner
    // signs too.
    if (stage_ == ContactStage::Closing) return {};
    return answer("R R FB " + header() + " K");
  }
  const bool station_signed = stage_ == ContactStage::Closing;
  stage_ = ContactStage::Done;
  if (station_signed) return answer("TU E E");
  const std::string name = learner_name_.empty() ? std::string{} : " " + learner_name_;
  return answer("R TNX FER QSO" + name + " 73 " + header() + " SK TU E E");
}

// These stages are reached only through a to_report that accepted a readable report, so
// report_sent_ is filled whenever this is true.
bool Contact::loggable() const {
  return stage_ == ContactStage::Reported || stage_ == ContactStage::Closing || stage_ == ContactStage::Done;
}

ContactRecord Contact::record() const {
  return {station_.call, report_sent_, station_.report, station_.name, station_.qth,
          heard_own_call_.empty() ? own_.call : heard_own_call_};
}

}  // namespace kesmo

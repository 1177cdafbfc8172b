/*
 * Runs the two contact exercises, a QSO with one station and a pileup contest, as a full-screen
 * loop of their own. What the learner keys is gathered answer by answer into an over, while typed
 * overs are sounded first; both end in learner_over_ended, which asks the Contact or the Pileup
 * for replies and queues them on the band. The functions share `state` and the pointers `contact`
 * and `pileup`, which hold good only while run is active. Each turn draws, waits for the next
 * deadline, then takes keying, sound and keys in that order.
 */
#include "shell/contacts.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "band/band.h"
#include "base/fine_time.h"
#include "base/idle.h"
#include "menus/popups.h"
#include "morse/code_table.h"
#include "morse/decoder.h"
#include "morse/sender.h"
#include "morse/timing.h"
#include "platform/platform.h"
#include "qso/contact.h"
#include "qso/contact_log.h"
#include "qso/heard_text.h"
#include "qso/own_station.h"
#include "qso/pileup.h"
#include "qso/station_keying.h"
#include "qso/stations.h"
#include "screen/format.h"
#include "screen/keyboard.h"
#include "screen/video.h"
#include "shell/decoded_text.h"
#include "shell/help.h"
#include "shell/keying.h"
#include "shell/paddle_keying.h"
#include "shell/status_line.h"
#include "signal/lines.h"
#include "text/section_files.h"
#include "text/text_sources.h"
#include "ui/status_row.h"

namespace kesmo {
namespace {

// A keying line that cannot wake the program is sampled every millisecond.
constexpr std::uint32_t LINE_SAMPLE_UNITS = FINE_UNITS_PER_SECOND / 1000;
// The other end takes this long to start its answer.
constexpr std::uint32_t TURNAROUND_UNITS = FINE_UNITS_PER_SECOND * 3 / 10;
// A pause of this many word gaps (seven dits each) ends the learner's over.
constexpr std::uint32_t PAUSE_WORD_GAPS = 3;
// With nothing keyed for this long a station calls CQ.
constexpr std::uint32_t STATION_CQ_WAIT_UNITS = 10 * FINE_UNITS_PER_SECOND;
// Callers answering together start this far apart at most.
constexpr std::uint32_t CALLER_SPREAD_UNITS = FINE_UNITS_PER_SECOND / 2;
// The activity a run starts with; F3 and F4 move it by one.
constexpr int PILEUP_ACTIVITY = 4;
// The callers' pitches spread around the receiver's.
constexpr int CALLER_MIDDLE_HZ = 650;
// The band's QRM and fading go on between overs: it is looked at this often.
constexpr std::uint32_t BAND_LOOK_UNITS = FINE_UNITS_PER_SECOND / 4;

// Screen layout: title in row 0, transcript from row 1 to 20, or to 11 in a pileup, whose log has
// its heading in row 12 and entries in 13 to 20. Then come the information row, the entry row, the
// message in 23 and the legend in 24. A change to one bound must keep the others clear of it.
constexpr int FIRST_TRANSCRIPT_ROW = 1;
constexpr int QSO_LAST_TRANSCRIPT_ROW = 20;
constexpr int PILEUP_LAST_TRANSCRIPT_ROW = 11;
constexpr int LOG_FIRST_ROW = 13;
constexpr int LOG_LAST_ROW = 20;
constexpr int INFO_ROW = 21;
constexpr int ENTRY_ROW = 22;
constexpr int WIDTH = 80;

// Set from outside and taken up by run_chosen_contact_activity, which sets it back to None.
ContactActivity chosen = ContactActivity::None;

// One line of the transcript: who keyed it, and what (as far as sounded).
// A station's is hidden behind `label` and marks until it is revealed.
struct Line {
  std::string who;
  std::string text;
  std::string label;  // empty: the learner's own, always shown
  bool revealed = false;
  int caller = -1;  // pileup: the caller that sent it
};

// What shows of a station's over while its text is hidden: a mark for
// each character sent, so the learner sees that someone sends, not what.
constexpr char HIDDEN_MARK = '\xFA';

// An over to sound: a station's on the band, or the learner's typed one
// in the sidetone.
struct Sounding {
  StationOver over;        // the over's timing, for showing it as it sounds
  band::StationId id = 0;  // a station's, on the band
  bool learner = false;
  std::size_t line = 0;  // its transcript line
};

// All that belongs to one run. It is replaced as a whole when a run starts, so a new field needs
// only its default here.
struct State {
  ContactActivity activity = ContactActivity::None;
  OwnStation own;
  std::vector<Line> transcript;
  std::deque<Sounding> sounding;  // the first sounds, the rest wait their turn
  // The learner's over being keyed: its text and each answer's length.
  std::string keyed;
  // One length for each answer in `keyed`, spaces included, so the lengths add up to its size. An
  // AR prosign is one answer of length 2.
  std::vector<std::size_t> answer_lengths;
  bool keyed_line_open = false;
  FineTime last_keyed_at = 0;
  // When the air last had something on it, an over or the learner's keying; the station's CQ waits
  // from here.
  FineTime quiet_since = 0;
  std::string typed;  // QSO: the line to send; pileup: the call field
  std::string exchange_field;
  bool in_exchange_field = false;
  bool leave = false;
  bool quitting = false;  // Alt+X: the program leaves once the logs are kept
  std::uint32_t seed = 1;
  // Counts QSO contacts saved by log_contact; a pileup takes its figures from its score.
  int logged = 0;
  std::string message;
  std::int64_t began = 0;
  int qso_pitch_offset_hz = 0;
  Fist qso_fist;
  // The run's length on the fine clock (which wraps within the hour).
  std::uint64_t run_units = 0;
  FineTime last_turn = 0;
  bool show_text = false;  // F7: the stations' text is written as it sounds
  std::size_t contact_first_line = 0;  // QSO: the contact in progress began here
  // Pileup: what each logged caller really sent, beside its log entry.
  std::vector<std::string> logged_sent;
};
State state;

// The contact or the pileup in progress.
Contact* contact = nullptr;
// Both pointers refer to locals of run and are set back to null before it returns.
Pileup* pileup = nullptr;

// A multiply-and-add step that wraps in 32 bits, with a fresh random number mixed in, so two draws
// in one run do not follow from the first seed alone.
std::uint32_t next_seed() {
  state.seed = state.seed * 1'103'515'245u + 12'345u + random_next();
  return state.seed;
}

// Also sets `state.qso_fist`, taken from the same draw after the station, so the result must
// become the current contact or the fist would belong to another. It needs `state.own` and the
// seed set beforehand.
Contact new_contact() {
  StationDraw draw(next_seed());
  Contact c(state.own, draw.station());
  state.qso_fist = draw.fist();
  return c;
}

// The speed measured from the learner's keying counts only from the slowest station speed to 60
// wpm. Outside that, as before enough is keyed, the speed set in the program stands in.
int learner_wpm() {
  const std::uint32_t keyed = matching_speed(short_mark_sum());
  if (keyed >= static_cast<std::uint32_t>(SLOWEST_STATION_WPM) && keyed <= 60) return static_cast<int>(keyed);
  return current_speed();
}

int last_transcript_row() {
  return state.activity == ContactActivity::Pileup ? PILEUP_LAST_TRANSCRIPT_ROW : QSO_LAST_TRANSCRIPT_ROW;
}

// --- the screen ---

void put_row(int row, const std::string& text, std::uint8_t item) {
  set_position(0, row);
  set_colour_item(item);
  // Pads and cuts to the full width, so a shorter text wipes what stood in the row before.
  screen_printf("%-*.*s", WIDTH, WIDTH, text.c_str());
}

// A line whose over is still in the queue shows only what has sounded by now; once the over is
// gone, the stored text shows in full.
std::string sounded_text(std::size_t line_index) {
  const FineTime now = fine_time_now();
  for (const Sounding& s : state.sounding)
    if (s.line == line_index) return s.over.active() ? s.over.sounded(now) : std::string{};
  return state.transcript[line_index].text;
}

std::string shown_line(std::size_t i) {
  const Line& line = state.transcript[i];
  std::string text = sounded_text(i);
  // The learner's own lines have no label and always show. Hidden lines keep their spaces, so "CQ
  // DE" shows as two marks, a space and two marks.
  if (line.label.empty() || line.revealed || state.show_text) return line.who + ": " + text;
  for (char& c : text)
    if (c != ' ') c = HIDDEN_MARK;
  return line.label + ": " + text;
}

void draw_transcript() {
  // The last lines that fit, each wrapped at the screen's width.
  std::vector<std::string> rows;
  for (std::size_t i = 0; i < state.transcript.size(); ++i) {
    std::string text = shown_line(i);
    while (text.size() > WIDTH - 1) {
      std::size_t cut = text.rfind(' ', WIDTH - 1);
      // A break before column 10 is not taken. Continued rows begin with six spaces, and cutting
      // at that indent would put the same six back, so the loop would never end.
      if (cut == std::string::npos || cut < 10) cut = WIDTH - 1;
      rows.push_back(text.substr(0, cut));
      text = "      " + text.substr(cut + 1);
    }
    rows.push_back(text);
  }
  const int room = last_transcript_row() - FIRST_TRANSCRIPT_ROW + 1;
  // Only the newest rows show: with 25 rows and room for 20, drawing starts at row 5.
  const std::size_t first = rows.size() > static_cast<std::size_t>(room) ? rows.size() - room : 0;
  const std::uint8_t item = text_colour_item(false);
  for (int r = 0; r < room; ++r) {
    const std::size_t k = first + static_cast<std::size_t>(r);
    put_row(FIRST_TRANSCRIPT_ROW + r, k < rows.size() ? " " + rows[k] : std::string{}, item);
  }
}

const char* verdict_text(Verdict v) {
  switch (v) {
    case Verdict::Good: return "ok";
    case Verdict::BustedCall: return "busted call";
    case Verdict::WrongExchange: return "wrong exchange";
    case Verdict::NotInLog: return "not in log";
    case Verdict::Dupe: return "dupe";
  }
  return "";
}

// Shows the last eight entries with their true numbers. `logged_sent` is read by the same index as
// the log, which is why pileup_enter adds one string for each entry it logs.
void draw_log() {
  const std::uint8_t item = text_colour_item(false);
  put_row(LOG_FIRST_ROW - 1, "  Nr  Call          Exchange         Checked         Sent", ITEM_LEGEND_LABELS);
  const auto& entries = pileup->log_entries();
  const int room = LOG_LAST_ROW - LOG_FIRST_ROW + 1;
  const std::size_t first = entries.size() > static_cast<std::size_t>(room) ? entries.size() - room : 0;
  for (int r = 0; r < room; ++r) {
    const std::size_t k = first + static_cast<std::size_t>(r);
    std::string text;
    if (k < entries.size()) {
      char row[96];
      const std::string& sent = k < state.logged_sent.size() ? state.logged_sent[k] : std::string{};
      std::snprintf(row, sizeof row, "  %3d %-13s %-16s %-15s %.26s", static_cast<int>(k + 1), entries[k].call.c_str(),
                    entries[k].exchange.c_str(), verdict_text(pileup->verdict(k)), sent.c_str());
      text = row;
    }
    put_row(LOG_FIRST_ROW + r, text, item);
  }
}

std::int64_t run_seconds() { return static_cast<std::int64_t>(state.run_units / FINE_UNITS_PER_SECOND); }

std::string info_text() {
  if (state.activity == ContactActivity::Pileup) {
    const PileupScore s = pileup->score(run_seconds());
    char text[128];
    std::snprintf(text, sizeof text, " Raw %d  verified %d  busted %d  wrong %d  NIL %d  dupes %d  rate %d/h",
                  s.raw_contacts, s.verified_contacts, s.busted_calls, s.wrong_exchanges, s.not_in_log, s.dupes,
                  s.rate_per_hour);
    return text;
  }
  const Station& st = contact->station();
  std::string text = " You key at " + std::to_string(learner_wpm()) + " wpm";
  // The call shows only with the text switched on, as it would give away what the learner is to
  // copy.
  if (contact->stage() != ContactStage::Listening && state.show_text) text += "   on the air: " + st.call;
  text += "   logged " + std::to_string(state.logged);
  return text;
}

void draw_entry() {
  std::string text;
  if (state.activity == ContactActivity::Pileup) {
    text = " Call: " + state.typed + (state.in_exchange_field ? "" : "_");
    // Pads the call part to a fixed column so the exchange field does not move. The label takes 7
    // places, the field up to 16 and the cursor mark 1, which makes 24.
    text.resize(24, ' ');
    text += "Exchange: " + state.exchange_field + (state.in_exchange_field ? "_" : "");
  } else {
    text = " Type: " + state.typed + "_";
  }
  put_row(ENTRY_ROW, text, ITEM_LEGEND_WORDS);
  put_row(ENTRY_ROW + 1, state.message.empty() ? std::string{} : " " + state.message, text_colour_item(false));
}

void draw_title() {
  const std::string title = state.activity == ContactActivity::Pileup
                                ? std::string(" Kesmo pileUp contest, ") +
                                      (pileup->exchange() == ContestExchange::Wpx ? "WPX" : "CWT") + ": key CQ TEST"
                                : " Kesmo QSO with a station: key CQ, or listen for one";
  std::string right = state.own.call + " ";
  std::string row = title;
  // Fills up to where the learner's call begins, so the call ends at the right edge.
  row.resize(WIDTH - right.size(), ' ');
  put_row(0, row + right, ITEM_LEGEND_WORDS);
}

void draw_legend() {
  const std::string legend = state.activity == ContactActivity::Pileup
                                 ? " F1Help 3" + std::string(1, '\x11') + std::to_string(pileup->activity()) + " callers" +
                                       std::string(1, '\x10') + "4  Tab field  Enter send/log  5WPX/CWT  6Call  7Text  ESC "
                                 : " F1Help  Enter sends what you typed  F6 your Call  F7 " +
                                       std::string(state.show_text ? "hide" : "show") + " Text  ESC ends ";
  put_row(24, legend, ITEM_LEGEND_LABELS);
}

// Everything is repainted on each turn, so code that changes `state` need not draw by itself. Only
// take_key redraws at once, after help, the question for the station and the text switch.
void draw_all() {
  KeepCursorAndColour keep;
  draw_title();
  draw_transcript();
  if (state.activity == ContactActivity::Pileup) draw_log();
  put_row(INFO_ROW, info_text(), ITEM_LEGEND_LABELS);
  draw_entry();
  draw_legend();
}

// --- sounding the overs ---

std::size_t add_line(const std::string& who, const std::string& text) {
  // The index returned holds only until the next call: past 200 lines the oldest is dropped and
  // the rest move down by one, and the queued overs are shifted here to match, 57 becoming 56.
  state.transcript.push_back(Line{who, text, {}, false, -1});
  if (state.transcript.size() > 200) {
    state.transcript.erase(state.transcript.begin());
    for (Sounding& s : state.sounding)
      if (s.line > 0) --s.line;
    if (state.keyed_line_open && state.transcript.empty()) state.keyed_line_open = false;
  }
  return state.transcript.size() - 1;
}

// The band keys the prosigns between angle brackets.
std::string band_text(const std::string& text) {
  std::string out;
  for (const std::string& w : words_of(text)) {
    if (!out.empty()) out += ' ';
    // "TU SK" goes out as "TU <SK>", so the band keys the SK as one sign. The transcript keeps the
    // plain form.
    out += w == "SK" || w == "KN" || w == "AR" || w == "BT" ? "<" + w + ">" : w;
  }
  return out;
}

band::Station band_station(int wpm, const Fist& fist, int pitch_offset_hz, int level_db) {
  band::Station st;
  st.wpm = std::clamp(wpm, 5, 60);
  st.pitch_offset_hz = pitch_offset_hz;
  st.level_db = level_db;
  // A dah of 30 tenths, three dits, leaves the weight at 50. With a weight of 6 percent and 32
  // tenths it becomes 50 + 3 + 4 = 57; the clamp holds extreme fists within 25 to 75.
  st.weight = std::clamp(50 + fist.weight_percent / 2 + (fist.dah_tenths - 30) * 2, 25, 75);
  st.fist.jitter = fist.jitter_percent;
  st.fist.swing = fist.jitter_percent * 2;
  return st;
}

// A station's over goes on the band at once, beside any others; the
// learner's typed overs sound one after another in the sidetone.
void queue_station_over(const std::string& who, const std::string& label, int caller, const std::string& text,
                        const band::Station& station, FineTime start) {
  Sounding s;
  s.line = add_line(who, text);
  state.transcript[s.line].label = label;
  state.transcript[s.line].caller = caller;
  // This copy of the over only paces the text on the screen; the band makes the sound, with the
  // fist. The two can end at different times, which over_finished allows for.
  s.over = StationOver(text, station.wpm, Fist{}, start);
  s.id = band::send(station, band_text(text), start);
  if (s.id == 0) {
    // Every station's place is taken: this caller keeps quiet.
    state.transcript.pop_back();
    return;
  }
  state.sounding.push_back(s);
}

// The start is moved to the end of the latest typed over still queued, so two typed in a row do
// not overlap. The signed difference keeps the comparison right when the clock wraps.
void queue_learner_over(const std::string& text, FineTime start) {
  Sounding s;
  s.learner = true;
  s.line = add_line(state.own.call, text);
  for (const Sounding& other : state.sounding)
    if (other.learner && static_cast<std::int32_t>(other.over.end() - start) > 0) start = other.over.end();
  s.over = StationOver(text, current_speed(), Fist{}, start);
  state.sounding.push_back(s);
}

// Declared early because step_sounding calls it, while its body queues new overs with the
// functions above.
void learner_over_ended(const std::string& text);

// A station's over lasts until both its display timing has run out and the band has stopped
// sending it. A learner's over has only its own timing.
bool over_finished(const Sounding& s, FineTime now) {
  if (s.learner) return s.over.finished(now);
  return static_cast<std::int32_t>(now - s.over.end()) >= 0 && !band::sending(s.id, now);
}

// Keys the learner's overs in the sidetone and retires whatever has ended, of either kind.
void step_sounding(FineTime now) {
  for (Sounding& s : state.sounding) {
    if (!s.learner) continue;
    FineTime at = 0;
    bool on = false, dit = false;
    // Takes every edge that is due, each with its own time, so a turn that comes late still marks
    // the elements at the moments they were meant for.
    while (s.over.take_edge(now, at, on, dit)) {
      if (on)
        signal_element_on(at, 0, MarkSource::Sent);
      else
        signal_element_off(at, MarkSource::Sent);
    }
  }
  // The ended texts are collected first and answered after the loop. An answer adds to
  // `state.sounding`, which would make the loop's iterator invalid.
  std::vector<std::string> ended;
  for (auto it = state.sounding.begin(); it != state.sounding.end();) {
    if (!over_finished(*it, now)) {
      ++it;
      continue;
    }
    if (it->learner) ended.push_back(it->over.text());
    state.transcript[it->line].text = it->over.text();
    it = state.sounding.erase(it);
    state.quiet_since = now;
  }
  for (const std::string& text : ended) learner_over_ended(text);
}

// Finds the earliest time at which a queued over needs attention: the next edge or the end for the
// learner, the later of the two ends for a station. With nothing queued it answers false and
// leaves `at` alone.
bool sounding_deadline(FineTime& at) {
  bool any = false;
  for (const Sounding& s : state.sounding) {
    FineTime next = 0;
    if (!s.learner || !s.over.next_edge(next)) next = s.learner ? s.over.end() : std::max(s.over.end(), band::ends_at(s.id));
    // `any` guards the first comparison, when `at` does not yet hold a time from this queue.
    if (!any || static_cast<std::int32_t>(next - at) < 0) at = next;
    any = true;
  }
  return any;
}

// --- what the learner keyed ---

void log_contact() {
  const ContactRecord record = contact->record();
  // Only a successful save is counted; a failed one leaves its reason in the message row.
  if (append_to_adif_log(adif_contact(record, log_time_now(), learner_wpm()))) {
    ++state.logged;
    state.message = "Logged " + record.call + " in " + adif_log_path();
  } else {
    state.message = failure_text("Cannot save", last_save_failure(), 76);
  }
}

// An empty reply means the station stays silent. The speed comes from the contact, which is told
// how fast the learner keys.
void answer_as_station(const std::string& reply) {
  if (reply.empty()) return;
  const int wpm = contact->answer_wpm(learner_wpm());
  queue_station_over(contact->station().call, "Station", -1, reply, band_station(wpm, state.qso_fist, state.qso_pitch_offset_hz, 0),
                     fine_time_now() + TURNAROUND_UNITS);
}

void pileup_answers(const std::vector<CallerOver>& overs) {
  const FineTime start = fine_time_now() + TURNAROUND_UNITS;
  StationDraw spread(next_seed());
  for (const CallerOver& o : overs) {
    const Caller& c = pileup->callers()[static_cast<std::size_t>(o.caller)];
    // Each caller gets its own delay of less than half a second on top of the turnaround, so the
    // calls overlap without starting together.
    const FineTime at = start + static_cast<std::uint32_t>(spread.below(static_cast<int>(CALLER_SPREAD_UNITS)));
    // The label counts from 1 while `caller` stays the index from 0. The pitch becomes an offset:
    // 700 Hz gives +50, 600 Hz gives -50.
    queue_station_over(c.call, "Caller " + std::to_string(o.caller + 1), o.caller, o.text, band_station(c.wpm, c.fist, c.pitch_hz - CALLER_MIDDLE_HZ, c.level_db), at);
  }
  // The picked call is filled in only when the field is empty, so it never replaces what the
  // learner typed.
  if (!pileup->picked_call().empty() && state.typed.empty()) state.typed = pileup->picked_call();
}

// The QSO is over: what the station really sent may be read now.
void reveal_contact() {
  for (std::size_t i = state.contact_first_line; i < state.transcript.size(); ++i) state.transcript[i].revealed = true;
  // The next contact starts after the last line, so its station's lines stay hidden until it ends
  // too.
  state.contact_first_line = state.transcript.size();
}

// Keyed and typed overs both arrive here once complete. A pileup may answer with several callers,
// a QSO with one station, and a finished QSO is logged, revealed and followed by a new station.
void learner_over_ended(const std::string& text) {
  if (state.activity == ContactActivity::Pileup) {
    pileup_answers(pileup->heard(text));
    return;
  }
  // Noted before the contact hears the over, so the message comes just once, on the over that
  // makes the contact loggable.
  const bool was_loggable = contact->loggable();
  // The reply is queued while the contact still names its station; a finished contact is replaced
  // further down, in the same object, so the pointer stays good.
  answer_as_station(contact->heard(text));
  if (contact->done()) {
    log_contact();
    reveal_contact();
    *contact = new_contact();
  } else if (!was_loggable && contact->loggable()) {
    state.message = "Reports through: the contact is logged when it ends";
  }
}

void close_keyed_over() {
  if (!state.keyed_line_open) return;
  state.keyed_line_open = false;
  // The text is copied and the gathering cleared before the over is handed on, so nothing of it
  // can be counted into the next one.
  std::string text = state.keyed;
  state.keyed.clear();
  state.answer_lengths.clear();
  while (!text.empty() && text.back() == ' ') text.pop_back();
  if (!text.empty()) learner_over_ended(text);
}

// Takes one result of the decoder: negative is nothing, 0 an unreadable sign, a space the gap
// between words, anything else a character code.
void take_answer(int polled) {
  if (polled < 0) return;
  std::string piece;
  if (polled == 0) {
    piece = std::string(1, UNREADABLE);
  } else if (polled == ' ') {
    piece = " ";
  } else {
    piece = written_form(static_cast<std::uint8_t>(polled));
    // Prosigns lose their brackets, and + and ( become AR and KN, so that the transcript and the
    // end-of-over test below work with plain words: "<SK>" becomes "SK".
    if (piece.size() > 2 && piece.front() == '<') piece = piece.substr(1, piece.size() - 2);
    if (piece == "+") piece = "AR";
    if (piece == "(") piece = "KN";
  }
  // No space is taken at the start or after another, so when one gets through there is a word
  // before it and `words` below cannot be empty.
  if (piece == " " && (state.keyed.empty() || state.keyed.back() == ' ')) return;
  if (!state.keyed_line_open) {
    state.keyed_line_open = true;
    add_line(state.own.call, "");
  }
  state.keyed += piece;
  state.answer_lengths.push_back(piece.size());
  state.last_keyed_at = fine_time_now();
  state.transcript.back().text = state.keyed;
  // K, KN, BK, SK or AR after a word: the over is done.
  if (piece == " ") {
    // The test waits for the word gap, since a K may be the first letter of a longer word.
    const std::vector<std::string> words = words_of(state.keyed);
    const std::string& last = words.back();
    if (last == "K" || last == "KN" || last == "BK" || last == "SK" || last == "AR" || last == "?" ||
        last == "AGN?")
      close_keyed_over();
  }
}

// The decoder calls this when it withdraws answers it gave before. They go newest first by their
// lengths: "CQ AR" has lengths 1, 1, 1, 2, so taking back one leaves "CQ ". It stops when none are
// left, so an over already closed is not touched.
void take_back_answers(int n) {
  while (n-- > 0 && !state.answer_lengths.empty()) {
    state.keyed.resize(state.keyed.size() - state.answer_lengths.back());
    state.answer_lengths.pop_back();
  }
  if (state.keyed_line_open) state.transcript.back().text = state.keyed;
}

FineTime pause_end() {
  return state.last_keyed_at + PAUSE_WORD_GAPS * 7 * dit_units_at(learner_wpm());
}

// --- keys ---

void send_typed_over(const std::string& text) {
  if (text.empty()) return;
  // An over still being keyed is ended first, so it is heard before the typed one.
  close_keyed_over();
  queue_learner_over(text, fine_time_now());
}

// Enter goes on by what is filled in: both fields empty calls CQ, a call alone sends it with the
// learner's exchange and moves to the exchange field, and an exchange logs the contact and sends
// TU.
void pileup_enter() {
  if (state.typed.empty() && state.exchange_field.empty()) {
    send_typed_over("CQ TEST " + state.own.call);
  } else if (state.exchange_field.empty()) {
    send_typed_over(state.typed + " " + pileup->own_exchange());
    state.in_exchange_field = true;
  } else {
    // Logged: the caller's own call and exchange, to check the copy by.
    const int worked = pileup->active_caller();
    // Stays empty when no caller is being worked, but is still added, to keep the list in step
    // with the log. The active caller is read before the entry is logged.
    std::string sent;
    if (worked >= 0) {
      const Caller& c = pileup->callers()[static_cast<std::size_t>(worked)];
      sent = c.call + " " + exchange_text(c, pileup->exchange());
      for (Line& line : state.transcript)
        if (line.caller == worked) line.revealed = true;
    }
    state.logged_sent.push_back(sent);
    const Verdict v = pileup->log(state.typed, state.exchange_field, log_time_now());
    state.message = "Logged " + state.typed + " (" + verdict_text(v) + "): TU, and the next call";
    // Into both logs at once: a run cut short loses nothing logged.
    const bool saved =
        append_to_adif_log(adif_contest_entry(state.own, *pileup, pileup->log_entries().size() - 1)) &&
        write_cabrillo_log(cabrillo_log_path(state.began), cabrillo_text(state.own, *pileup, state.began));
    // The contest log is written only when the ADIF entry was saved, so the message is about the
    // first save that failed. The contest log's path comes from the start time, so one run keeps
    // one file.
    if (!saved) state.message = failure_text("Cannot save", last_save_failure(), 76);
    state.typed.clear();
    state.exchange_field.clear();
    state.in_exchange_field = false;
    send_typed_over("TU " + state.own.call);
  }
}

// Accepts printable ASCII only, folded to upper case, up to `limit` characters. Backspace in an
// empty field does nothing.
void edit(std::string& field, KeyCode key, std::size_t limit) {
  if (key == KEY_BACKSPACE) {
    if (!field.empty()) field.pop_back();
    return;
  }
  if (key < ' ' || key > '~' || field.size() >= limit) return;
  char c = static_cast<char>(key);
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  field += c;
}

// The keys common to both activities come first; what remains goes to the pileup's keys or to the
// line being typed.
void take_key(KeyCode key) {
  if (key == KEY_ESC || key == KEY_ESCAPE_ALL || key == KEY_ALT_X) {
    state.leave = true;
    state.quitting = key == KEY_ALT_X;
    return;
  }
  if (key == KEY_F1) {
    sender_stop();
    show_topic_help(state.activity == ContactActivity::Pileup ? "mu" : "mq");
    skip_keying();
    draw_all();
    return;
  }
  if (key == KEY_F1 + 6) {
    state.show_text = !state.show_text;
    // The choice is saved at once; if that fails it still holds for this run.
    if (!set_contacts_show_text(state.show_text))
      state.message = failure_text("Cannot save", last_save_failure(), 76);
    draw_all();
    return;
  }
  if (key == KEY_F1 + 5) {
    // Another call, name or QTH: from the next contact on.
    if (ask_own_station()) state.own = own_station();
    draw_all();
    return;
  }
  if (state.activity == ContactActivity::Pileup) {
    if (key == KEY_TAB) {
      state.in_exchange_field = !state.in_exchange_field;
    } else if (key == KEY_ENTER) {
      pileup_enter();
    } else if (key == KEY_F1 + 2 || key == KEY_F1 + 3) {
      pileup->set_activity(pileup->activity() + (key == KEY_F1 + 2 ? -1 : 1));
    } else if (key == KEY_F1 + 4 && pileup->log_entries().empty()) {
      // F5 builds a new pileup, which is why it works only while nothing is logged: entries would
      // be lost, and the list of what was sent would no longer match.
      const ContestExchange other =
          pileup->exchange() == ContestExchange::Wpx ? ContestExchange::Cwt : ContestExchange::Wpx;
      *pileup = Pileup(state.own, other, pileup->activity(), next_seed());
    } else {
      edit(state.in_exchange_field ? state.exchange_field : state.typed, key, 16);
    }
    return;
  }
  if (key == KEY_ENTER) {
    // Enter on an empty line sends nothing.
    send_typed_over(state.typed);
    state.typed.clear();
  } else {
    edit(state.typed, key, 70);
  }
}

// --- the loop ---

void note_deadlines(FineTime now) {
  // Names the times at which this loop has work to do, before it goes idle. A new timed action
  // needs its own entry here, or it may run only when something else wakes the loop.
  FineTime at = 0;
  if (decoder_next_deadline(now, at)) wake_at(at);
  if (sounding_deadline(at)) wake_at(at);
  if (state.keyed_line_open) wake_at(pause_end());
  if (state.activity == ContactActivity::Qso && contact->stage() == ContactStage::Listening && !state.keyed_line_open)
    wake_at(state.quiet_since + STATION_CQ_WAIT_UNITS);
  if (paddles_next_deadline(at)) wake_at(at);
  // Where a line has to be sampled, this shortens the wait to a millisecond.
  if (paddles_need_polling() || keying_line_needs_polling()) wake_at(now + LINE_SAMPLE_UNITS);
  // What is sounding is shown as it sounds: a look every tenth of a second.
  if (!state.sounding.empty()) wake_at(now + FINE_UNITS_PER_SECOND / 10);
  if (band::is_open()) wake_at(now + BAND_LOOK_UNITS);
}

void one_turn() {
  draw_all();
  refresh_screen();
  note_deadlines(fine_time_now());
  idle();
  const FineTime now = fine_time_now();
  // The unsigned difference stays right when the fine clock wraps between two turns, so the long
  // sum can run past the clock's own range.
  state.run_units += now - state.last_turn;
  state.last_turn = now;
  feed_keying(now, take_answer);
  drain_decoded(now, take_answer);
  band::sending(0, now);  // the band's own stations keep calling
  // Comes after the keying has been taken, so replies to an over that ended this turn are already
  // queued.
  step_sounding(now);
  if (!state.keyed.empty() || state.keyed_line_open) state.quiet_since = now;
  // The pause ends the over only when no half-keyed character is pending, so a slow last letter is
  // not cut off.
  if (state.keyed_line_open && decoder_pending_symbols().empty() && static_cast<std::int32_t>(now - pause_end()) >= 0)
    close_keyed_over();
  if (state.activity == ContactActivity::Qso && contact->stage() == ContactStage::Listening && !state.keyed_line_open &&
      state.sounding.empty() && now - state.quiet_since >= STATION_CQ_WAIT_UNITS) {
    // The station calls CQ only when no contact has begun, nothing is keyed or sounding, and ten
    // seconds were quiet. Its own over then ends the quiet, so the next call waits afresh.
    answer_as_station(contact->call_cq());
  }
  while (peek_key() != 0 && !state.leave) take_key(read_key_raw());
}

// The log files are named only when something was logged.
std::string summary() {
  if (state.activity == ContactActivity::Pileup) {
    const PileupScore s = pileup->score(run_seconds());
    return "Pileup: " + std::to_string(s.raw_contacts) + " logged, " + std::to_string(s.verified_contacts) +
           " verified, " + std::to_string(s.rate_per_hour) + " an hour" +
           (s.raw_contacts > 0 ? "; in " + std::string(ADIF_LOG_FILE) + " and a .LOG" : std::string{});
  }
  return "Contacts logged: " + std::to_string(state.logged) + (state.logged > 0 ? " in " + std::string(ADIF_LOG_FILE) : std::string{});
}

void run(ContactActivity activity) {
  // Without the learner's own station nothing starts, and neither the screen nor `state` has been
  // touched.
  if (!ensure_own_station()) return;
  sender_stop();
  state = {};
  state.activity = activity;
  state.own = own_station();
  state.show_text = contacts_show_text();
  state.seed = fine_time_now() ^ 0x5eed;
  state.quiet_since = fine_time_now();
  state.last_turn = fine_time_now();
  state.began = log_time_now();
  // Comes after `state.own` and the seed are set, which the draw needs. Both the contact and the
  // pileup are made whichever activity runs, so neither pointer is null during the loop.
  Contact qso = new_contact();
  Pileup run_pileup(state.own, ContestExchange::Wpx, PILEUP_ACTIVITY, next_seed());
  contact = &qso;
  pileup = &run_pileup;

  const CursorState cursor = cursor_state();
  SaveBuffer saved = allocate_save_buffer(rect_save_size(0, 0, WIDTH - 1, 24));
  // If the screen could not be saved the run goes on, and the old picture is simply not put back
  // at the end.
  const bool have_saved = saved && save_rect(0, 0, WIDTH - 1, 24, saved.bytes());
  hide_cursor();
  skip_keying();
  // The remainder runs from 0 to 300, so the offset lies between -150 and +150 Hz. It is drawn
  // once and kept for all stations of the run.
  state.qso_pitch_offset_hz = static_cast<int>(next_seed() % 301) - 150;
  band::open();
  // Set only for the length of the loop, as the function works on this run's `state`.
  set_decoded_taker(take_back_answers);
  while (!state.leave) one_turn();
  set_decoded_taker(nullptr);
  // What still sounds is cut, as sending is when a menu opens.
  state.sounding.clear();
  band::stop(0, fine_time_now());
  band::close();
  end_keyed_mark();
  // A typed over may have been cut within an element; switching the mark off keeps its tone from
  // sounding on.
  signal_element_off(fine_time_now(), MarkSource::Sent);
  skip_keying();
  // Saves a contact that has its reports but was left before its end. Finished contacts were
  // logged and replaced in the loop, so none is saved twice.
  if (activity == ContactActivity::Qso && contact->loggable()) log_contact();
  if (have_saved) restore_rect(0, 0, WIDTH - 1, 24, saved.bytes());
  set_cursor_state(cursor);
  mark_legend_changed();
  if (state.quitting)
    push_back_key(KEY_ALT_X);
  else
    press_esc_popup_text(summary());
  // Cleared last, since the summary still reads the pileup's score.
  contact = nullptr;
  pileup = nullptr;
}

}  // namespace

// Only notes the choice; nothing runs until run_chosen_contact_activity is called.
void choose_contact_activity(ContactActivity activity) { chosen = activity; }

void run_chosen_contact_activity() {
  const ContactActivity activity = chosen;
  // Cleared before the run, so one choice starts one run, and a choice made meanwhile is not wiped
  // afterwards.
  chosen = ContactActivity::None;
  if (activity != ContactActivity::None) run(activity);
}

}  // namespace kesmo

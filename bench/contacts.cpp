// Contacts benchmark: keyed calls and exchanges in the decoding
// benchmark's keying styles, read by Kesmo's decoder and then by the
// station as it reads an over (a QSO's report, a pileup caller's call and
// exchange): how many of 100 the station understood. And scripts for
// kesmo-sim that key a CQ in a style, for the rows of the answer's delay
// and speed (bench/contacts.sh).
//
// Usage: bench_contacts understood [TRIALS]
//        bench_contacts script STYLE WPM SEED   (STYLE: standard heavy short farnsworth)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/keyed_text.h"
#include "morse/decoder.h"
#include "morse/timing.h"
#include "qso/contact.h"
#include "qso/pileup.h"
#include "qso/stations.h"

namespace kesmo::bench {
namespace {

struct Style {
  const char* name;
  KeyingStyle style;
  int effective_wpm = 0;  // the learner's Farnsworth setting
};

std::vector<Style> styles(int wpm) {
  KeyingStyle standard;
  standard.wpm = wpm;
  standard.jitter = 0.1;
  KeyingStyle heavy = standard;
  heavy.dah = 4;
  KeyingStyle short_gaps = standard;
  short_gaps.word_gap = 5;
  KeyingStyle farnsworth = standard;
  farnsworth.character_gap = 6, farnsworth.character_gap_max = 8, farnsworth.word_gap = 15,
  farnsworth.word_gap_max = 20;
  return {{"standard", standard}, {"heavy dahs 1:4", heavy}, {"word gaps of 5 dits", short_gaps},
          {"Farnsworth gaps 6-8 and 15-20", farnsworth, 13}};
}

// The decoder reads the keyed text as the program's keying does: every
// edge at its time, a poll every millisecond, take-backs honoured.
std::string decoded(const std::vector<Element>& elements, int wpm, int effective_wpm) {
  timing_to_start();
  set_speed(static_cast<std::int16_t>(wpm));
  if (effective_wpm != 0) set_effective_speed(static_cast<std::int16_t>(effective_wpm));
  decoder_to_start();
  FineTime now = 1'073'741'824u;
  std::string out;
  const auto poll_until = [&](FineTime end) {
    for (; static_cast<std::int32_t>(end - now) > 0; now += FINE_UNITS_PER_SECOND / 1000)
      for (int c; (c = decoder_poll(now)) != -1;) {
        if (const int n = taken_back(c)) out.erase(out.size() - std::min<std::size_t>(static_cast<std::size_t>(n), out.size()));
        if (c >= 0) out += c == 0 ? '*' : static_cast<char>(c);
      }
    now = end;
  };
  FineTime at = now;
  for (const Element& e : elements) {
    poll_until(at);
    if (e.mark) key_down(at); else key_up(at);
    at += static_cast<FineTime>(std::llround(e.seconds * FINE_UNITS_PER_SECOND));
  }
  key_up(at);
  poll_until(at + 3 * FINE_UNITS_PER_SECOND);
  return out;
}

// One QSO report and one pileup call with its exchange; true when the
// station understood both as a real operator would.
bool understood(const Style& s, std::mt19937& random, std::uint32_t seed) {
  StationDraw draw(seed);
  const Station station = draw.station();
  const OwnStation own{"W1AW", "JOHN", "BOSTON"};
  const std::string report = station.call + " DE W1AW UR RST 5" + std::to_string(5 + seed % 5) + "9 NAME JOHN QTH BOSTON K";
  Contact contact(own, station);
  contact.heard("CQ CQ DE W1AW K");
  contact.heard(decoded(key_text(report, s.style, random), s.style.wpm, s.effective_wpm));
  if (contact.stage() != ContactStage::Reported) {
    if (std::getenv("BENCH_CONTACTS_VERBOSE")) std::fprintf(stderr, "report: %s\n", contact.last_sent().c_str());
    return false;
  }
  Pileup pileup(own, ContestExchange::Wpx, 1, seed);
  const auto calling = pileup.heard("CQ TEST W1AW");
  if (calling.empty()) return false;
  const Caller caller = pileup.callers()[static_cast<std::size_t>(calling[0].caller)];
  const std::string exchange = caller.call + " 5NN " + std::to_string(1 + seed % 300);
  const std::string heard = decoded(key_text(exchange, s.style, random), s.style.wpm, s.effective_wpm);
  if (std::getenv("BENCH_CONTACTS_VERBOSE")) std::fprintf(stderr, "%s -> %s\n", exchange.c_str(), heard.c_str());
  auto answer = pileup.heard(heard);
  if (!answer.empty() && answer.back().text == "AGN?") answer = pileup.heard(heard);  // a LID asks once
  if (std::getenv("BENCH_CONTACTS_VERBOSE"))
    std::fprintf(stderr, "answer: %s (%d, wanted %d)\n", answer.empty() ? "" : answer.back().text.c_str(),
                 answer.empty() ? -1 : answer.back().caller, calling[0].caller);
  return !answer.empty() && answer.back().caller == calling[0].caller &&
         answer.back().text == "TU " + exchange_text(caller, ContestExchange::Wpx);
}

int run_understood(int trials) {
  for (const Style& s : styles(20)) {
    std::mt19937 random(12345);
    int right = 0;
    for (int i = 0; i < trials; ++i) {
      const bool ok = understood(s, random, static_cast<std::uint32_t>(1000 + i));
      right += ok;
      if (!ok && std::getenv("BENCH_CONTACTS_VERBOSE")) std::fprintf(stderr, "missed %d\n", i);
    }
    std::printf("%s\t%d\t%d\n", s.name, right, trials);
  }
  return 0;
}

// A kesmo-sim script: into the QSO with the call known (MYCALL.CFG beside
// it), then the CQ keyed on Right Shift in the style, then the answer.
int run_script(const std::string& name, int wpm, std::uint32_t seed) {
  for (const Style& s : styles(wpm)) {
    if (std::string(s.name).rfind(name, 0) != 0 && !(name == "short" && std::string(s.name).rfind("word", 0) == 0) &&
        !(name == "heavy" && std::string(s.name).rfind("heavy", 0) == 0) &&
        !(name == "farnsworth" && std::string(s.name).rfind("Farnsworth", 0) == 0))
      continue;
    std::mt19937 random(seed);
    std::printf("wait 200000\nkey Enter\nwait 200000\nkey Esc\nwait 200000\nkey Enter\nwait 200000\n");
    std::printf("key Esc\ntype mq\nwait 400000\nsignals\n");
    for (const Element& e : key_text("CQ CQ DE W1AW W1AW K", s.style, random)) {
      std::printf("%s rshift\n", e.mark ? "hold" : "release");
      std::printf("wait %lld\n", static_cast<long long>(std::llround(e.seconds * FINE_UNITS_PER_SECOND)));
    }
    std::printf("release rshift\nwait %u\nsignals\n", 6 * FINE_UNITS_PER_SECOND);
    return 0;
  }
  std::fprintf(stderr, "bench_contacts: no style %s\n", name.c_str());
  return 2;
}

}  // namespace
}  // namespace kesmo::bench

int main(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "understood";
  if (what == "understood") return kesmo::bench::run_understood(argc > 2 ? std::atoi(argv[2]) : 100);
  if (what == "script" && argc > 4)
    return kesmo::bench::run_script(argv[2], std::atoi(argv[3]), static_cast<std::uint32_t>(std::atoi(argv[4])));
  std::fprintf(stderr, "usage: bench_contacts understood [TRIALS] | script STYLE WPM SEED\n");
  return 2;
}

/*
 * Runs a Pileup as the learner would: a CQ brings callers, a call picks one, an exchange brings
 * its exchange back, and log judges what was copied. The overs returned by heard name their caller
 * by its index in callers(), which is how the tests learn the true call and number. Some callers
 * have the lid flag and ask for the first exchange again, so the tests either branch on it or key
 * the exchange twice. Expected results come from what the callers sent, not from fixed numbers.
 */
#include "qso/pileup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "qso/heard_text.h"

namespace kesmo {
namespace {

const OwnStation OWN{"W1AW", "JOHN", "MA"};

// What each caller really sent, as the test heard it: its call and its
// last exchange.
struct Heard {
  std::map<std::string, std::string> exchange;  // by call
  std::string last_call;
};

// Keeps the exchange each caller sent, by its call, with a repeat replacing the earlier one. From
// TU 5NN 12 it stores 5NN 12. One-word overs such as a bare call, NR? or AGN? store nothing, so an
// exchange already noted survives them.
void note(const Pileup& p, const std::vector<CallerOver>& overs, Heard& heard) {
  for (const CallerOver& o : overs) {
    const Caller& c = p.callers()[static_cast<std::size_t>(o.caller)];
    const auto words = words_of(o.text);
    // An exchange is a report and a number, or a name and a number.
    if (words.size() >= 2 && serial_number(words.back()) >= 0 && words.back() != c.call)
      heard.exchange[c.call] = words[words.size() - 2] + " " + words.back();
    heard.last_call = c.call;
  }
}

TEST(Pileup, CallersAnswerCqTestAndTheOnePickedSendsItsExchange) {
  Pileup p(OWN, ContestExchange::Wpx, 4, 7);
  const auto calling = p.heard("CQ TEST W1AW");
  ASSERT_FALSE(calling.empty());
  ASSERT_LE(calling.size(), 4u);
  // A copy, so the checks below still compare with the caller as it was when it called.
  const Caller first = p.callers()[static_cast<std::size_t>(calling[0].caller)];
  // Its call alone: it asks for the number.
  auto answer = p.heard(first.call);
  EXPECT_EQ(answer.back().text, "NR?");
  answer = p.heard(first.call + " 5NN 001");
  if (first.lid) {
    EXPECT_EQ(answer.back().text, "AGN?");
    answer = p.heard(first.call + " 5NN 001");
  }
  EXPECT_EQ(answer.back().caller, calling[0].caller);
  // The first sending opens with TU; the repeat asked for with AGN below is the bare exchange.
  EXPECT_EQ(answer.back().text, "TU " + exchange_text(first, ContestExchange::Wpx));
  EXPECT_EQ(p.picked_call(), first.call);
  // AGN brings the exchange again.
  EXPECT_EQ(p.heard("AGN").back().text, exchange_text(first, ContestExchange::Wpx));
}

TEST(Pileup, APartialCallBringsOnlyTheCallersItFits) {
  Pileup p(OWN, ContestExchange::Wpx, 9, 3);
  std::vector<CallerOver> calling;
  // Enough callers on frequency to tell them apart.
  for (int i = 0; i < 5 && calling.size() < 2; ++i) calling = p.heard("CQ TEST");
  ASSERT_GE(calling.size(), 2u);
  const std::string call = p.callers()[static_cast<std::size_t>(calling[0].caller)].call;
  // The first three characters and a question mark, as DL2? for DL2ABC. Other callers may answer
  // too, provided their calls contain the same part.
  const auto again = p.heard(call.substr(0, 3) + "?");
  ASSERT_FALSE(again.empty());
  for (const CallerOver& o : again)
    EXPECT_NE(p.callers()[static_cast<std::size_t>(o.caller)].call.find(call.substr(0, 3)), std::string::npos);
}

// A run of contacts, some logged right and some not: the score checks them
// against what the callers sent, counted here from their overs.
TEST(Pileup, TheScoreMatchesACountMadeFromWhatTheCallersSent) {
  Pileup p(OWN, ContestExchange::Wpx, 3, 11);
  Heard heard;
  int expected_good = 0, expected_busted = 0, expected_wrong = 0, expected_dupes = 0, expected_nil = 0;
  std::string first_logged;
  // The remainder of n by 4 picks the kind of entry: 1 is a busted call, 2 a wrong number, 0 and 3
  // are right. With a caller in all 12 rounds that makes 3, 3 and 6, but a round without callers
  // is skipped, so the counts are kept as the run goes.
  for (int n = 0; n < 12; ++n) {
    auto calling = p.heard("CQ TEST W1AW");
    note(p, calling, heard);
    if (calling.empty()) continue;
    const Caller& c = p.callers()[static_cast<std::size_t>(calling[0].caller)];
    const std::string call = c.call;
    auto answer = p.heard(call + " 5NN " + std::to_string(p.next_serial()));
    note(p, answer, heard);
    // The repeated answer is noted as well, since AGN? carried no exchange to compare with.
    if (answer.back().text == "AGN?") note(p, answer = p.heard(call + " 5NN 1"), heard);
    // Indexing the map makes an empty entry when nothing was noted for this call, which the next
    // line turns into a failure.
    const std::string sent = heard.exchange[call];
    ASSERT_FALSE(sent.empty()) << call;
    const std::string report = report_digits(words_of(sent)[0]);
    // Cut numbers are brought to plain digits before logging: 5NN T1 becomes 599 1.
    const std::string right = report + " " + std::to_string(serial_number(words_of(sent)[1]));
    if (n % 4 == 1) {
      p.log(call + "X", right, 100 * n);  // a busted call
      ++expected_busted;
    } else if (n % 4 == 2) {
      p.log(call, report + " " + std::to_string(serial_number(words_of(sent)[1]) + 1), 100 * n);
      ++expected_wrong;
    } else {
      p.log(call, right, 100 * n);
      ++expected_good;
      if (first_logged.empty()) first_logged = call;
    }
  }
  p.log(first_logged, "599 1", 2000);  // worked before
  ++expected_dupes;
  p.log("ZZ9ZZ", "599 1", 2100);  // never called
  ++expected_nil;
  // The time is in seconds, so 3600 is one hour and the hourly rate equals the number of verified
  // contacts. The five kinds add up to the raw count, so an entry may fall into one kind only.
  const PileupScore s = p.score(3600);
  EXPECT_EQ(s.verified_contacts, expected_good);
  EXPECT_EQ(s.busted_calls, expected_busted);
  EXPECT_EQ(s.wrong_exchanges, expected_wrong);
  EXPECT_EQ(s.dupes, expected_dupes);
  EXPECT_EQ(s.not_in_log, expected_nil);
  EXPECT_EQ(s.raw_contacts, expected_good + expected_busted + expected_wrong + expected_dupes + expected_nil);
  EXPECT_EQ(s.rate_per_hour, expected_good);
}

TEST(Pileup, CwtCallersSendNameAndNumber) {
  Pileup p(OWN, ContestExchange::Cwt, 1, 5);
  const auto calling = p.heard("CQ CWT W1AW");
  ASSERT_EQ(calling.size(), 1u);
  const Caller c = p.callers()[static_cast<std::size_t>(calling[0].caller)];
  EXPECT_EQ(p.own_exchange(), "JOHN MA");
  auto answer = p.heard(c.call + " JOHN MA");
  if (c.lid) answer = p.heard(c.call + " JOHN MA");
  EXPECT_EQ(answer.back().text, "TU " + c.name + " " + std::to_string(c.number));
  EXPECT_EQ(p.log(c.call, c.name + " " + std::to_string(c.number), 10), Verdict::Good);
}

TEST(Pileup, AWrongCopyOfACallIsCorrectedByItsCaller) {
  Pileup p(OWN, ContestExchange::Wpx, 1, 9);
  const auto calling = p.heard("CQ TEST");
  ASSERT_EQ(calling.size(), 1u);
  const Caller c = p.callers()[static_cast<std::size_t>(calling[0].caller)];
  std::string wrong = c.call;
  // The last character becomes Q, or X if it was Q already, so the copy always differs from the
  // call by exactly one character.
  wrong.back() = wrong.back() == 'Q' ? 'X' : 'Q';
  auto answer = p.heard(wrong + " 5NN 001");
  if (c.lid) answer = p.heard(wrong + " 5NN 001");
  // The caller puts its right call where TU would stand, and still gives its exchange.
  EXPECT_EQ(answer.back().text, c.call + " " + exchange_text(c, ContestExchange::Wpx));
  // Logged as the learner copied it, it is busted.
  EXPECT_EQ(p.log(wrong, "599 1", 10), Verdict::BustedCall);
}

}  // namespace
}  // namespace kesmo

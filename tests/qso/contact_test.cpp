/*
 * Plays the learner's overs into a Contact and compares the station's answers word for word. A
 * contact starts Listening, is Answered once a CQ or call is understood, and becomes loggable when
 * a report has been read; the farewells end it. Each answer depends on the stage the earlier overs
 * left behind, so the order of the heard calls matters and each new exchange begins with fresh().
 */
#include "qso/contact.h"

#include <gtest/gtest.h>

namespace kesmo {
namespace {

Station hans() {
  Station s;
  s.call = "DL2ABC";
  s.name = "HANS";
  s.qth = "MUNICH";
  s.rig = "K3";
  s.antenna = "DIPOLE";
  s.weather = "SUNNY";
  s.report = "579";
  return s;
}

Contact fresh() { return Contact(OwnStation{"W1AW", "JOHN", "BOSTON"}, hans()); }

TEST(Contact, TheLearnersCqIsAnsweredAndTheContactRunsToEE) {
  Contact c = fresh();
  EXPECT_EQ(c.heard("CQ CQ DE W1AW W1AW K"), "W1AW DE DL2ABC DL2ABC K");
  EXPECT_EQ(c.stage(), ContactStage::Answered);
  EXPECT_FALSE(c.loggable());
  // All the station's details come in this one over, because the learner gave report, name and
  // place together. When the station called CQ itself, the next test finds rig, antenna and
  // weather held back for its second over.
  EXPECT_EQ(c.heard("DL2ABC DE W1AW GM UR RST 559 559 NAME JOHN QTH BOSTON HW? DL2ABC DE W1AW K"),
            "W1AW DE DL2ABC R TNX JOHN FER RPT UR RST 579 579 NAME HANS HANS QTH MUNICH MUNICH RIG K3 ANT DIPOLE "
            "WX SUNNY HW? W1AW DE DL2ABC K");
  EXPECT_TRUE(c.loggable());
  EXPECT_EQ(c.heard("DL2ABC DE W1AW TNX FER QSO 73 SK"), "R TNX FER QSO JOHN 73 W1AW DE DL2ABC SK TU E E");
  EXPECT_TRUE(c.done());
  const ContactRecord r = c.record();
  EXPECT_EQ(r.call, "DL2ABC");
  // Sent and given are seen from the two ends: 559 is what the learner keyed, 579 is the report
  // held by the station.
  EXPECT_EQ(r.report_sent, "559");
  EXPECT_EQ(r.report_given, "579");
  EXPECT_EQ(r.own_call, "W1AW");
}

TEST(Contact, AStationsCqIsAnsweredByTheLearner) {
  Contact c = fresh();
  EXPECT_EQ(c.call_cq(), "CQ CQ CQ DE DL2ABC DL2ABC K");
  EXPECT_EQ(c.heard("DL2ABC DE W1AW W1AW K"),
            "W1AW DE DL2ABC GM TNX FER CALL UR RST 579 579 NAME HANS HANS QTH MUNICH MUNICH HW? W1AW DE DL2ABC K");
  EXPECT_EQ(c.heard("DL2ABC DE W1AW R TNX HANS UR RST 599 NAME JOHN QTH BOSTON K"),
            "W1AW DE DL2ABC R TNX JOHN FER RPT RIG K3 ANT DIPOLE WX SUNNY 73 W1AW DE DL2ABC SK");
  // The station's last over already carried its 73 and SK, so a short 73 TU without any calls is
  // enough to finish.
  EXPECT_EQ(c.stage(), ContactStage::Closing);
  EXPECT_TRUE(c.loggable());
  EXPECT_EQ(c.heard("73 TU"), "TU E E");
  EXPECT_TRUE(c.done());
}

// What the station answers when it cannot make out what it needs.
TEST(Contact, AnUnclearOverIsAskedAgain) {
  const struct {
    const char* keyed;
    const char* answer;
  } cases[] = {
      {"UR RST 599 NAME JOHN K", "AGN?"},                           // no call of its own
      {"DL2? DE W1AW K", "DE DL2ABC DL2ABC K"},                     // a partial call
      {"DL2ABC DE W1AW NAME JOHN K", "W1AW DE DL2ABC PSE RPT RST? K"},
      {"DL2ABC DE W1AW RST 5*9 NAME J*HN K", "W1AW DE DL2ABC PSE RPT RST NAME? K"},
      {"DL2ABC DE W1AW RST 599 QTH B*ST*N K", "W1AW DE DL2ABC PSE RPT QTH? K"},
  };
  // The report is asked for even when it was not keyed at all. A name or place is asked for only
  // when it was keyed and came out garbled: the last case has no NAME and is asked for QTH alone.
  for (const auto& k : cases) {
    Contact c = fresh();
    c.heard("CQ DE W1AW K");
    EXPECT_EQ(c.heard(k.keyed), k.answer) << k.keyed;
    // An unclear over must not move the contact on, or the learner's second try would be read at
    // the wrong stage.
    EXPECT_EQ(c.stage(), ContactStage::Answered) << k.keyed;
  }
}

TEST(Contact, AGarbledCharacterIsToleratedAndAWrongCallCorrected) {
  Contact garbled = fresh();
  garbled.heard("CQ DE W1AW K");
  EXPECT_EQ(garbled.heard("DL2A*C DE W1AW RST 599 K").rfind("W1AW DE DL2ABC R TNX FER RPT", 0), 0u);
  Contact wrong = fresh();
  wrong.heard("CQ DE W1AW K");
  // The correction does not cost the learner the over: the report in it still counts, so the stage
  // moves on to Reported.
  EXPECT_EQ(wrong.heard("DL2ABD DE W1AW RST 599 K").rfind("W1AW DE DL2ABC NW MY CALL IS DL2ABC DL2ABC R TNX", 0), 0u);
  EXPECT_EQ(wrong.stage(), ContactStage::Reported);
}

TEST(Contact, AnUnreadableCqCallGetsAQuestionMark) {
  Contact c = fresh();
  EXPECT_EQ(c.heard("CQ CQ DE W**W K"), "?");
  EXPECT_EQ(c.stage(), ContactStage::Listening);
  // The learner's call with one character lost is still the learner's.
  EXPECT_EQ(c.heard("CQ CQ DE W1*W K"), "W1AW DE DL2ABC DL2ABC K");
  // Keying that is no CQ gets no answer.
  Contact quiet = fresh();
  EXPECT_EQ(quiet.heard("TEST TEST"), "");
}

TEST(Contact, AgnRepeatsAndQrsSlowsDown) {
  Contact c = fresh();
  const std::string answer = c.heard("CQ DE W1AW K");
  EXPECT_EQ(c.answer_wpm(22), 22);
  EXPECT_EQ(c.heard("AGN?"), answer);
  EXPECT_EQ(c.heard("QRS"), answer);
  // Each QRS takes 4 off the 22, giving 18 and then 14. At 10 the answer below stays 10 and not 2,
  // so the cut is not simply taken off whatever speed is passed in.
  EXPECT_EQ(c.answer_wpm(22), 18);
  EXPECT_EQ(c.heard("QRS PSE"), answer);
  EXPECT_EQ(c.answer_wpm(22), 14);
  // Keying slower than that brings the station down with it.
  EXPECT_EQ(c.answer_wpm(10), 10);
  EXPECT_EQ(c.answer_wpm(2), SLOWEST_STATION_WPM);
}

}  // namespace
}  // namespace kesmo

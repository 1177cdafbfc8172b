/*
 * Checks the text a contact becomes on its way to disk: single ADIF fields and records, a pileup's
 * Cabrillo log, the growing ADIF log and the learner's own station file. Times go in as seconds
 * since 1970 and come out as UTC dates and times, so each expected text can be worked out by hand.
 * The tests that write files make a ScratchDir first, and the station test plays restarts by
 * dropping the station from memory and having it read again.
 */
#include "qso/contact_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "qso/own_station.h"
#include "screen/keyboard.h"
#include "support/sim.h"
#include "text/scratch_dir.h"

namespace kesmo {
namespace {

constexpr std::int64_t NOON_3_JAN_2027 = 1'798'977'600;  // 2027-01-03 12:00:00 UTC

TEST(ContactLog, AnAdifRecordNamesEachFieldWithItsLength) {
  // The length counts the value alone, 6 for DL2ABC, not the space that closes the field. An empty
  // value gives no field at all rather than one of length 0.
  EXPECT_EQ(adif_field("CALL", "DL2ABC"), "<CALL:6>DL2ABC ");
  EXPECT_EQ(adif_field("NAME", ""), "");
  const ContactRecord r{"DL2ABC", "559", "579", "HANS", "MUNICH", "W1AW"};
  // Five minutes past noon gives TIME_ON 1205. The comment's length of 28 includes the two digits
  // of the speed.
  EXPECT_EQ(adif_contact(r, NOON_3_JAN_2027 + 5 * 60, 18),
            "<CALL:6>DL2ABC <QSO_DATE:8>20270103 <TIME_ON:4>1205 <MODE:2>CW <RST_SENT:3>559 <RST_RCVD:3>579 "
            "<NAME:4>HANS <QTH:6>MUNICH <STATION_CALLSIGN:4>W1AW <COMMENT:28>Kesmo practice QSO at 18 wpm <EOR>\r\n");
}

TEST(ContactLog, APileupIsLoggedInCabrilloAndAdif) {
  const OwnStation own{"W1AW", "JOHN", "MA"};
  Pileup p(own, ContestExchange::Wpx, 1, 9);
  const auto calling = p.heard("CQ TEST");
  ASSERT_EQ(calling.size(), 1u);
  const Caller c = p.callers()[static_cast<std::size_t>(calling[0].caller)];
  // Keyed twice because a caller with its lid flag set answers the first exchange with AGN? and
  // takes the second.
  p.heard(c.call + " 5NN 001");
  p.heard(c.call + " 5NN 001");
  p.log(c.call, "599 " + std::to_string(c.number), NOON_3_JAN_2027 + 60);
  const std::string cabrillo = cabrillo_text(own, p, NOON_3_JAN_2027);
  EXPECT_EQ(cabrillo.rfind("START-OF-LOG: 3.0\r\nCONTEST: CQ-WPX-CW\r\nCALLSIGN: W1AW\r\n", 0), 0u);
  // The columns are padded: W1AW to 13 characters, the number sent to 6 and the caller's call to
  // 13, each followed by a space. The contact was logged 60 seconds after noon, hence 1201.
  const std::string qso = "QSO: 14025 CW 2027-01-03 1201 W1AW          599 1      " + c.call +
                          std::string(13 - c.call.size(), ' ') + " 599 " + std::to_string(c.number) + "\r\n";
  EXPECT_NE(cabrillo.find(qso), std::string::npos) << cabrillo;
  EXPECT_NE(cabrillo.find("CLAIMED-SCORE: 1\r\n"), std::string::npos);
  EXPECT_TRUE(cabrillo.ends_with("END-OF-LOG:\r\n"));
  const std::string adif = adif_contest_entry(own, p, 0);
  EXPECT_NE(adif.find("<CONTEST_ID:9>CQ-WPX-CW <RST_SENT:3>599 <STX:1>1 "), std::string::npos) << adif;
  EXPECT_EQ(cabrillo_log_path(NOON_3_JAN_2027), "PILEUP-20270103-1200.LOG");
}

TEST(ContactLog, TheAdifLogGrowsWithItsHeaderOnceAndNoEndMarker) {
  test::ScratchDir dir;
  ASSERT_TRUE(append_to_adif_log("<CALL:4>W1AW <EOR>\r\n"));
  ASSERT_TRUE(append_to_adif_log("<CALL:4>K1AB <EOR>\r\n"));
  const std::string log = test::read_file(ADIF_LOG_FILE);
  EXPECT_EQ(log, adif_header() + "<CALL:4>W1AW <EOR>\r\n<CALL:4>K1AB <EOR>\r\n");
}

TEST(OwnStation, TheFileKeepsTheStationAndADamagedOneIsRefused) {
  test::ScratchDir dir;
  // Empties the station held in memory, so that a later ensure_own_station has to go to the file.
  own_station_to_start();
  EXPECT_FALSE(set_own_station({"5NN", "JOHN", "BOSTON"}));
  EXPECT_FALSE(set_own_station({"W1AW", "TWO WORDS", "BOSTON"}));
  ASSERT_TRUE(set_own_station({"w1aw", "john", "boston"}));
  ASSERT_TRUE(save_own_station());
  EXPECT_EQ(test::read_file(OWN_STATION_FILE), "Kesmo own station\r\n2\r\nW1AW\r\nJOHN\r\nBOSTON\r\n0\r\n\x1a");
  EXPECT_FALSE(contacts_show_text());
  // No save_own_station follows, yet the choice is expected back after the restart.
  ASSERT_TRUE(set_contacts_show_text(true));
  own_station_to_start();
  EXPECT_TRUE(ensure_own_station());
  EXPECT_EQ(own_station().call, "W1AW");
  EXPECT_EQ(own_station().qth, "BOSTON");
  EXPECT_TRUE(contacts_show_text());

  // A file from before the choice was kept: the text stays hidden.
  test::write_file(OWN_STATION_FILE, "Kesmo own station\r\n1\r\nK1AB\r\nJOHN\r\nBOSTON\r\n\x1a");
  own_station_to_start();
  EXPECT_TRUE(ensure_own_station());
  EXPECT_EQ(own_station().call, "K1AB");
  EXPECT_FALSE(contacts_show_text());

  // A showing choice other than 0 or 1 is damage too, read alone.
  {
    test::write_file("two.cfg", "Kesmo own station\r\n2\r\nW1AW\r\nJOHN\r\nBOSTON\r\n2\r\n\x1a");
    std::FILE* in = std::fopen("two.cfg", "rb");
    ASSERT_NE(in, nullptr);
    OwnStation read;
    EXPECT_FALSE(read_own_station(in, read));
    std::fclose(in);
  }

  // A call of no callsign's shape is damage: set aside, said, not used.
  test::write_file(OWN_STATION_FILE, "Kesmo own station\r\n1\r\nW1*AW\r\nJOHN\r\nBOSTON\r\n\x1a");
  own_station_to_start();
  bool seen = false;
  // The hook runs whenever the program waits for a key. It looks for the message on all 25 rows
  // and then queues Esc, without which load_own_station would go on waiting. It holds a reference
  // to the local seen, so it is removed straight after the call.
  test::sim().set_wait_hook([&seen] {
    for (int row = 0; row < 25; ++row)
      if (test::sim().row_text(row).find("Bad station file: MYCALL.CFG, kept as MYCALL.BAD") != std::string::npos)
        seen = true;
    test::sim().queue_key(KEY_ESC);
  });
  load_own_station();
  test::sim().set_wait_hook(nullptr);
  EXPECT_TRUE(seen);
  EXPECT_FALSE(own_station_known());
  EXPECT_TRUE(std::filesystem::exists("MYCALL.BAD"));
}

}  // namespace
}  // namespace kesmo

#include "qso/station_keying.h"

#include <gtest/gtest.h>

namespace kesmo {
namespace {

TEST(StationKeying, ParisLastsFiftyDitsAtTheStationsSpeed) {
  // 20 wpm: a dit of 71,591 units; PARIS and its word gap are 50 dits.
  EXPECT_EQ(dit_units_at(20), 71'591u);
  const KeyedOver over = key_text("PARIS PARIS", 20, Fist{});
  ASSERT_EQ(over.marks.size(), 28u);
  // The second PARIS starts 50 dits after the first.
  EXPECT_EQ(over.marks[14].on_units, 50u * 71'591u);
  // The over ends with its last mark: 100 dits less the closing word gap.
  EXPECT_EQ(over.length_units, 93u * 71'591u);
  EXPECT_EQ(over.marks[1].off_units - over.marks[1].on_units, 3u * 71'591u);
}

TEST(StationKeying, ProsignsAreKeyedRunTogether) {
  const KeyedOver over = key_text("SK", 20, Fist{});
  ASSERT_EQ(over.marks.size(), 6u);  // ...-.-
  // Inside a prosign every gap is an element gap.
  for (std::size_t i = 1; i < over.marks.size(); ++i)
    EXPECT_EQ(over.marks[i].on_units - over.marks[i - 1].off_units, 71'591u) << i;
  EXPECT_EQ(over.character_ends.size(), 2u);
}

TEST(StationKeying, AFistChangesTheMarksButNotTheirNumber) {
  Fist heavy;
  heavy.dah_tenths = 36;
  heavy.weight_percent = 20;
  const KeyedOver over = key_text("T", 20, heavy);
  ASSERT_EQ(over.marks.size(), 1u);
  EXPECT_EQ(over.marks[0].off_units, 71'591u * 36 / 10 + 71'591u / 5);
  Fist ragged;
  ragged.jitter_percent = 10;
  const KeyedOver a = key_text("EEEE", 20, ragged);
  for (const StationMark& m : a.marks) {
    EXPECT_GE(m.off_units - m.on_units, 71'591u * 9 / 10);
    EXPECT_LE(m.off_units - m.on_units, 71'591u * 11 / 10 + 1);
  }
}

TEST(StationKeying, AnOverGivesItsEdgesInOrderAndShowsWhatHasSounded) {
  StationOver over("TE E", 20, Fist{}, 1000);
  FineTime at = 0;
  bool on = false, dit = false;
  EXPECT_FALSE(over.take_edge(999, at, on, dit));
  EXPECT_TRUE(over.take_edge(1000, at, on, dit));
  EXPECT_TRUE(on);
  EXPECT_FALSE(dit);
  EXPECT_EQ(over.sounded(1000), "");
  // T's dah and its letter gap: T is heard.
  EXPECT_EQ(over.sounded(1000 + 6 * 71'591), "T");
  int edges = 1;
  while (over.take_edge(1000 + 100 * 71'591, at, on, dit)) ++edges;
  EXPECT_EQ(edges, 6);
  EXPECT_TRUE(over.finished(1000 + 100 * 71'591));
  EXPECT_EQ(over.sounded(1000 + 100 * 71'591), "TE E");
}

}  // namespace
}  // namespace kesmo

#include "shell/decoded_text.h"

#include <string>

#include <gtest/gtest.h>

#include "morse/decoder.h"
#include "screen/video.h"
#include "support/sim.h"
#include "text/screen_text.h"

namespace kesmo {
namespace {

void write(int c) { type_char(c); }

class DecodedText : public ::testing::Test {
 protected:
  void SetUp() override {
    test::sim().reset();
    video_init(false);
    init_text_area(0x1F);
    ASSERT_TRUE(create_screen_text());
    forget_decoded_text();
  }

  static void give(const std::string& text) {
    for (char c : text) hand_on_decoded(static_cast<unsigned char>(c), write);
  }
  static void take_back(int n) { hand_on_decoded(DECODER_TAKE_BACK - n, write); }

  static std::string first_row() {
    const auto cells = screen_text();
    std::string row(cells.begin(), cells.begin() + text_area().width);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
};

TEST_F(DecodedText, ATakeBackBlanksTheDecodersOwnCellsAndWritesAnew) {
  give("CQ TTTT");
  hand_on_decoded(0, write);  // an unreadable character: an answer that wrote nothing
  give(" T ");
  take_back(8);
  EXPECT_EQ(text_cursor_column(), 3);
  give("HE");
  EXPECT_EQ(first_row(), "CQ HE");
  // A take-back of more than the decoder wrote does nothing.
  take_back(40);
  EXPECT_EQ(first_row(), "CQ HE");
  EXPECT_EQ(text_cursor_column(), 5);
}

// What the decoder did not write, or no longer shows as it wrote it, is
// never taken back: the new reading then follows.
TEST_F(DecodedText, NothingElseIsEverTakenBack) {
  struct Case {
    const char* name;
    void (*meanwhile)();
    const char* shown;
  };
  const Case cases[] = {
      {"a key typed after it", [] { type_char('x'); }, "TTxHE"},
      {"the cursor moved away", [] { set_text_cursor(10, 1); }, "TT        HE"},
      {"a cell written over",
       [] {
         set_text_cursor(1, 1);
         type_char('y');
         set_text_cursor(2, 1);
       },
       "TyHE"},
      {"the keying skipped (a menu)", [] { forget_decoded_text(); }, "TTHE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    give("TT");
    c.meanwhile();
    take_back(2);
    give("HE");
    EXPECT_EQ(first_row(), c.shown);
  }
  // Typed text between two decoded runs: only the later run is its own.
  for (int n : {2, 4}) {
    SetUp();
    give("AB");
    type_char('x');
    give("TT");
    take_back(n);
    EXPECT_EQ(first_row(), n == 2 ? "ABx" : "ABxTT");
  }
}

}  // namespace
}  // namespace kesmo

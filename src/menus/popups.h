// The small pieces of interaction many commands share: a message that waits
// for Esc, the "Please wait" box that stands while something slow runs, a
// dialog that asks for one whole number in a range, and the number parsers.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "screen/video.h"

namespace kesmo {

inline constexpr char PRESS_ESC_TEXT[] = " Please press ESC to continue! ";

// code other than -1: nothing happens and the code comes back, so callers
// can pass a result through. -1: shows the message (or the press-Esc text)
// until Esc or a break, and answers 0. Keys typed before it appeared are
// dropped. Without memory for the box nothing is shown and nothing waits.
int press_esc_popup(int code, const char* message);

// The longest text a message can hold between its two framing blanks on
// the 80-column screen (its box is 4 columns wider than the message).
inline constexpr std::size_t POPUP_TEXT_LIMIT = 74;

// press_esc_popup(-1) with the text framed by a blank on either side.
int press_esc_popup_text(const std::string& text);

// "Please wait" in a small box until `please_wait_close`; only pop-up 0
// exists, any other number answers an empty buffer. One at a time.
SaveBuffer please_wait_open(int number);
void please_wait_close(int number, SaveBuffer buffer);

// Asks for a number from lowest to highest in a dialog beside the menus,
// starting from `value`. 1 and the number in `value` when accepted; 0 on Esc
// (or when the dialog cannot open), `value` unchanged. A bad entry sounds
// and asks again.
int number_entry(int lowest, int highest, const char* title, int& value);

// Skips white space, then reads decimal digits, staying below 32768. 1 when
// at least one digit was read and the value stayed in range, else 0; the
// position is left after the digits.
int parse_number(const char*& position, int& value);

// Blank-separated numbers from lowest to highest into `values`, then a 0
// after the last. Answers how many, or -1 for a bad element (the values
// before it stay stored) or when `values` has no room for them and the 0.
int parse_number_list(int lowest, int highest, const char* text, std::span<std::int16_t> values);

}  // namespace kesmo

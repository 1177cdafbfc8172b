// What a station makes of the learner's keying: the decoder's characters
// as words, and the tolerant reading a real operator gives them. An
// unreadable character is '*'; prosigns are written as their letters
// ("SK", "KN", "AR", "BK").
#pragma once

#include "screen/edit_distance.h"

#include <string>
#include <string_view>
#include <vector>

namespace kesmo {

inline constexpr char UNREADABLE = '*';

// Upper case words, split at blanks.
std::vector<std::string> words_of(std::string_view text);

// The words as an operator hears them where the learner ran words
// together: a known call inside a longer word stands apart ("DL2ABCDE"
// is DL2ABC DE), and so do a keyword before what follows it ("RST579",
// "NAMEJOHN") and a report before its number ("5NN104").
std::vector<std::string> parted_words(std::string_view text, const std::vector<std::string>& calls);

// A callsign's shape: an optional prefix and '/', letters and digits with
// a digit inside and a letter at the end, an optional "/P"-like suffix.
bool callsign_shape(std::string_view call);

// How a word reads as a given call.
enum class CallCopy {
  Missing,  // nothing like it
  Asked,    // part of it with '?': "DL2?" asks for the rest
  Wrong,    // close, but a character or two are not the call's
  Garbled,  // the call with one unreadable character: good enough
  Right,
};
CallCopy read_call_word(std::string_view word, std::string_view call);
// The best reading of the call among the words.
CallCopy read_call(const std::vector<std::string>& words, std::string_view call);

// A word that stands for `keyword`, one unreadable character allowed.
bool reads_as(std::string_view word, std::string_view keyword);
bool has_word(const std::vector<std::string>& words, std::string_view keyword);

// A field after its keyword ("RST 579", "NAME IS JOE", "QTH BOSTON").
struct HeardField {
  bool keyed = false;     // the keyword or the value was there
  bool readable = false;  // and the value can be read
  std::string value;
};
// The report: after RST (or UR), else any word shaped like one; cut
// numbers (N 9, T 0, A 1, E 5) read as digits.
HeardField heard_report(const std::vector<std::string>& words);
HeardField heard_after(const std::vector<std::string>& words, std::string_view keyword);

// A report as digits ("5NN" -> "599"), "" when it is not one.
std::string report_digits(std::string_view word);
// A serial number, cut numbers allowed ("T1" -> 1), -1 when it is not one.
int serial_number(std::string_view word);

// The call after DE, else the first word shaped like a call that is not
// `except`; "" when none can be read.
std::string heard_call(const std::vector<std::string>& words, std::string_view except = {});

}  // namespace kesmo

/*
 * Reads the learner's keying the way a tolerant operator would. Text is split into upper case
 * words, pieces keyed too far apart are joined, and words run together are parted, with the known
 * calls as a guide. The readers then search that word list for calls, reports, names and keywords,
 * and put up with an unreadable character or cut numbers where the meaning stays clear. They keep
 * no state between calls, so each over is judged by its own words.
 */
#include "qso/heard_text.h"

#include <algorithm>
#include <regex>

namespace kesmo {
namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Cut numbers as contesters send them.
char cut_digit(char c) {
  // Characters that are no cut number come back unchanged, so callers must still check that the
  // result is a digit.
  switch (c) {
    case 'N': return '9';
    case 'T': case 'O': return '0';
    case 'A': return '1';
    case 'E': return '5';
    default: return c;
  }
}

// Words that are never a field's value.
bool filler(std::string_view w) {
  return w == "IS" || w == "HR" || w == "UR" || w == "=" || w == "ES" || w == "MY";
}

}  // namespace

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += upper(c);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

namespace {

// Serves both ways: part splits these off the front of a longer word, and joined_pieces puts them
// together from fragments. None is the beginning of another, so their order does not matter.
constexpr const char* RUN_ON_KEYWORDS[] = {"DE", "RST", "NAME", "QTH", "UR", "TNX", "CQ", "OP"};

// Known calls are cut out first and the text on both sides is parted again. With W1AW and DL2ABC
// known, "DL2ABCDEW1AW" splits at W1AW, then "DL2ABCDE" splits at DL2ABC, giving DL2ABC, DE, W1AW.
// Each recursion gets a shorter word, so it ends.
void part(const std::string& word, const std::vector<std::string>& calls, std::vector<std::string>& out) {
  if (word.empty()) return;
  for (const std::string& call : calls) {
    if (call.empty() || word == call) continue;
    const std::size_t at = word.find(call);
    if (at == std::string::npos) continue;
    part(word.substr(0, at), calls, out);
    out.push_back(call);
    part(word.substr(at + call.size()), calls, out);
    return;
  }
  // A word that is itself shaped like a call is left whole; otherwise "DE1ABC" would lose its
  // first two letters as the keyword DE.
  if (!callsign_shape(word)) {
    for (const char* keyword : RUN_ON_KEYWORDS) {
      const std::string k = keyword;
      // At least two characters must follow the keyword, so "RST579" is parted but "DEK" is not.
      if (word.size() > k.size() + 1 && word.compare(0, k.size(), k) == 0) {
        out.push_back(k);
        part(word.substr(k.size()), calls, out);
        return;
      }
    }
    // "5NN104" qualifies because 5NN reads as 599 and 104 as a number. Both parts are pushed as
    // keyed, and the cut digits are translated only when a reader asks for them.
    if (word.size() > 3 && !report_digits(word.substr(0, 3)).empty() && serial_number(word.substr(3)) >= 0 &&
        (word[1] == 'N' || word[0] == '5')) {
      out.push_back(word.substr(0, 3));
      out.push_back(word.substr(3));
      return;
    }
  }
  out.push_back(word);
}

// Letters keyed far apart (Farnsworth gaps without the setting) come as
// words of their own: a run of single characters is one word, and so are
// pieces that together make a known call or keyword ("W1 AW").
std::vector<std::string> joined_pieces(const std::vector<std::string>& words, const std::vector<std::string>& calls) {
  const auto known = [&](const std::string& w) {
    if (std::find(calls.begin(), calls.end(), w) != calls.end()) return true;
    for (const char* k : RUN_ON_KEYWORDS)
      if (w == k) return true;
    return false;
  };
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size();) {
    std::size_t end = i;
    while (end < words.size() && words[end].size() == 1 && words[end] != "?") ++end;
    // Two or more single characters in a row become one word, so "D L 2 A B C" gives DL2ABC. One
    // on its own goes on to the test below, where "Q TH" can still become QTH. A "?" ends the run
    // because it carries a meaning of its own.
    if (end - i >= 2) {
      std::string run;
      for (std::size_t k = i; k < end; ++k) run += words[k];
      out.push_back(run);
      i = end;
      continue;
    }
    bool joined = false;
    // Three pieces are tried before two, so "DL 2 ABC" is found as one call. Only a known call or
    // keyword is accepted, which keeps ordinary neighbouring words apart.
    for (std::size_t n = 3; n >= 2 && !joined; --n) {
      if (i + n > words.size()) continue;
      std::string together;
      for (std::size_t k = i; k < i + n; ++k) together += words[k];
      if (known(together)) {
        out.push_back(together);
        i += n;
        joined = true;
      }
    }
    if (!joined) out.push_back(words[i++]);
  }
  return out;
}

}  // namespace

std::vector<std::string> parted_words(std::string_view text, const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  // Joining has to come before parting. "D E D L 2 A B C" first becomes DEDL2ABC, and only then
  // can the known call be cut out to leave DE and DL2ABC.
  for (const std::string& w : joined_pieces(words_of(text), calls)) part(w, calls, out);
  return out;
}

bool callsign_shape(std::string_view call) {
  // A prefix with a letter in it (W, DL, 9A, 2E, A7), the region's digits,
  // the suffix's letters.
  static const std::regex shape("([A-Z0-9]{1,4}/)?([0-9]?[A-Z]{1,2}|[A-Z][0-9])[0-9]{1,2}[A-Z]{1,4}(/[A-Z0-9]{1,4})?");
  // The length is checked first, which keeps long runs of text away from the regular expression.
  // An unreadable character never matches the shape, so a garbled call has to be recognised
  // through read_call instead.
  if (call.size() < 3 || call.size() > 14) return false;
  return std::regex_match(std::string(call), shape);
}

// The tests run from the best reading to the weakest, and the first that fits decides. For DL2ABC,
// "DL2A*C" is Garbled, "DL2?" is Asked and "DL2ABD" is Wrong.
CallCopy read_call_word(std::string_view word, std::string_view call) {
  if (word.empty() || call.empty()) return CallCopy::Missing;
  if (word == call) return CallCopy::Right;
  const auto unreadable = std::count(word.begin(), word.end(), UNREADABLE);
  if (word.size() == call.size() && unreadable == 1) {
    bool rest_same = true;
    for (std::size_t i = 0; i < word.size(); ++i)
      if (word[i] != UNREADABLE && word[i] != call[i]) rest_same = false;
    if (rest_same) return CallCopy::Garbled;
  }
  // The characters left without the "?" must stand together in the call. "DL2?" leaves DL2, which
  // does; "DL?ABC" leaves DLABC, which does not and counts as Missing, as does a bare "?".
  if (word.find('?') != std::string_view::npos) {
    std::string part;
    for (const char c : word)
      if (c != '?') part += c;
    if (part.size() >= 1 && call.find(part) != std::string_view::npos) return CallCopy::Asked;
    return CallCopy::Missing;
  }
  // A long call keeps more of itself through two slips than a short one.
  const int allowed = call.size() >= 5 ? 2 : 1;
  if (word.size() >= 3 && edit_distance(word, call) <= allowed) return CallCopy::Wrong;
  return CallCopy::Missing;
}

// Taking the maximum depends on CallCopy being declared from worst to best, so a new value must go
// in at its proper rank.
CallCopy read_call(const std::vector<std::string>& words, std::string_view call) {
  CallCopy best = CallCopy::Missing;
  for (const std::string& w : words) best = std::max(best, read_call_word(w, call));
  return best;
}

bool reads_as(std::string_view word, std::string_view keyword) {
  if (word == keyword) return true;
  // A one-letter keyword must match exactly; otherwise a lone unreadable character would stand for
  // any of them.
  if (word.size() != keyword.size() || keyword.size() < 2) return false;
  int unreadable = 0;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (word[i] == keyword[i]) continue;
    if (word[i] != UNREADABLE) return false;
    ++unreadable;
  }
  return unreadable <= 1;
}

bool has_word(const std::vector<std::string>& words, std::string_view keyword) {
  return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return reads_as(w, keyword); });
}

std::string report_digits(std::string_view word) {
  if (word.size() != 3) return {};
  std::string digits;
  for (const char c : word) digits += cut_digit(c);
  // The first digit must be 1 to 5 and the other two 1 to 9. "5NN" becomes 599, while "5TT"
  // becomes 500 and is refused.
  if (digits[0] < '1' || digits[0] > '5') return {};
  for (std::size_t i = 1; i < 3; ++i)
    if (digits[i] < '1' || digits[i] > '9') return {};
  return digits;
}

int serial_number(std::string_view word) {
  // Five characters keep the value at 99999 or below, well inside an int. Zero is a valid result,
  // so callers must test for -1 or for >= 0, not for truth.
  if (word.empty() || word.size() > 5) return -1;
  int n = 0;
  for (const char c : word) {
    const char d = cut_digit(c);
    if (d < '0' || d > '9') return -1;
    n = n * 10 + (d - '0');
  }
  return n;
}

HeardField heard_report(const std::vector<std::string>& words) {
  HeardField field;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!reads_as(words[i], "RST")) continue;
    field.keyed = true;
    std::size_t j = i + 1;
    while (j < words.size() && filler(words[j])) ++j;
    // If the word after RST is no report, the search goes on to a later RST and then to the bare
    // words below, so a repeated report can make up for a spoiled one. The keyed mark stays set
    // either way.
    if (j < words.size() && !(field.value = report_digits(words[j])).empty()) {
      field.readable = true;
      return field;
    }
  }
  for (const std::string& w : words) {
    // Letters alone are not enough without the keyword: the name ANN would read as 199, but it
    // neither begins with 5 nor consists of digits.
    const std::string digits = report_digits(w);
    // A bare 5NN, 579 or 599: a word of digits, or one that begins 5.
    if (!digits.empty() && (w[0] == '5' || std::all_of(w.begin(), w.end(), [](char c) { return c >= '0' && c <= '9'; }))) {
      field = {true, true, digits};
      return field;
    }
  }
  return field;
}

HeardField heard_after(const std::vector<std::string>& words, std::string_view keyword) {
  HeardField field;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!reads_as(words[i], keyword)) continue;
    field.keyed = true;
    std::size_t j = i + 1;
    while (j < words.size() && filler(words[j])) ++j;
    // A value with an unreadable character or a "?" is passed over and a later keyword is tried:
    // "NAME J*E NAME JOE" gives JOE. If none is readable, keyed without readable tells the caller
    // to ask again.
    if (j < words.size() && words[j].find(UNREADABLE) == std::string::npos && words[j] != "?" &&
        words[j].find('?') == std::string::npos) {
      field.value = words[j];
      field.readable = true;
      return field;
    }
  }
  return field;
}

std::string heard_call(const std::vector<std::string>& words, std::string_view except) {
  // All words are searched for a call after DE before any other call is considered, since DE marks
  // the sender. In "W1AW DE DL2ABC" this gives DL2ABC although W1AW comes first.
  for (std::size_t i = 0; i + 1 < words.size(); ++i)
    if (reads_as(words[i], "DE") && callsign_shape(words[i + 1]) && words[i + 1] != except) return words[i + 1];
  for (const std::string& w : words)
    if (callsign_shape(w) && w != except) return w;
  return {};
}

}  // namespace kesmo

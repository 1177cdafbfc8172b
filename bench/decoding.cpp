// Decoding benchmark: the same synthetic hand keying read by Kesmo's keying
// decoder and by libcw's adaptive receiver, and the character error rate of
// each, side by side, for one keying style a row.
//
// Both readers get every edge at its exact time and are polled on a pass
// every millisecond in between, as the main loop does. Both start from the
// speed the text begins at (Kesmo's sending speed, libcw's receive speed).
// The Farnsworth row is keyed by a learner who practises Farnsworth: Kesmo
// has that learner's settings (the characters' speed and an effective
// speed, which stretches the gaps between characters and words), libcw the
// same extra gap between characters.
//
// Usage: bench_decoding [CHARACTERS]   (default 3000)
#include <libcw.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/keyed_text.h"
#include "morse/decoder.h"
#include "morse/timing.h"

namespace kesmo::bench {
namespace {

constexpr std::int64_t PASS_US = 1000;
constexpr std::int64_t TAIL_US = 3'000'000;  // key up after the text, so everything comes out
constexpr int FIRST_WORD_TRIALS = 20;

struct Keying {
  std::vector<std::int64_t> starts_us;  // of each element; the last entry is the end
  std::vector<bool> marks;
};

Keying make_keying(const std::vector<Element>& elements) {
  Keying k;
  double at = 0;
  for (const Element& e : elements) {
    k.starts_us.push_back(static_cast<std::int64_t>(std::llround(at * 1e6)));
    k.marks.push_back(e.mark);
    at += e.seconds;
  }
  k.starts_us.push_back(static_cast<std::int64_t>(std::llround(at * 1e6)));
  return k;
}

// Calls pass(time_us, key_down, edge) at each edge (edge true) and every
// PASS_US between; marks and gaps alternate, so every element starts with an
// edge.
template <typename Pass>
void run_passes(const Keying& k, Pass&& pass) {
  for (std::size_t i = 0; i + 1 < k.starts_us.size(); ++i)
    for (std::int64_t t = k.starts_us[i]; t < k.starts_us[i + 1]; t += PASS_US)
      pass(t, static_cast<bool>(k.marks[i]), t == k.starts_us[i]);
  const std::int64_t end = k.starts_us.back();
  for (std::int64_t t = end; t < end + TAIL_US; t += PASS_US) pass(t, false, false);
}

// Word blanks once each, none at the ends.
std::string normalised(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string read_with_kesmo(const Keying& k, int wpm, int effective_wpm) {
  timing_to_start();
  set_speed(static_cast<std::int16_t>(wpm));
  if (effective_wpm != 0) set_effective_speed(static_cast<std::int16_t>(effective_wpm));
  decoder_to_start();
  const FineTime base = 1'073'741'824u;
  std::string out;
  run_passes(k, [&](std::int64_t t, bool down, bool edge) {
    const FineTime now = base + static_cast<FineTime>((t * FINE_UNITS_PER_SECOND + 500'000) / 1'000'000);
    if (edge) {
      if (down)
        key_down(now);
      else
        key_up(now);
    }
    for (int c; (c = decoder_poll(now)) != -1;) {
      // A correction takes back the answers it names.
      if (const int n = taken_back(c))
        out.erase(out.size() - std::min<std::size_t>(static_cast<std::size_t>(n), out.size()));
      if (c >= 0) out += c == 0 ? '#' : static_cast<char>(c);
    }
  });
  return out;
}

// The way xcwcp drives the receiver: take a character once it is complete,
// then watch the space for a word end; a new mark or a word end clears the
// receiver's buffer.
std::string read_with_libcw(const Keying& k, int wpm, int extra_gap) {
  cw_disable_adaptive_receive();
  cw_set_receive_speed(wpm);
  // The gap is set through the generator (a silent one here), which
  // passes it to the receiver.
  if (extra_gap != 0 &&
      (cw_generator_new(CW_AUDIO_NULL, nullptr) != CW_SUCCESS || cw_set_gap(extra_gap) != CW_SUCCESS)) {
    std::fprintf(stderr, "bench_decoding: libcw takes no gap of %d\n", extra_gap);
    std::exit(1);
  }
  cw_enable_adaptive_receive();
  cw_reset_receive();
  cw_reset_receive_statistics();
  std::string out;
  bool character_taken = false;
  run_passes(k, [&](std::int64_t t, bool down, bool edge) {
    const std::int64_t stamp = t + 1'000'000'000;  // any fixed epoch
    const timeval tv{static_cast<time_t>(stamp / 1'000'000), static_cast<suseconds_t>(stamp % 1'000'000)};
    if (edge && down) {
      if (character_taken) {
        cw_clear_receive_buffer();
        character_taken = false;
      }
      cw_start_receive_tone(&tv);
      return;
    }
    if (down) return;
    if (edge) cw_end_receive_tone(&tv);
    char c = 0;
    bool end_of_word = false, error = false;
    if (!character_taken) {
      if (cw_receive_character(&tv, &c, &end_of_word, &error)) {
        out += c;
        character_taken = true;
      } else if (errno == ENOENT) {  // a representation no character has
        cw_clear_receive_buffer();
        out += '#';
      }
    } else {
      cw_receive_character(&tv, &c, &end_of_word, &error);
      if (end_of_word) {
        out += ' ';
        cw_clear_receive_buffer();
        character_taken = false;
      }
    }
  });
  return out;
}

struct Row {
  std::string name;
  KeyingStyle style;
  // The reader's settings, when the operator practises Farnsworth: the
  // effective speed (Kesmo), the extra dits between characters (libcw).
  int effective_wpm = 0;
  int extra_gap = 0;
};

std::string read(const std::vector<Element>& elements, const Row& row, bool kesmo) {
  const Keying k = make_keying(elements);
  return kesmo ? read_with_kesmo(k, row.style.wpm, row.effective_wpm)
               : read_with_libcw(k, row.style.wpm, row.extra_gap);
}

struct Result {
  double rate = -1;           // percent, after the first word
  int first_words_right = 0;  // of FIRST_WORD_TRIALS
};

// The character error rate in percent after the first word (edit distance;
// the blanks between words count as characters), and how many of a series
// of first words, each keyed to a reader that has heard nothing before,
// come out right.
Result measure(const std::string& text, const Row& row, std::uint32_t seed, bool kesmo) {
  Result r;
  std::mt19937 random(seed);
  const std::string decoded = normalised(read(key_text(text, row.style, random), row, kesmo));
  const std::string expected = normalised(after_words(text, 1));
  // The first word as decoded is left out: what follows is scored.
  const std::size_t blank = decoded.find(' ');
  const std::string scored = blank == std::string::npos ? decoded : decoded.substr(blank + 1);
  r.rate = 100.0 * static_cast<double>(edit_distance(scored, expected)) / static_cast<double>(expected.size());
  for (int i = 0; i < FIRST_WORD_TRIALS; ++i) {
    const std::string words = random_groups(11, random);  // two groups
    const std::string got = normalised(read(key_text(words, row.style, random), row, kesmo));
    r.first_words_right += got.substr(0, 6) == words.substr(0, 6);
  }
  return r;
}

std::vector<Row> rows() {
  std::vector<Row> out;
  for (int wpm : {5, 12, 20, 30, 50})
    for (double jitter : {0.0, 0.1, 0.2}) {
      KeyingStyle s;
      s.wpm = wpm;
      s.jitter = jitter;
      out.push_back(
          {"standard " + std::to_string(wpm) + " wpm, " + std::to_string(std::lround(jitter * 100)) + "% jitter", s});
    }
  auto styled = [&](const char* name, auto&& shape) {
    KeyingStyle s;
    s.jitter = 0.1;
    shape(s);
    out.push_back({name, s});
  };
  styled("heavy dahs 1:4, 20 wpm", [](KeyingStyle& s) { s.dah = 4; });
  styled("light dahs 1:2.5, 20 wpm", [](KeyingStyle& s) { s.dah = 2.5; });
  styled("word gaps of 5 dits, 20 wpm", [](KeyingStyle& s) { s.word_gap = 5; });
  styled("word gaps of 6 dits, 20 wpm", [](KeyingStyle& s) { s.word_gap = 6; });
  // 13 wpm effective with letters at 20 gives gaps of 7.25 and 16.9 dits:
  // the learner keys the gaps around those.
  styled("Farnsworth: 20 wpm letters, gaps 6-8 and 15-20", [](KeyingStyle& s) {
    s.character_gap = 6, s.character_gap_max = 8, s.word_gap = 15, s.word_gap_max = 20;
  });
  out.back().name += ", settings 13 wpm effective";
  out.back().effective_wpm = 13;
  out.back().extra_gap = 4;
  styled("speeding up 2:1, 15 then 30 wpm", [](KeyingStyle& s) { s.wpm = 15, s.later_wpm = 30; });
  styled("slowing down 2:1, 30 then 15 wpm", [](KeyingStyle& s) { s.wpm = 30, s.later_wpm = 15; });
  styled("uneven gaps: character gaps 3-5, 20 wpm", [](KeyingStyle& s) { s.character_gap_max = 5; });
  // A learner's commonest flaw: letters run together.
  styled("letters run together: character gaps 1.8, 15 wpm", [](KeyingStyle& s) { s.wpm = 15, s.character_gap = 1.8; });
  styled("letters run together: character gaps 1.6-2.2, 15 wpm",
         [](KeyingStyle& s) { s.wpm = 15, s.character_gap = 1.6, s.character_gap_max = 2.2; });
  styled("slowing down 2.5:1, 25 then 10 wpm", [](KeyingStyle& s) { s.wpm = 25, s.later_wpm = 10; });
  styled("3 wpm", [](KeyingStyle& s) { s.wpm = 3; });
  return out;
}

}  // namespace
}  // namespace kesmo::bench

int main(int argc, char** argv) {
  using namespace kesmo::bench;
  const long characters = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 3000;
  if (characters < 100 || characters > 1'000'000) {
    std::fprintf(stderr, "usage: bench_decoding [CHARACTERS from 100 to 1000000]\n");
    return 2;
  }
  std::mt19937 random(20);
  const std::string text = random_groups(static_cast<std::size_t>(characters), random);
  const std::vector<Row> table = rows();

  // Every case in a process of its own: both readers keep their state in
  // globals, and the cases run in parallel (at most 8 at a time).
  struct Child {
    pid_t pid;
    int fd;
  };
  std::vector<Result> results(2 * table.size());
  bool failed = false;
  std::vector<std::pair<Child, std::size_t>> running;
  auto reap = [&](std::pair<Child, std::size_t>& c) {
    Result r;
    if (read(c.first.fd, &r, sizeof r) != sizeof r) failed = true;
    close(c.first.fd);
    int status = 0;
    waitpid(c.first.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
    results[c.second] = r;
  };
  for (std::size_t i = 0; i < 2 * table.size(); ++i) {
    if (running.size() == 8) {
      reap(running.front());
      running.erase(running.begin());
    }
    int fds[2];
    if (pipe(fds) != 0) return 1;
    const pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      close(fds[0]);
      const Result r = measure(text, table[i / 2], static_cast<std::uint32_t>(1000 + i / 2), i % 2 == 0);
      const ssize_t written = write(fds[1], &r, sizeof r);
      _exit(written == sizeof r ? 0 : 1);
    }
    close(fds[1]);
    running.push_back({{pid, fds[0]}, i});
  }
  for (auto& c : running) reap(c);

  std::printf("Character error rate after the first word (%zu characters of code groups), and first words read\n",
              text.size());
  std::printf("right (of %d, each to a reader that has heard nothing before)\n", FIRST_WORD_TRIALS);
  std::printf("| keying | kesmo | libcw | first word, kesmo | first word, libcw |\n");
  std::printf("|---|---|---|---|---|\n");
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Result& k = results[2 * i];
    const Result& l = results[2 * i + 1];
    std::printf("| %s | %.2f%% | %.2f%% | %d/%d | %d/%d |\n", table[i].name.c_str(), k.rate, l.rate,
                k.first_words_right, FIRST_WORD_TRIALS, l.first_words_right, FIRST_WORD_TRIALS);
  }
  if (failed) {
    std::fprintf(stderr, "bench_decoding: a case did not finish\n");
    return 1;
  }
  return 0;
}

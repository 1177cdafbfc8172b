// Decoding benchmark: the same synthetic hand keying read by Kesmo's keying
// decoder on the simulated clock and by libcw's adaptive receiver, and the
// character error rate of each, side by side.
//
// Both readers see the key the way the main loop samples it: at every edge
// and on a pass every millisecond in between, each pass reporting the line
// and polling for a character.
//
// Usage: bench_decoding [CHARACTERS]   (default 3000)
#include <libcw.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/keyed_text.h"
#include "morse/decoder.h"
#include "platform/sim/sim_machine.h"

namespace kesmo::bench {
namespace {

constexpr std::int64_t PASS_US = 1000;
constexpr std::int64_t TAIL_US = 3'000'000;  // key up after the text, so everything comes out
constexpr int WARM_UP_WORDS = 2;

struct Keying {
  std::vector<std::int64_t> starts_us;  // of each element; the last entry is the end
  std::vector<bool> marks;
  std::int64_t score_from_us = 0;       // the first mark after the warm-up words
};

Keying make_keying(const std::vector<Element>& elements, double unit_s) {
  Keying k;
  double at = 0;
  int word_gaps = 0;
  bool scoring = false;
  for (const Element& e : elements) {
    const auto start = static_cast<std::int64_t>(std::llround(at * 1e6));
    if (e.mark && !scoring && word_gaps >= WARM_UP_WORDS) {
      scoring = true;
      k.score_from_us = start;
    }
    k.starts_us.push_back(start);
    k.marks.push_back(e.mark);
    // A word gap is 7 units and an inter-character gap 3: with jitter below
    // 40% they never meet at 4.5.
    if (!e.mark && e.seconds > 4.5 * unit_s) ++word_gaps;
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

std::string normalised(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string read_with_kesmo(const Keying& k) {
  sim::SimMachine machine;
  machine.install();
  const FineTime base = machine.now();
  std::string out;
  run_passes(k, [&](std::int64_t t, bool down, bool) {
    machine.set_time(base + static_cast<FineTime>((t * FINE_UNITS_PER_SECOND + 500'000) / 1'000'000));
    if (down)
      key_down();
    else
      key_up();
    const int c = decoder_poll();
    if (c < 0 || t < k.score_from_us) return;
    out += c == 0 ? '#' : static_cast<char>(c);
  });
  return out;
}

// The way xcwcp drives the receiver: take a character once it is complete,
// then watch the space for a word end; a new mark or a word end clears the
// receiver's buffer.
std::string read_with_libcw(const Keying& k, int wpm) {
  cw_disable_adaptive_receive();
  cw_set_receive_speed(wpm);
  cw_enable_adaptive_receive();
  cw_reset_receive();
  std::string out;
  bool character_taken = false;
  run_passes(k, [&](std::int64_t t, bool down, bool edge) {
    const std::int64_t stamp = t + 1'000'000'000;  // any fixed epoch
    const timeval tv{static_cast<time_t>(stamp / 1'000'000), static_cast<suseconds_t>(stamp % 1'000'000)};
    const bool scoring = t >= k.score_from_us;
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
        if (scoring) out += c;
        character_taken = true;
      } else if (errno == ENOENT) {  // a representation no character has
        cw_clear_receive_buffer();
        if (scoring) out += '#';
      }
    } else {
      cw_receive_character(&tv, &c, &end_of_word, &error);
      if (end_of_word) {
        if (scoring) out += ' ';
        cw_clear_receive_buffer();
        character_taken = false;
      }
    }
  });
  return out;
}

struct Case {
  int wpm;
  double jitter;
};

// The character error rate in percent; the blanks between words count as
// characters.
double error_rate(const std::string& text, const Case& c, bool kesmo) {
  std::mt19937 random(static_cast<std::uint32_t>(c.wpm * 1000 + std::lround(c.jitter * 100)));
  const Keying k = make_keying(key_text(text, c.wpm, c.jitter, random), 1.2 / c.wpm);
  const std::string decoded = kesmo ? read_with_kesmo(k) : read_with_libcw(k, c.wpm);
  const std::string expected = normalised(after_words(text, WARM_UP_WORDS));
  return 100.0 * static_cast<double>(edit_distance(normalised(decoded), expected)) /
         static_cast<double>(expected.size());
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

  // Every case in a process of its own: both readers keep their state in
  // globals, and the cases run in parallel.
  std::vector<Case> cases;
  for (int wpm : {10, 20, 30})
    for (double jitter : {0.0, 0.05, 0.10, 0.15, 0.20}) cases.push_back({wpm, jitter});
  struct Child {
    pid_t pid;
    int fd;
  };
  std::vector<Child> children;
  for (const Case& c : cases)
    for (bool kesmo : {true, false}) {
      int fds[2];
      if (pipe(fds) != 0) return 1;
      const pid_t pid = fork();
      if (pid < 0) return 1;
      if (pid == 0) {
        close(fds[0]);
        const double rate = error_rate(text, c, kesmo);
        const ssize_t written = write(fds[1], &rate, sizeof rate);
        _exit(written == sizeof rate ? 0 : 1);
      }
      close(fds[1]);
      children.push_back({pid, fds[0]});
    }
  std::vector<double> rates;
  bool failed = false;
  for (const Child& child : children) {
    double rate = -2;
    if (read(child.fd, &rate, sizeof rate) != sizeof rate) failed = true;
    close(child.fd);
    int status = 0;
    waitpid(child.pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) failed = true;
    rates.push_back(rate);
  }

  std::printf("Character error rate, %zu characters of code groups, scored after the first %d words\n",
              text.size(), WARM_UP_WORDS);
  std::printf("%5s %7s %9s %9s\n", "wpm", "jitter", "kesmo", "libcw");
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto shown = [](double rate) {
      char cell[32];
      if (rate < 0)
        std::snprintf(cell, sizeof cell, "%s", "-");
      else
        std::snprintf(cell, sizeof cell, "%.2f%%", rate);
      return std::string(cell);
    };
    std::printf("%5d %6.0f%% %9s %9s\n", cases[i].wpm, cases[i].jitter * 100, shown(rates[2 * i]).c_str(),
                shown(rates[2 * i + 1]).c_str());
  }
  if (failed) {
    std::fprintf(stderr, "bench_decoding: a case did not finish\n");
    return 1;
  }
  return 0;
}

/*
 * Prints the Morse heard from a sound source as text, or one timed character per line, until a
 * signal or a failed source ends it. Each pass of the loop naps, reads what the capture holds,
 * feeds it to the decoder and prints the characters that are ready, then reports changes in the
 * listener's state. Decoded text goes to one stream and messages to the other, so the text can be
 * redirected alone. Another command lists the sources.
 */
#include "listen_command.h"

#include <signal.h>
#include <time.h>

#include <cmath>
#include <vector>

#include "hearing/air_copy.h"
#include "platform/audio/pulse_capture.h"
#include "platform/monotonic.h"

namespace kesmo {

namespace {

// The one thing the signal handler touches; this type may be written from a handler, and volatile
// makes the loop read it afresh on each pass.
volatile sig_atomic_t stop_requested = 0;

void on_stop(int) { stop_requested = 1; }

constexpr int LISTEN_RATE = 8000;

}  // namespace

int sources_command(std::FILE* out, std::FILE* errors) {
  std::vector<audio::SoundSource> sources;
  std::string why;
  if (!audio::PulseCapture::list_sources(sources, why)) {
    std::fprintf(errors, "kesmo: cannot list the sources: %s\n", why.c_str());
    return 2;
  }
  for (const audio::SoundSource& s : sources) {
    std::fprintf(out, "%s\t%s%s\n", s.name.c_str(), s.description.c_str(), s.monitor ? " (what a sink plays)" : "");
  }
  // Flushing here brings out a write error, such as a full disk, as status 1; status 2 means the
  // list could not be had.
  return std::fflush(out) == 0 ? 0 : 1;
}

int listen_command(const std::string& source, bool times, std::FILE* out, std::FILE* errors, int pitch) {
  audio::PulseCapture capture;
  std::string why;
  if (!capture.open(source, LISTEN_RATE, why)) {
    std::fprintf(errors, "kesmo: cannot listen: %s\n", why.c_str());
    return 2;
  }
  // Set only once the capture is open: until then a signal acts as it did before. Afterwards it
  // just raises the flag, so the loop ends normally and the last characters are still printed.
  struct sigaction stop {};
  stop.sa_handler = on_stop;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGINT, &stop, nullptr);
  sigaction(SIGTERM, &stop, nullptr);
  std::fprintf(errors, "kesmo: listening to %s (Ctrl+C ends)\n", capture.source_name().c_str());

  const std::uint64_t start_ns = platform::monotonic_ns();
  AirCopy copy(LISTEN_RATE);
  if (pitch > 0) copy.set_pitch(pitch);
  std::vector<float> samples;
  bool was_found = false, was_clipping = false, said_silent = false;
  std::uint64_t last_sound_ns = start_ns;
  // Whether the cursor is at the start of a line, supposing both streams share a terminal.
  // Messages begin with a line break when decoded text is still open on the line. With times each
  // line is complete, so this stays true.
  bool at_line_start = true;
  auto print = [&] {
    for (const HeardCharacter& c : copy.take()) {
      if (times) {
        // Word spaces have no use in a list of timed characters.
        if (c.c == ' ') continue;
        const double seconds =
            (platform::monotonic_ns_of(c.at, platform::monotonic_ns()) - static_cast<std::int64_t>(start_ns)) / 1e9;
        std::fprintf(out, "%9.3f %c\n", seconds, c.c);
      } else {
        std::fputc(c.c, out);
        at_line_start = false;
      }
    }
    std::fflush(out);
  };
  int status = 0;
  while (!stop_requested) {
    // The stream's fragments come every 20 ms; a nap between them.
    const timespec nap{0, 20'000'000};
    nanosleep(&nap, nullptr);
    samples.clear();
    std::int64_t first_ns = 0;
    // Taken once per pass, before the read, and used for both the silence timer and the test for
    // returning sound below.
    const std::uint64_t now_ns = platform::monotonic_ns();
    if (capture.read(samples, first_ns) > 0) {
      copy.hear(samples, platform::fine_time_from_ns(static_cast<std::uint64_t>(first_ns)));
      print();
      bool loud = false;
      // Looks for signal, not just for data: a muted source can keep delivering samples that are
      // all near zero.
      for (const float x : samples) loud = loud || std::fabs(x) > 1e-4f;
      if (loud) last_sound_ns = now_ns;
    }
    const HearingState state = copy.listener().state();
    // Only a change is reported, so a steady tone gives one message when it is found and one when
    // it goes.
    if (state.tone_found != was_found) {
      if (state.tone_found) {
        std::fprintf(errors, "%skesmo: a tone at %.0f Hz\n", at_line_start ? "" : "\n", state.pitch_hz);
      } else {
        std::fprintf(errors, "%skesmo: the tone has gone\n", at_line_start ? "" : "\n");
      }
      at_line_start = true;
      was_found = state.tone_found;
    }
    if (state.clipping && !was_clipping) {
      std::fprintf(errors, "%skesmo: the sound clips: turn the input level down\n", at_line_start ? "" : "\n");
      at_line_start = true;
    }
    was_clipping = state.clipping;
    // Said once per silence. The count starts from the beginning of listening, so a source that
    // never sounds is reported after 5 s too.
    if (!said_silent && now_ns - last_sound_ns > 5'000'000'000u) {
      std::fprintf(errors, "%skesmo: nothing heard from %s for 5 s (muted, or turned down?)\n",
                   at_line_start ? "" : "\n", capture.source_name().c_str());
      at_line_start = true;
      said_silent = true;
    }
    // The two times are equal only in a pass that heard something loud, which arms the message
    // again for the next silence.
    if (said_silent && last_sound_ns == now_ns) said_silent = false;
    // Checked after the read, so samples delivered before the source failed are still decoded.
    if (capture.failed(why)) {
      std::fprintf(errors, "%skesmo: %s went away: %s\n", at_line_start ? "" : "\n", capture.source_name().c_str(),
                   why.c_str());
      status = 1;
      break;
    }
  }
  // Closes off the character still in progress at the end of the sound heard; print then has to
  // run once more to bring it out.
  copy.finish(copy.listener().heard_to());
  print();
  if (!times && !at_line_start) std::fputc('\n', out);
  std::fflush(out);
  capture.close();
  return status;
}

}  // namespace kesmo

// The PC speaker as audio samples: sustained square-wave tones and directly
// driven sweeps, band-limited, each change placed at its exact (fractional)
// sample position.
//
// Every level change of the speaker is a band-limited step (an integrated,
// windowed sinc), so neither a tone nor a sweep aliases and an edge between
// two samples lands where it belongs. A tone fades in and out with a
// raised-cosine ramp centred on its start and end: the mark keeps its length
// (the ramps are symmetric about the edges) and does not click. Pure code,
// no audio device: the speaker feeds it, as its PC-speaker voice.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace kesmo::audio {

class ToneRenderer {
 public:
  static constexpr double DEFAULT_RAMP_SECONDS = 0.005;
  static constexpr double SWEEP_RAMP_SECONDS = 0.001;
  static constexpr float DEFAULT_AMPLITUDE = 0.25f;
  // Half-width of the band-limited step, in samples.
  static constexpr int STEP_HALF_WIDTH = 16;

  explicit ToneRenderer(double sample_rate, double ramp_seconds = DEFAULT_RAMP_SECONDS,
                        float amplitude = DEFAULT_AMPLITUDE);

  // Changes at sample positions (`at`, fractional), in the order of their
  // times (one stamped before the previous change is taken at that
  // change's time). A change too early to be rendered whole (before
  // position() + lead()) is moved to the earliest time that can be; the
  // answer is how many samples late that made it (0 when on time).
  double tone_on(double at, double half_period);  // half period in samples
  double tone_off(double at);
  // The speaker flips at `at`, then after each half-cycle but the last; the
  // sound ends after the last.
  double sweep(double at, std::span<const double> half_cycles);

  void render(std::span<float> out);

  std::int64_t position() const { return position_; }
  // How far ahead of position() a change must lie to be placed exactly.
  double lead() const { return lead_; }
  // Samples before this position are what they will be: a change given
  // from now on is placed at or after the last one, and reaches back at
  // most lead() from where it is placed.
  double settled() const { return last_at_ - lead_; }
  // Nothing sounds and nothing is scheduled.
  bool silent() const { return voices_.empty(); }
  // Samples since the last sound ended and the last change was placed (0
  // while anything sounds): how far the time scale may shift without
  // moving a change of the past.
  double silence() const {
    return silent() ? std::max(0.0, static_cast<double>(position_) - std::max(sound_end_, last_at_)) : 0;
  }
  double sample_rate() const { return rate_; }

 private:
  struct Step {
    double at;
    double delta;
  };
  struct Retune {
    double at;
    double half;
  };
  struct Voice {
    bool sweep = false;
    // Envelope: a rise centred on rise_at, a fall centred on fall_at, each
    // `ramp` samples wide.
    double rise_at = 0;
    double fall_at = 0;
    double ramp = 0;
    bool open = false;  // a tone not yet switched off
    // The speaker level, as the steps that change it.
    double base = 0;  // level before the first step still in `steps`
    std::vector<Step> steps;
    double next_step = 0;
    double level_after = 1;  // level after next_step
    double half = 0;         // tone: current half period; 0 when inaudibly high
    double last_half = 0;    // tone: half period after every scheduled retune
    std::vector<Retune> retunes;
    std::vector<double> flips;  // sweep: flip times
    std::size_t next_flip = 0;

    double start() const { return rise_at - ramp / 2; }
    double end() const { return fall_at + ramp / 2; }
  };

  double place(double at, double& late);
  Voice* open_tone();
  void close_voices(double at);
  void start_tone(double at, double half);
  void generate(Voice& v, double until);
  double envelope(const Voice& v, double t) const;

  double rate_;
  double ramp_;
  double sweep_ramp_;
  float amplitude_;
  double lead_;
  double min_half_;
  std::int64_t position_ = 0;
  double last_at_ = 0;
  double sound_end_ = 0;
  std::vector<Voice> voices_;
  std::vector<double> sums_;  // render's, kept to spare an allocation each time
};

// The band-limited unit step at x samples from the edge: 0 at and below
// -STEP_HALF_WIDTH, 1 at and above +STEP_HALF_WIDTH.
double band_limited_step(double x);

}  // namespace kesmo::audio

// Hearing a keyed tone: from sound samples to timed key edges.
//
// The tone is found as the strongest steady peak between 300 and 1500 Hz
// (or set by the user), followed when it drifts and found again when
// another station takes over. It is mixed down to nothing, summed over a
// window about as long as a dit (so the filter's bandwidth follows the
// speed heard). A mark begins where the envelope rises a share of the way
// from the noise to the level of the marks heard (followed mark by mark, so
// a fading tone is still heard) and ends where it falls below a share of
// its own greatest, each held a least length. Once a mark has ended both
// its edges are placed where the envelope crossed half the mark's own
// level, dated back by the filter's delay, so they land where the key moved.
#pragma once

#include <complex>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/platform.h"

namespace kesmo {

inline constexpr double HEARING_LOWEST_PITCH = 300.0;
inline constexpr double HEARING_HIGHEST_PITCH = 1500.0;

// What the listener hears now, for the status line.
struct HearingState {
  bool tone_found = false;
  double pitch_hz = 0;      // the tone followed (or looked for), 0: none yet
  double signal_db = 0;     // the key-down level over the noise in the filter, dB
  double wpm = 0;           // the speed of the marks heard
  bool key_down = false;
  bool clipping = false;    // samples at full scale in the last second
};

class ToneListener {
 public:
  // Called with each edge: true for key down, false for up, at its time.
  using EdgeSink = std::function<void(bool down, FineTime at)>;

  ToneListener(int sample_rate, EdgeSink sink);

  // A pitch to keep to (Hz, within the range above; small drift is still
  // followed), or 0 to find the tone by itself.
  void set_pitch(double hz);
  // Starts from this pitch as if found already (a recording's first
  // listening found it); 0 changes nothing.
  void start_at_pitch(double hz);
  // Hears these first to learn the levels, the pitch and the speed, giving
  // no edges; then starts again from nothing but what it learnt (a
  // recording is heard this way before it is copied from its beginning).
  void learn_from(std::span<const float> samples);
  // The speed to start from until marks are heard.
  void set_start_wpm(double wpm);

  // Samples (-1..1) from one channel; `first` is the time of the first.
  // Times of later calls go on from where these end unless given anew.
  void hear(std::span<const float> samples, FineTime first);

  // Ends the mark being heard (the sound stopped): key up at `at` if down.
  void stop(FineTime at);

  // The time the listener has heard up to, less its delay: edges before it
  // are all given, so a decoder may be polled at it.
  FineTime heard_to() const { return heard_to_; }

  HearingState state() const;
  // The strongest steady pitch so far, 0 if none stands out.
  double strongest_pitch() const;
  // The dit length heard, in seconds.
  double dit_seconds() const { return dit_; }

 private:
  void set_mixer(double hz);
  void start_again();
  void spectrum_sample(float x);
  void spectrum_block();
  void envelope_sample(std::complex<float> z, FineTime at);
  void update_levels();
  void restart_levels();
  void mark_heard(double seconds);
  double speed_fit() const;
  void mark_level(FineTime from, FineTime to);
  void period_heard(double seconds);
  void follow_pitch();
  void change_station(double hz);
  void lose_tone();
  void set_key(bool down, FineTime at);
  int box_length() const;
  void resize_box();
  FineTime crossing(bool short_sum, bool rising, double level, FineTime near, std::int32_t reach,
                    std::int32_t delay) const;
  void place_mark(FineTime& from, FineTime& to) const;

  int rate_;
  EdgeSink sink_;
  bool muted_ = false;
  double user_pitch_ = 0;
  double pitch_ = 0;
  // The mixer.
  double mixer_hz_ = 0;
  std::complex<double> phasor_{1, 0}, step_{1, 0};
  int renormalise_ = 0;
  // Integrate and dump down to the envelope rate.
  double per_output_ = 1;
  double next_dump_ = 1;
  double input_count_ = 0;
  std::complex<double> accumulated_{0, 0};
  int accumulated_n_ = 0;
  FineTime accumulated_at_ = 0;
  double sample_fine_ = 1;
  FineTime next_at_ = 0;  // where the last piece of sound ended
  bool clock_running_ = false;
  // The matched sum over about a dit.
  std::vector<std::complex<float>> ring_;
  std::size_t ring_at_ = 0;
  std::complex<double> box_sum_{0, 0};
  int box_ = 8;
  // A short sum beside it, an eighth as long, to place the edges.
  std::complex<double> short_sum_{0, 0};
  int short_ = 2;
  std::vector<float> short_history_;
  std::vector<FineTime> history_time_;
  // The levels: recent envelope values, their percentiles, and the noise
  // floor the spectrum gives.
  std::vector<float> recent_;
  std::size_t recent_at_ = 0, recent_n_ = 0;
  int recent_skip_ = 0;
  int levels_due_ = 0;
  double signal_ = 0, noise_ = 0, floor_ = 0;
  double noise_floor_density_ = 0;
  bool levels_ok_ = false;
  // The level of the marks heard, followed mark by mark.
  double mark_level_ = 0;
  double mark_level_now_ = 0;  // the last mark's own
  int marks_levelled_ = 0;
  int since_mark_level_ = 0;
  int weak_updates_ = 0;
  bool speed_confirmed_ = false;  // dits and dahs heard in about 1:3
  double box_dits_ = 0.6;         // the sum's length in dits
  // The decision.
  bool raw_down_ = false;
  double mark_peak_ = 0;
  bool pending_ = false;
  FineTime pending_at_ = 0;
  int pending_samples_ = 0;
  bool key_down_ = false;
  FineTime key_at_ = 0;
  FineTime last_up_at_ = 0;
  FineTime heard_to_ = 0;
  // Following the pitch: the phase turn across a box length within a mark.
  std::vector<std::complex<float>> box_history_;
  std::size_t history_at_ = 0;
  int down_samples_ = 0;
  std::complex<double> turn_{0, 0};
  int turn_n_ = 0;
  // Speed: the last marks, in tenths of a millisecond.
  double dit_ = 0.03;
  std::vector<std::uint32_t> marks_;
  std::size_t marks_at_ = 0;
  std::vector<std::uint32_t> periods_;
  std::size_t periods_at_ = 0;
  FineTime last_down_at_ = 0;
  // Marks of a learning hearing that fit a dit, a dah, or neither.
  int dit_marks_ = 0, dah_marks_ = 0, stray_marks_ = 0;
  int downs_ = 0;
  // The spectrum: windowed Goertzel bins over blocks of a thinned copy.
  int spectrum_step_ = 1;
  double spectrum_rate_ = 1;
  double spectrum_sum_ = 0;
  int spectrum_n_ = 0;
  std::vector<double> window_;
  double window_energy_ = 1;
  std::vector<float> block_;
  std::size_t block_n_ = 0;
  std::vector<double> coefficient_;
  std::vector<double> average_;
  double median_ = 0;
  int blocks_ = 0;
  bool tone_found_ = false;
  int rival_blocks_ = 0;
  double peak_ratio_ = 0;
  // Clipping over about a second.
  int clip_window_ = 0;
  int clip_count_ = 0;
  bool clipping_ = false;
};

}  // namespace kesmo

#include "hearing/tone_listener.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "morse/two_clusters.h"

namespace kesmo {

namespace {

// The envelope's rate: a sample every half millisecond.
constexpr double ENVELOPE_RATE = 2000.0;
// The sum lasts this many dits: long enough to take most of the noise away,
// short enough that a gap shortened by uneven keying still opens.
constexpr double BOX_DITS = 0.6;
constexpr int RING_SIZE = 1024;
// The recent sums, long enough to hold the slowest dah with room either side.
constexpr int HISTORY_SIZE = 4096;
// The spectrum: blocks of a tenth of a second, bins 10 Hz apart.
constexpr double BLOCK_SECONDS = 0.1;
constexpr double BIN_STEP = 10.0;
constexpr int BINS = static_cast<int>((HEARING_HIGHEST_PITCH - HEARING_LOWEST_PITCH) / BIN_STEP) + 1;
constexpr double SPECTRUM_RATE_AT_MOST = 9000.0;
// A peak this many times the median bin (averaged over a second or two)
// is a tone; below the lower ratio it has gone.
constexpr double FOUND_RATIO = 5.0;
constexpr double LOST_RATIO = 2.5;
// Another peak this much stronger for this long is another station.
constexpr double RIVAL_RATIO = 3.0;
constexpr int RIVAL_BLOCKS = 12;
// The levels come from the last seconds of the envelope, 250 values a second.
constexpr int RECENT_EVERY = 8;
constexpr std::size_t RECENT_SIZE = 625;
constexpr std::size_t RECENT_ENOUGH = 60;
// The key-down level must stand this far over the noise in the filter.
constexpr double LEAST_SIGNAL_OVER_NOISE = 2.2;
constexpr double LEAST_THRESHOLD_OVER_NOISE = 1.5;
// A mark begins where the sum rises this share of the way from the noise to
// the signal level (low, so that a weak or fading mark is still heard), and
// ends where it falls below this share of the mark's own greatest (so that
// the gap between two elements opens however the level has moved).
constexpr double RISE_SHARE = 0.3;
constexpr double FALL_SHARE = 0.4;
constexpr double NOISE_FROM_FLOOR = 1.0;
// Shorter marks and spaces than this are the noise's.
constexpr double LEAST_DITS = 0.6;
constexpr double SLOWEST_DIT = 0.25, FASTEST_DIT = 0.02;
constexpr int LEARNING_PASSES = 2;
// Speeds a recording's learning is tried from (0: the speed set).
constexpr double START_SPEEDS[] = {0, 12, 18, 25, 35};
// Each mark's level moves the signal level this far; without marks it
// falls by this share each tenth of a second after the first second, and is
// forgotten after two.
constexpr double MARK_LEVEL_WEIGHT = 0.3;
constexpr double LEVEL_FALL = 0.97;
constexpr int LEVEL_FALL_AFTER = 10;
constexpr int LEVEL_FORGOTTEN = 20;

double fine_per_second() { return static_cast<double>(FINE_UNITS_PER_SECOND); }

bool before(FineTime a, FineTime b) { return static_cast<std::int32_t>(a - b) < 0; }

// The last 16 durations, in tenths of a millisecond.
void keep_recent(std::vector<std::uint32_t>& ring, std::size_t& at, double seconds) {
  const auto tenths = static_cast<std::uint32_t>(std::max(1.0, seconds * 10000));
  if (ring.size() < 16) {
    ring.push_back(tenths);
  } else {
    ring[at] = tenths;
    at = (at + 1) % ring.size();
  }
}

}  // namespace

ToneListener::ToneListener(int sample_rate, EdgeSink sink)
    : rate_(std::max(sample_rate, 1)), sink_(std::move(sink)) {
  per_output_ = rate_ / ENVELOPE_RATE;
  next_dump_ = per_output_;
  sample_fine_ = fine_per_second() / rate_;
  ring_.assign(RING_SIZE, {0, 0});
  box_history_.assign(HISTORY_SIZE, {0, 0});
  short_history_.assign(HISTORY_SIZE, 0);
  history_time_.assign(HISTORY_SIZE, 0);
  recent_.assign(RECENT_SIZE, 0);
  marks_.reserve(16);
  spectrum_step_ = std::max(1, static_cast<int>(std::floor(rate_ / SPECTRUM_RATE_AT_MOST)));
  spectrum_rate_ = static_cast<double>(rate_) / spectrum_step_;
  const std::size_t n = std::max<std::size_t>(16, static_cast<std::size_t>(spectrum_rate_ * BLOCK_SECONDS));
  window_.resize(n);
  window_energy_ = 0;
  for (std::size_t i = 0; i < n; ++i) {
    window_[i] = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / n);
    window_energy_ += window_[i] * window_[i];
  }
  block_.assign(n, 0);
  coefficient_.resize(BINS);
  for (int b = 0; b < BINS; ++b) {
    coefficient_[b] = 2 * std::cos(2 * std::numbers::pi * (HEARING_LOWEST_PITCH + b * BIN_STEP) / spectrum_rate_);
  }
  average_.assign(BINS, 0);
  box_ = box_length();
  short_ = std::max(2, box_ / 8);
  set_mixer(1000.0);
  pitch_ = 0;
}

void ToneListener::set_mixer(double hz) {
  mixer_hz_ = std::clamp(hz, HEARING_LOWEST_PITCH - 50, HEARING_HIGHEST_PITCH + 50);
  const double w = 2 * std::numbers::pi * mixer_hz_ / rate_;
  step_ = {std::cos(w), -std::sin(w)};
}

void ToneListener::set_pitch(double hz) {
  user_pitch_ = hz > 0 ? std::clamp(hz, HEARING_LOWEST_PITCH, HEARING_HIGHEST_PITCH) : 0;
  if (user_pitch_ > 0) {
    pitch_ = user_pitch_;
    set_mixer(pitch_);
    restart_levels();
    tone_found_ = false;
  }
}

void ToneListener::start_at_pitch(double hz) {
  if (hz <= 0) return;
  change_station(std::clamp(hz, HEARING_LOWEST_PITCH, HEARING_HIGHEST_PITCH));
}

void ToneListener::learn_from(std::span<const float> samples) {
  // Heard more than once: a weak tone is sliced only once the sum is about
  // as long as its dit, and the speed is learnt only from what is sliced,
  // so each hearing starts from the speed the one before it learnt. A sum
  // too long merges elements and never measures the dits it hides, so the
  // hearing is tried from a few speeds, and the one whose marks fall best
  // into dits and dahs of the speed it ends at is kept.
  muted_ = true;
  const ToneListener start = *this;
  double best_score = -1e9;
  for (double wpm : START_SPEEDS) {
    ToneListener trial = start;
    if (wpm > 0) {
      trial.dit_ = std::clamp(1.2 / wpm, FASTEST_DIT, SLOWEST_DIT);
      trial.resize_box();
    }
    for (int pass = 0; pass < LEARNING_PASSES; ++pass) {
      trial.dit_marks_ = trial.dah_marks_ = trial.stray_marks_ = 0;
      trial.hear(samples, 0);
      trial.start_again();
    }
    const double score = trial.speed_fit();
    if (score > best_score) {
      best_score = score;
      *this = std::move(trial);
    }
  }
  muted_ = false;
}

// How well the marks of the last hearing fit dits and dahs of the speed
// heard: those that fit, fewer where one kind is missing, less the strays.
double ToneListener::speed_fit() const {
  const int all = dit_marks_ + dah_marks_ + stray_marks_;
  if (all == 0) return -1;
  const double dits = static_cast<double>(dit_marks_) / all, dahs = static_cast<double>(dah_marks_) / all;
  return (dit_marks_ + dah_marks_) * std::min(1.0, dits / 0.2) * std::min(1.0, dahs / 0.2) - stray_marks_;
}

// Back to the start of the sound with all that was learnt kept.
void ToneListener::start_again() {
  key_down_ = raw_down_ = pending_ = false;
  key_at_ = heard_to_ = last_up_at_ = 0;
  downs_ = 0;
  clock_running_ = false;
  down_samples_ = 0;
  turn_ = {0, 0};
  turn_n_ = 0;
  std::fill(ring_.begin(), ring_.end(), std::complex<float>(0, 0));
  std::fill(box_history_.begin(), box_history_.end(), std::complex<float>(0, 0));
  std::fill(short_history_.begin(), short_history_.end(), 0.0f);
  box_sum_ = short_sum_ = {0, 0};
  accumulated_ = {0, 0};
  accumulated_n_ = 0;
  input_count_ = 0;
  next_dump_ = per_output_;
}

void ToneListener::set_start_wpm(double wpm) {
  if (wpm > 0 && marks_.empty()) {
    dit_ = std::clamp(1.2 / wpm, FASTEST_DIT, SLOWEST_DIT);
    resize_box();
  }
}

int ToneListener::box_length() const {
  return std::clamp(static_cast<int>(std::lround(box_dits_ * dit_ * ENVELOPE_RATE)), 8, RING_SIZE / 2 - 1);
}

void ToneListener::resize_box() {
  const int wanted = box_length();
  if (wanted == box_) return;
  box_ = wanted;
  short_ = std::max(2, box_ / 8);
  box_sum_ = short_sum_ = {0, 0};
  for (int i = 1; i <= box_; ++i) {
    box_sum_ += std::complex<double>(ring_[(ring_at_ + RING_SIZE - i) % RING_SIZE]);
    if (i <= short_) short_sum_ += std::complex<double>(ring_[(ring_at_ + RING_SIZE - i) % RING_SIZE]);
  }
}

// Where a sum (the long one or the short one) crossed `level` rising (or
// falling) nearest to `near`, within `reach` of it, less `delay`: the time
// the key moved, if a straight edge through that sum is halfway `delay` in.
FineTime ToneListener::crossing(bool short_sum, bool rising, double level, FineTime near, std::int32_t reach,
                                std::int32_t delay) const {
  FineTime best = near;
  std::int32_t best_off = reach;
  auto value = [&](std::size_t i) {
    return short_sum ? static_cast<double>(short_history_[i]) : std::abs(std::complex<double>(box_history_[i]));
  };
  for (int k = 1; k + 1 < HISTORY_SIZE; ++k) {
    const std::size_t i = (history_at_ + HISTORY_SIZE - k) % HISTORY_SIZE, j = (i + HISTORY_SIZE - 1) % HISTORY_SIZE;
    const FineTime at_i = history_time_[i] - static_cast<FineTime>(delay);
    const auto from_near = static_cast<std::int32_t>(at_i - near);
    if (from_near < -reach) break;
    if (from_near > reach) continue;
    const double after = value(i), before_it = value(j);
    if (rising ? !(before_it < level && after >= level) : !(before_it >= level && after < level)) continue;
    const double part = (level - before_it) / (after - before_it);
    const double back = static_cast<std::int32_t>(history_time_[i] - history_time_[j]) * (part - 1);
    const FineTime at = at_i + static_cast<FineTime>(static_cast<std::int32_t>(std::lround(back)));
    const std::int32_t off = std::abs(static_cast<std::int32_t>(at - near));
    if (off < best_off) {
      best_off = off;
      best = at;
    }
  }
  return best;
}

// A mark's edges, once it has ended: where the long sum crossed half the
// mark's own level (half a box after each edge, whatever the threshold that
// found it and however the signal fades), then, where the signal stands well
// over the noise, where the short sum (steeper, if noisier) crossed it.
void ToneListener::place_mark(FineTime& from, FineTime& to) const {
  if (mark_level_now_ <= 0) return;
  const double level = 0.5 * (mark_level_now_ + std::min(noise_, mark_level_now_ * 0.5));
  const double sample_fine = fine_per_second() / ENVELOPE_RATE;
  const auto box_delay = static_cast<std::int32_t>(std::lround(0.5 * box_ * sample_fine));
  const auto reach = static_cast<std::int32_t>(0.4 * box_ * sample_fine);
  FineTime a = crossing(false, true, level, from, reach, box_delay);
  FineTime b = crossing(false, false, level, to, reach, box_delay);
  if (mark_level_now_ >= 8 * floor_) {
    const auto short_delay = static_cast<std::int32_t>(std::lround(0.5 * short_ * sample_fine));
    a = crossing(true, true, level, a, reach, short_delay);
    b = crossing(true, false, level, b, reach, short_delay);
  }
  if (before(a, b)) {
    from = a;
    to = b;
  }
}

void ToneListener::restart_levels() {
  recent_n_ = 0;
  recent_at_ = 0;
  levels_ok_ = false;
  signal_ = noise_ = 0;
  mark_level_ = 0;
  marks_levelled_ = 0;
  since_mark_level_ = 0;
  turn_ = {0, 0};
  turn_n_ = 0;
}

void ToneListener::hear(std::span<const float> samples, FineTime first) {
  // Times given with each piece of a live stream wobble by a few
  // milliseconds: the sound's own clock runs on, following them slowly; a
  // jump of half a second or more is taken as it comes.
  if (clock_running_) {
    const auto off = static_cast<std::int32_t>(first - next_at_);
    if (std::abs(off) < static_cast<std::int32_t>(FINE_UNITS_PER_SECOND / 2)) first = next_at_ + off / 16;
  }
  FineTime at = first;
  double rest = 0;
  int clipped = 0;
  for (const float x : samples) {
    if (std::fabs(x) >= 0.999f) ++clipped;
    // The spectrum from a cheaply thinned copy.
    spectrum_sum_ += x;
    if (++spectrum_n_ == spectrum_step_) {
      spectrum_sample(static_cast<float>(spectrum_sum_ / spectrum_step_));
      spectrum_sum_ = 0;
      spectrum_n_ = 0;
    }
    // Down to nothing, summed over half a millisecond.
    if (accumulated_n_ == 0) accumulated_at_ = at;
    accumulated_ += std::complex<double>(x * phasor_.real(), x * phasor_.imag());
    ++accumulated_n_;
    phasor_ *= step_;
    if (++renormalise_ == 1024) {
      phasor_ /= std::abs(phasor_);
      renormalise_ = 0;
    }
    input_count_ += 1;
    if (input_count_ >= next_dump_) {
      next_dump_ += per_output_;
      const std::complex<float> z(accumulated_ / static_cast<double>(accumulated_n_));
      const FineTime centre =
          accumulated_at_ + static_cast<FineTime>(std::lround((accumulated_n_ - 1) * 0.5 * sample_fine_));
      accumulated_ = {0, 0};
      accumulated_n_ = 0;
      envelope_sample(z, centre);
    }
    rest += sample_fine_;
    const double whole = std::floor(rest);
    at += static_cast<FineTime>(whole);
    rest -= whole;
  }
  next_at_ = at + static_cast<FineTime>(std::lround(rest));
  clock_running_ = true;
  // Clipping is remembered for about a second.
  clip_window_ += static_cast<int>(samples.size());
  clip_count_ += clipped;
  if (clip_window_ >= rate_) {
    clipping_ = clip_count_ > 0;
    clip_window_ = 0;
    clip_count_ = 0;
  } else if (clipped > 0) {
    clipping_ = true;
  }
}

void ToneListener::stop(FineTime at) {
  pending_ = false;
  set_key(false, at);
  heard_to_ = at;
}

void ToneListener::spectrum_sample(float x) {
  block_[block_n_++] = x;
  if (block_n_ == block_.size()) {
    spectrum_block();
    block_n_ = 0;
  }
}

namespace {

// The median of a copy.
double median_of(std::vector<double> values) {
  auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

void ToneListener::spectrum_block() {
  const std::size_t n = block_.size();
  for (std::size_t i = 0; i < n; ++i) block_[i] = static_cast<float>(block_[i] * window_[i]);
  ++blocks_;
  const double alpha = std::max(0.07, 1.0 / blocks_);
  for (int b = 0; b < BINS; ++b) {
    const double c = coefficient_[b];
    double s1 = 0, s2 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double s = block_[i] + c * s1 - s2;
      s2 = s1;
      s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    average_[b] += alpha * (power - average_[b]);
  }
  median_ = median_of(average_);
  if (median_ <= 0) median_ = 1e-30;
  // The noise in the envelope's filter, from the median bin: its power
  // density over the summed time.
  const double density = median_ / (std::numbers::ln2 * window_energy_ * spectrum_rate_);
  noise_floor_density_ = density;
  const int best = static_cast<int>(std::max_element(average_.begin(), average_.end()) - average_.begin());
  peak_ratio_ = average_[best] / median_;
  if (blocks_ < 8) return;

  auto refined = [&](int b) {
    double offset = 0;
    if (b > 0 && b < BINS - 1) {
      const double l = std::log(average_[b - 1] + 1e-30), c = std::log(average_[b] + 1e-30),
                   r = std::log(average_[b + 1] + 1e-30);
      const double d = l - 2 * c + r;
      if (d < 0) offset = std::clamp(0.5 * (l - r) / d, -0.5, 0.5);
    }
    return HEARING_LOWEST_PITCH + (b + offset) * BIN_STEP;
  };
  auto power_near = [&](double hz) {
    const int b = static_cast<int>(std::lround((hz - HEARING_LOWEST_PITCH) / BIN_STEP));
    double p = 0;
    for (int k = b - 1; k <= b + 1; ++k) {
      if (k >= 0 && k < BINS) p = std::max(p, average_[k]);
    }
    return p;
  };

  if (user_pitch_ > 0) {
    const double ratio = power_near(pitch_) / median_;
    if (!tone_found_ && ratio >= FOUND_RATIO) {
      tone_found_ = true;
    } else if (tone_found_ && ratio < LOST_RATIO) {
      lose_tone();
    }
    return;
  }
  if (!tone_found_) {
    if (peak_ratio_ >= FOUND_RATIO) change_station(refined(best));
    return;
  }
  const double here = power_near(pitch_);
  if (here / median_ < LOST_RATIO) {
    lose_tone();
    return;
  }
  const double best_hz = refined(best);
  if (std::fabs(best_hz - pitch_) > 3 * BIN_STEP && average_[best] > RIVAL_RATIO * here) {
    if (++rival_blocks_ >= RIVAL_BLOCKS) change_station(best_hz);
  } else {
    rival_blocks_ = 0;
  }
}

void ToneListener::lose_tone() {
  tone_found_ = false;
  speed_confirmed_ = false;
  box_dits_ = BOX_DITS;
  pending_ = false;
  set_key(false, heard_to_);
  restart_levels();
}

void ToneListener::change_station(double hz) {
  pending_ = false;
  set_key(false, heard_to_);
  pitch_ = hz;
  set_mixer(hz);
  speed_confirmed_ = false;
  box_dits_ = BOX_DITS;
  restart_levels();
  tone_found_ = true;
  rival_blocks_ = 0;
}

void ToneListener::envelope_sample(std::complex<float> z, FineTime at) {
  ring_[ring_at_] = z;
  box_sum_ += std::complex<double>(z) - std::complex<double>(ring_[(ring_at_ + RING_SIZE - box_) % RING_SIZE]);
  ring_at_ = (ring_at_ + 1) % RING_SIZE;
  const std::complex<float> box(box_sum_ / static_cast<double>(box_));
  short_sum_ += std::complex<double>(z) - std::complex<double>(ring_[(ring_at_ + RING_SIZE - short_) % RING_SIZE]);
  short_history_[history_at_] = static_cast<float>(std::abs(short_sum_) / short_);
  history_time_[history_at_] = at;
  box_history_[history_at_] = box;
  const std::complex<float> box_ago = box_history_[(history_at_ + HISTORY_SIZE - box_) % HISTORY_SIZE];
  history_at_ = (history_at_ + 1) % HISTORY_SIZE;
  const double amplitude = std::abs(box);

  if (++recent_skip_ >= RECENT_EVERY) {
    recent_skip_ = 0;
    recent_[recent_at_] = static_cast<float>(amplitude);
    recent_at_ = (recent_at_ + 1) % RECENT_SIZE;
    recent_n_ = std::min(recent_n_ + 1, RECENT_SIZE);
    if (++levels_due_ >= 25) {
      levels_due_ = 0;
      update_levels();
    }
  }

  const double box_seconds = box_ / ENVELOPE_RATE;
  floor_ = std::sqrt(noise_floor_density_ / box_seconds);
  if (!tone_found_ || !levels_ok_) {
    const FineTime now = at - static_cast<FineTime>(std::lround(0.5 * box_seconds * fine_per_second()));
    if (key_down_ || pending_) {
      pending_ = false;
      set_key(false, now);
    }
    heard_to_ = now;
    return;
  }

  // Down where the sum rises a share of the way from the noise to the
  // signal level; up again where it falls below a share of this mark's own
  // level (the sum's greatest in the mark so far), so a mark in a fade ends
  // where it should however far the level has fallen since the last.
  const double span = std::max(signal_ - noise_, 1e-12);
  const double up = std::max(noise_ + RISE_SHARE * span, LEAST_THRESHOLD_OVER_NOISE * floor_);
  if (!raw_down_ && amplitude > up) {
    raw_down_ = true;
    if (!key_down_) mark_peak_ = 0;
  }
  if (raw_down_ || key_down_) mark_peak_ = std::max(mark_peak_, amplitude);
  const double down = std::max(noise_ + FALL_SHARE * (mark_peak_ - noise_), LEAST_THRESHOLD_OVER_NOISE * floor_ * 0.8);
  if (raw_down_ && amplitude < down) raw_down_ = false;
  // A straight rise through the sum crosses `up` this far into the box, a
  // fall crosses `down` this far into its own: each edge goes back by its
  // own share of the box (and is placed better once the mark has ended).
  const double theta = raw_down_ ? std::clamp((up - noise_) / span, 0.1, 0.9) : 1 - FALL_SHARE;
  const FineTime delay = static_cast<FineTime>(std::lround(theta * box_seconds * fine_per_second()));
  const FineTime edge = at - delay;

  if (raw_down_ != key_down_) {
    if (!pending_) {
      pending_ = true;
      pending_at_ = edge;
      pending_samples_ = 0;
    }
    const int least = std::max(4, static_cast<int>(LEAST_DITS * dit_ * ENVELOPE_RATE));
    if (++pending_samples_ >= least) {
      pending_ = false;
      set_key(raw_down_, pending_at_);
    }
  } else {
    pending_ = false;
  }
  // A mark held may yet be placed up to this much earlier.
  heard_to_ = (key_down_ ? key_at_ : pending_ ? pending_at_ : edge) -
              static_cast<FineTime>(std::lround(0.5 * box_seconds * fine_per_second()));

  // Following the pitch: the turn of the phase over a box length, where
  // both sums lie inside the mark.
  if (key_down_ && raw_down_) {
    if (++down_samples_ > 2 * box_) {
      turn_ += std::complex<double>(box) * std::conj(std::complex<double>(box_ago));
      ++turn_n_;
    }
  } else {
    down_samples_ = 0;
  }
}

void ToneListener::update_levels() {
  if (recent_n_ < RECENT_ENOUGH) {
    levels_ok_ = false;
    return;
  }
  std::vector<float> values(recent_.begin(), recent_.begin() + static_cast<std::ptrdiff_t>(recent_n_));
  auto at = [&](double fraction) {
    auto it = values.begin() + static_cast<std::ptrdiff_t>(fraction * (values.size() - 1));
    std::nth_element(values.begin(), it, values.end());
    return static_cast<double>(*it);
  };
  const double low = at(0.3);
  const double high = at(0.85);
  // Noise alone in the sum has this mean amplitude (Rayleigh).
  noise_ = std::max(std::min(low, 0.886 * floor_), 0.886 * floor_ * NOISE_FROM_FLOOR);
  // The signal level: the marks' own once there are a few, falling slowly
  // through a fade or a pause (so that a weaker mark is still heard), and
  // forgotten after two seconds without a mark; before the marks, the loud
  // part of the last seconds, held through a pause.
  if (marks_levelled_ > 0 && ++since_mark_level_ > LEVEL_FORGOTTEN) marks_levelled_ = 0;
  if (marks_levelled_ >= 4) {
    if (since_mark_level_ > LEVEL_FALL_AFTER) mark_level_ *= LEVEL_FALL;
    signal_ = mark_level_;
  } else {
    signal_ = std::max(high, signal_ * 0.96);
  }
  levels_ok_ = signal_ > LEAST_SIGNAL_OVER_NOISE * std::max(noise_, floor_);
  // A tone too weak to slice at the speed assumed may be slower: a longer
  // sum takes more of the noise away (the marks then say the speed).
  if (tone_found_ && !levels_ok_ && recent_n_ == RECENT_SIZE) {
    if (++weak_updates_ >= 10 && speed_confirmed_) {
      // The speed is the marks' own: only the sum grows, up to a dit.
      weak_updates_ = 0;
      box_dits_ = std::min(box_dits_ * 1.25, 1.0);
      resize_box();
    } else if (weak_updates_ >= 10) {
      weak_updates_ = 0;
      dit_ = std::min(dit_ * 1.5, 0.12);
      resize_box();
    }
  } else {
    weak_updates_ = 0;
  }
}

// A key-down is held until its mark ends: its edges are placed from the
// whole mark, then both are given.
void ToneListener::set_key(bool down, FineTime at) {
  if (down == key_down_) return;
  if (!before(key_at_, at) && key_at_ != 0) at = key_at_ + 1;
  key_down_ = down;
  down_samples_ = 0;
  if (down) {
    key_at_ = at;
    return;
  }
  FineTime from = key_at_, to = at;
  mark_level(from, to);
  place_mark(from, to);
  if (last_up_at_ != 0 && !before(last_up_at_, from)) from = last_up_at_ + 1;
  if (!before(from, to)) to = from + 1;
  mark_heard(static_cast<std::int32_t>(to - from) / fine_per_second());
  follow_pitch();
  if (downs_ > 0) period_heard(static_cast<std::int32_t>(from - last_down_at_) / fine_per_second());
  ++downs_;
  last_down_at_ = from;
  last_up_at_ = to;
  key_at_ = to;
  if (sink_ && !muted_) {
    sink_(true, from);
    sink_(false, to);
  }
}

// The level of the mark just ended: the sum where it lay wholly inside it
// (at a dit's middle, or along a longer mark), followed from mark to mark
// fast enough for fading.
void ToneListener::mark_level(FineTime from, FineTime to) {
  const double box_fine = box_ * fine_per_second() / ENVELOPE_RATE;
  const double length = static_cast<std::int32_t>(to - from);
  const double half = std::max(0.0, 0.5 * (length - box_fine)) + 0.5 * fine_per_second() / ENVELOPE_RATE;
  const FineTime centre = from + static_cast<FineTime>(std::lround(0.5 * (length + box_fine)));
  double sum = 0;
  int n = 0;
  for (int k = 1; k < HISTORY_SIZE; ++k) {
    const std::size_t i = (history_at_ + HISTORY_SIZE - k) % HISTORY_SIZE;
    const auto off = static_cast<std::int32_t>(history_time_[i] - centre);
    if (off < -half) break;
    if (off <= half) {
      sum += std::abs(std::complex<double>(box_history_[i]));
      ++n;
    }
  }
  mark_level_now_ = 0;
  if (n == 0) return;
  const double level = sum / n;
  mark_level_now_ = level;
  mark_level_ = marks_levelled_ == 0 ? level : mark_level_ + MARK_LEVEL_WEIGHT * (level - mark_level_);
  ++marks_levelled_;
  since_mark_level_ = 0;
}

void ToneListener::follow_pitch() {
  if (turn_n_ > 0 && std::abs(turn_) > 0) {
    const double offset = std::arg(turn_) / (2 * std::numbers::pi * box_ / ENVELOPE_RATE);
    double next = mixer_hz_ + std::clamp(0.5 * offset, -8.0, 8.0);
    if (user_pitch_ > 0) next = std::clamp(next, user_pitch_ - 30, user_pitch_ + 30);
    set_mixer(next);
    pitch_ = mixer_hz_;
  }
  turn_ = {0, 0};
  turn_n_ = 0;
}

// From one key-down to the next: a dit and the gap after it are two dits,
// whatever the threshold does to the mark's length (both edges move alike).
// The shortest of these periods give the speed.
void ToneListener::period_heard(double seconds) {
  if (seconds <= 0 || seconds > 3 * 2 * dit_ * 1.5) return;
  keep_recent(periods_, periods_at_, seconds);
}

void ToneListener::mark_heard(double seconds) {
  if (seconds <= 0) return;
  const double ratio = seconds / dit_;
  if (ratio > 0.5 && ratio < 1.7) {
    ++dit_marks_;
  } else if (ratio > 2.2 && ratio < 4.2) {
    ++dah_marks_;
  } else {
    ++stray_marks_;
  }
  keep_recent(marks_, marks_at_, seconds);
  if (marks_.size() < 4) return;
  std::vector<std::uint32_t> sorted = marks_;
  std::sort(sorted.begin(), sorted.end());
  const TwoClusters groups = two_clusters(sorted, 2 * 256);
  double heard = 0;
  if (groups.found && groups.long_median < 6 * groups.short_median) {
    // Dits and dahs both heard, about 1:3: the speed is the marks' own.
    if (groups.long_median > 2 * groups.short_median && groups.long_median < 4.5 * groups.short_median)
      speed_confirmed_ = true;
    heard = 0.5 * (groups.short_median + groups.long_median / 3.0) / 10000;
  } else if (!groups.found) {
    // One kind only: dits or dahs, whichever the speed so far fits.
    const double m = sorted[sorted.size() / 2] / 10000.0;
    heard = std::fabs(std::log(m / dit_)) < std::fabs(std::log(m / (3 * dit_))) ? m : m / 3;
  }
  // The periods, when enough of them are a dit and a gap, say it better.
  if (periods_.size() >= 8) {
    std::vector<std::uint32_t> p = periods_;
    std::sort(p.begin(), p.end());
    const TwoClusters split = two_clusters(p, 3 * 256 / 2);
    if (split.found && split.split >= 3) {
      const double from_periods = split.short_median / 2.0 / 10000;
      if (heard <= 0 || std::fabs(std::log(from_periods / heard)) < std::log(1.6)) heard = from_periods;
    }
  }
  if (heard > 0) {
    heard = std::clamp(heard, 0.7 * dit_, 1.5 * dit_);
    dit_ = std::clamp(0.6 * dit_ + 0.4 * heard, FASTEST_DIT, SLOWEST_DIT);
    resize_box();
  }
}

HearingState ToneListener::state() const {
  HearingState s;
  s.tone_found = tone_found_;
  s.pitch_hz = tone_found_ || user_pitch_ > 0 ? pitch_ : 0;
  s.signal_db = tone_found_ && floor_ > 0 && signal_ > 0 ? 20 * std::log10(signal_ / floor_) : 0;
  s.wpm = 1.2 / dit_;
  s.key_down = key_down_;
  s.clipping = clipping_;
  return s;
}

double ToneListener::strongest_pitch() const {
  if (blocks_ < 8 || peak_ratio_ < FOUND_RATIO) return 0;
  const int best = static_cast<int>(std::max_element(average_.begin(), average_.end()) - average_.begin());
  return HEARING_LOWEST_PITCH + best * BIN_STEP;
}

}  // namespace kesmo

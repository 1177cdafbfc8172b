/*
 * Mixes keyed sine tones, noise and crashes into one filtered, limited stream. set_conditions()
 * designs the filter, measures how much noise passes it and restarts the fading; key() and stop()
 * only edit each station's list of marks. render() then walks the output in blocks: each station
 * adds its tone to mix_, and sample by sample noise and crashes join it before the filter, the
 * level and the limiter. position_ is the clock all of these share, and only render() moves it.
 * Nothing here locks, so calls on one renderer must not overlap.
 */
#include "platform/audio/band_renderer.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace kesmo::audio {
namespace {

constexpr double PI = 3.14159265358979323846;
// Fading moves once a block, its gain ramped across the block.
constexpr int BLOCK = 32;
// A chirp settles with this time constant.
constexpr double CHIRP_SECONDS = 0.010;
// Flutter takes this share of a station's level.
constexpr double FLUTTER_DEPTH = 0.5;
// The limiter gives back its gain over about this long.
constexpr double RELEASE_SECONDS = 0.1;

// The edge spans u from -0.5 to 0.5 and is one half at u = 0, so a mark's on and off are the
// half-amplitude points. At u = 0.25 it gives 0.5 + 0.5 * sin(45 degrees), about 0.854.
double raised_cosine(double u) {
  if (u <= -0.5) return 0;
  if (u >= 0.5) return 1;
  return 0.5 + 0.5 * std::sin(PI * u);
}

// Box-Muller: two uniform draws make one normal value of variance 1. The floor keeps the logarithm
// finite when the first draw is 0.
double gaussian(std::uint64_t& random) {
  const double u = std::max(band_random(random), 1e-300);
  const double v = band_random(random);
  return std::sqrt(-2 * std::log(u)) * std::cos(2 * PI * v);
}

}  // namespace

double band_random(std::uint64_t& state) {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  // The top 53 bits fill a double's mantissa exactly; divided by 2^53, the largest result stays
  // just below 1.
  return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
}

BandRenderer::BandRenderer(double sample_rate)
    : rate_(sample_rate), ramp_(RAMP_SECONDS * sample_rate),
      limiter_release_(1 - std::exp(-1 / (RELEASE_SECONDS * sample_rate))) {
  // Applies the default conditions, so the filter and its noise gain are set before the first
  // render().
  set_conditions(conditions_);
}

// Position, marks and the limiter's gain carry on; the filter, crashes, fading and random draws
// start afresh. The impulse run below filters two seconds of samples, so this is too heavy to call
// for every block.
void BandRenderer::set_conditions(const platform::BandConditions& c) {
  conditions_ = c;
  random_ = 0x6B65736D6Full ^ c.seed;
  // A Butterworth band-pass from the fourth-order low-pass prototype, its
  // edges pre-warped so that the -3 dB points land where they are set.
  const double nyquist = rate_ / 2;
  const double low = std::clamp(c.filter_low_hz, 20.0, nyquist * 0.9);
  // std::clamp needs its bounds in order. With low at its top of 0.9 nyquist, low + 10 still fits
  // under 0.95 nyquist from a sample rate of 400 Hz up.
  const double high = std::clamp(c.filter_high_hz, low + 10, nyquist * 0.95);
  const double k = 2 * rate_;
  const double w1 = k * std::tan(PI * low / rate_);
  const double w2 = k * std::tan(PI * high / rate_);
  // The centre is the geometric mean of the edges, not the midpoint: edges at 300 and 700 Hz
  // centre near 458 Hz.
  const double w0 = std::sqrt(w1 * w2);
  const double width = w2 - w1;
  const double centre = 2 * std::atan(w0 / k);  // radians per sample
  int n = 0;
  for (int i = 0; i < FILTER_SECTIONS / 2; ++i) {
    const std::complex<double> p = std::polar(1.0, PI * (2 * i + 5) / 8.0);  // upper half, left plane
    // Each low-pass pole p becomes two band-pass poles, the roots of s^2 - p * width * s + w0^2.
    // Two poles give four roots, one for each section; the conjugates come with the real
    // coefficients.
    const std::complex<double> root = std::sqrt(p * p * width * width - 4 * w0 * w0);
    for (const std::complex<double> q : {(p * width + root) / 2.0, (p * width - root) / 2.0}) {
      const double sigma = q.real();
      const double m = std::norm(q);
      // The bilinear transform of s / (s^2 - 2 * sigma * s + m), with s = k * (1 - z^-1) / (1 +
      // z^-1). Sigma is negative for these poles, so a0 stays positive.
      const double a0 = k * k - 2 * sigma * k + m;
      Biquad& b = sections_[static_cast<std::size_t>(n++)];
      b = {};
      b.b0 = k / a0;
      b.b2 = -k / a0;
      b.a1 = (2 * m - 2 * k * k) / a0;
      b.a2 = (k * k + 2 * sigma * k + m) / a0;
      const std::complex<double> z1 = std::polar(1.0, -centre);
      // Each section is scaled to gain 1 at the centre, which makes the whole cascade 1 there and
      // REFERENCE_AMPLITUDE true for a station on it.
      const double at_centre = std::abs(b.b0 * (1.0 - z1 * z1) / (1.0 + b.a1 * z1 + b.a2 * z1 * z1));
      b.b0 /= at_centre;
      b.b2 /= at_centre;
    }
  }
  // What white noise keeps of its power: the impulse response's energy.
  double energy = 0;
  double x = 1;
  const int length = static_cast<int>(rate_ * 2);
  for (int i = 0; i < length; ++i) {
    const double y = filter(x);
    energy += y * y;
    x = 0;
  }
  // The measurement ran through the live sections; without this its leftover state would leak into
  // the next render().
  for (Biquad& b : sections_) b.z1 = b.z2 = 0;
  noise_gain_ = energy;
  const double signal_power = REFERENCE_AMPLITUDE * REFERENCE_AMPLITUDE / 2;
  const double noise_power = signal_power / std::pow(10.0, c.snr_db / 10);
  // A uniform draw in [-a, a] has power a^2 / 3, and the filter keeps noise_gain_ of it, so a is
  // solved for the power wanted after the filter. At an SNR of 10 dB that power is 0.045 / 10 =
  // 0.0045.
  noise_amplitude_ = c.noise ? std::sqrt(3 * noise_power / noise_gain_) : 0;
  next_crash_ = static_cast<double>(position_);
  crash_level_ = 0;
  // Gaps between crashes are exponential: -ln(u) times the mean gap. At 30 a minute and 48000 Hz
  // the mean is 96000 samples, and u = 0.5 gives about 66500.
  if (c.qrn_per_minute > 0) next_crash_ += -std::log(std::max(band_random(random_), 1e-12)) * 60 * rate_ / c.qrn_per_minute;
  for (Station& s : stations_) {
    // Mixing in the id gives stations separate random sequences, so that they do not fade in step.
    s.random = random_ ^ (static_cast<std::uint64_t>(s.id) * 0x100000001B3ull);
    start_fading(s.qsb, c.qsb_rate_hz, s.random);
    start_fading(s.flutter, c.flutter_hz, s.random);
    s.gain = start_gain(s);
  }
}

// Must use the same mix as render(), or the first block would ramp from a wrong gain. With a depth
// of 0.6 and a fading gain of 0.5 the factor is 0.4 + 0.3 = 0.7; fading that is off counts as 1.
double BandRenderer::start_gain(const Station& s) const {
  const double depth = std::clamp(conditions_.qsb_depth, 0.0, 1.0);
  const double q = s.qsb.a != 0 ? (1 - depth) + depth * s.qsb.gain : 1;
  const double f = s.flutter.a != 0 ? (1 - FLUTTER_DEPTH) + FLUTTER_DEPTH * s.flutter.gain : 1;
  return q * f;
}

// Draws both stages at their steady-state variances, so fading is at full strength from the first
// sample rather than growing from zero. A rate of 0 or less leaves a at 0, which marks the fading
// as off and uses no draws.
void BandRenderer::start_fading(Fading& f, double rate_hz, std::uint64_t& random) const {
  f = {};
  if (rate_hz <= 0) return;
  f.a = std::exp(-2 * PI * rate_hz * BLOCK / rate_);
  const double a = f.a;
  // Two one-pole stages on complex white noise of unit power: the envelope
  // is Rayleigh, its mean square 1 once scaled by norm.
  const double one = (1 - a) / (1 + a);
  const double two = std::pow(1 - a, 4) * (1 + a * a) / std::pow(1 - a * a, 3);
  f.norm = 1 / std::sqrt(two);
  const double half = std::sqrt(0.5);
  f.re1 = gaussian(random) * half * std::sqrt(one);
  f.im1 = gaussian(random) * half * std::sqrt(one);
  f.re2 = gaussian(random) * half * std::sqrt(two);
  f.im2 = gaussian(random) * half * std::sqrt(two);
  f.gain = std::hypot(f.re2, f.im2) * f.norm;
}

// One step stands for BLOCK samples, since a was derived for that span; calling it more or less
// often changes the fading rate.
double BandRenderer::fade(Fading& f, std::uint64_t& random) const {
  if (f.a == 0) return 1;
  const double half = std::sqrt(0.5);
  const double b = 1 - f.a;
  f.re1 += b * (gaussian(random) * half - f.re1);
  f.im1 += b * (gaussian(random) * half - f.im1);
  f.re2 += b * (f.re1 - f.re2);
  f.im2 += b * (f.im1 - f.im2);
  f.gain = std::hypot(f.re2, f.im2) * f.norm;
  return f.gain;
}

BandRenderer::Station* BandRenderer::station(int id) {
  for (Station& s : stations_)
    if (s.id == id) return &s;
  return nullptr;
}

// Pitch, level and chirp take effect at once, also for marks kept by append. A new station beyond
// MAX_STATIONS is dropped without notice.
void BandRenderer::key(int id, double pitch_hz, double level, double chirp_hz, std::vector<Mark> marks, bool append) {
  Station* s = station(id);
  if (!s) {
    if (stations_.size() >= MAX_STATIONS) return;
    stations_.push_back({});
    s = &stations_.back();
    s->id = id;
    s->random = random_ ^ (static_cast<std::uint64_t>(id) * 0x100000001B3ull);
    start_fading(s->qsb, conditions_.qsb_rate_hz, s->random);
    start_fading(s->flutter, conditions_.flutter_hz, s->random);
    s->gain = start_gain(*s);
  }
  s->pitch = pitch_hz;
  s->level = level;
  s->chirp = chirp_hz;
  const double earliest = static_cast<double>(position_) + ramp_ / 2;
  std::vector<Mark> kept;
  if (append) kept.assign(s->marks.begin() + static_cast<std::ptrdiff_t>(s->next), s->marks.end());
  kept.reserve(kept.size() + marks.size());
  for (Mark m : marks) {
    // render_station() handles one mark at a time, so edges may touch but not overlap. With a ramp
    // of 240 samples, an off at 1000 pushes the next on to at least 1240: the fall ends at 1120,
    // where the rise begins. Only the start moves, so a mark left with no length is dropped.
    if (!kept.empty()) m.on = std::max(m.on, kept.back().off + ramp_);
    m.on = std::max(m.on, earliest);
    if (m.off > m.on) kept.push_back(m);
  }
  s->marks = std::move(kept);
  s->next = 0;
}

void BandRenderer::stop(double at, int id) {
  // Leaves room for a whole falling edge after the current position; a cut inside it would click.
  at = std::max(at, static_cast<double>(position_) + ramp_ / 2);
  for (Station& s : stations_) {
    if (id != 0 && s.id != id) continue;
    while (!s.marks.empty() && s.marks.back().on >= at) s.marks.pop_back();
    if (!s.marks.empty() && s.marks.back().off > at) s.marks.back().off = at;
    // key() offsets from begin() by next, so next must not pass the end.
    s.next = std::min(s.next, s.marks.size());
  }
}

// Marks count as left until render() has passed the end of their falling edge, because only
// render() moves next on.
bool BandRenderer::silent() const {
  if (!conditions_.on) return true;
  if (noise_amplitude_ > 0 || conditions_.qrn_per_minute > 0 || crash_level_ > 0) return false;
  return std::all_of(stations_.begin(), stations_.end(), [](const Station& s) { return s.next >= s.marks.size(); });
}

// Advances the state of every section, so it must run exactly once per sample, in order.
double BandRenderer::filter(double x) {
  for (Biquad& b : sections_) {
    // Transposed direct form II.
    const double y = b.b0 * x + b.z1;
    b.z1 = -b.a1 * y + b.z2;
    b.z2 = b.b2 * x - b.a2 * y;
    x = y;
  }
  return x;
}

// Evaluates the response from the coefficients alone and leaves the running filter undisturbed.
double BandRenderer::filter_gain(double hz) const {
  const std::complex<double> z1 = std::polar(1.0, -2 * PI * hz / rate_);
  double gain = 1;
  for (const Biquad& b : sections_) gain *= std::abs(b.b0 * (1.0 - z1 * z1) / (1.0 + b.a1 * z1 + b.a2 * z1 * z1));
  return gain;
}

void BandRenderer::render_station(Station& s, float* out, int count, double gain_from, double gain_to) {
  const auto start = static_cast<double>(position_);
  const double end = start + count;
  // Marks wholly past are done with.
  while (s.next < s.marks.size() && s.marks[s.next].off + ramp_ / 2 <= start) ++s.next;
  if (s.next >= s.marks.size() || s.marks[s.next].on - ramp_ / 2 >= end) return;
  const double pitch = s.pitch + conditions_.rit_hz;
  const double amplitude = REFERENCE_AMPLITUDE * s.level;
  const double chirp_samples = CHIRP_SECONDS * rate_;
  std::size_t i = s.next;
  for (int n = 0; n < count; ++n) {
    const double t = start + n;
    while (i < s.marks.size() && s.marks[i].off + ramp_ / 2 <= t) ++i;
    if (i >= s.marks.size()) break;
    const Mark& m = s.marks[i];
    double hz = pitch;
    // The offset is full where the rise begins and decays from there: a chirp of 50 Hz is down to
    // about 18 Hz after 10 ms.
    if (s.chirp != 0 && t > m.on - ramp_ / 2) hz += s.chirp * std::exp(-(t - (m.on - ramp_ / 2)) / chirp_samples);
    // Phase is accumulated rather than computed from t, so the sine stays continuous while the
    // frequency moves.
    s.phase += hz / rate_;
    s.phase -= std::floor(s.phase);
    if (t <= m.on - ramp_ / 2) continue;
    const double envelope = raised_cosine((t - m.on) / ramp_) * raised_cosine((m.off - t) / ramp_);
    // Reaches gain_to on the last sample, where the next block takes over without a step.
    const double gain = gain_from + (gain_to - gain_from) * (n + 1) / count;
    out[n] += static_cast<float>(amplitude * gain * envelope * std::sin(2 * PI * s.phase));
  }
}

void BandRenderer::render(std::span<float> out) {
  const int total = static_cast<int>(out.size());
  if (!conditions_.on) {
    std::fill(out.begin(), out.end(), 0.0f);
    // Time runs on while the band is off, and marks that pass meanwhile are skipped, not played
    // later.
    position_ += total;
    for (Station& s : stations_)
      while (s.next < s.marks.size() && s.marks[s.next].off + ramp_ / 2 <= static_cast<double>(position_)) ++s.next;
    return;
  }
  mix_.assign(out.size(), 0.0f);
  const double depth = std::clamp(conditions_.qsb_depth, 0.0, 1.0);
  const double crash_rate = conditions_.qrn_per_minute / (60 * rate_);
  const double level = std::clamp(conditions_.level, 0.0, 1.0);
  for (int done = 0; done < total;) {
    // Blocks keep to the grid of BLOCK so that fading does not depend on
    // how the output slices its requests.
    const int count = std::min(total - done, BLOCK - static_cast<int>(position_ % BLOCK));
    // Fading steps only on a piece that ends on the grid. From position 20, a request for 100
    // samples is cut into 12, 32, 32 and 24, and the last piece does not step.
    const bool block_end = (position_ + count) % BLOCK == 0;
    for (Station& s : stations_) {
      const double from = s.gain;
      if (block_end) {
        const double q = (1 - depth) + depth * fade(s.qsb, s.random);
        const double f = s.flutter.a != 0 ? (1 - FLUTTER_DEPTH) + FLUTTER_DEPTH * fade(s.flutter, s.random) : 1;
        s.gain = (s.qsb.a != 0 ? q : 1) * f;
      }
      render_station(s, mix_.data() + done, count, from, s.gain);
    }
    for (int n = 0; n < count; ++n) {
      const auto t = static_cast<double>(position_ + n);
      double x = mix_[static_cast<std::size_t>(done + n)];
      if (noise_amplitude_ > 0) x += noise_amplitude_ * (2 * band_random(random_) - 1);
      if (crash_rate > 0 && t >= next_crash_) {
        // A crash: up to 10 dB over a station, dying away in 20-200 ms.
        const double strength = REFERENCE_AMPLITUDE * std::pow(10.0, (band_random(random_) * 20 - 10) / 20);
        // Scaled like the noise, so strength is the crash's RMS after the filter. The maximum
        // keeps a new, weaker crash from cutting down one still sounding.
        crash_level_ = std::max(crash_level_, strength * std::sqrt(3 / noise_gain_));
        crash_decay_ = std::exp(-1 / ((0.02 + 0.18 * band_random(random_)) * rate_));
        next_crash_ = t + std::max(1.0, -std::log(std::max(band_random(random_), 1e-12)) / crash_rate);
      }
      if (crash_level_ > 0) {
        x += crash_level_ * (2 * band_random(random_) - 1);
        crash_level_ *= crash_decay_;
        // Ends the exponential tail, which otherwise would hold silent() at false long after it
        // can be heard.
        if (crash_level_ < 1e-6) crash_level_ = 0;
      }
      double y = filter(x) * level;
      // The gain drops within the same sample, so no peak gets past: a y of 1.4 sets it to 0.5 and
      // leaves as 0.7. Only afterwards does it creep back towards 1.
      if (std::abs(y) * limiter_gain_ > LIMIT) limiter_gain_ = LIMIT / std::abs(y);
      y *= limiter_gain_;
      limiter_gain_ += (1 - limiter_gain_) * limiter_release_;
      out[static_cast<std::size_t>(done + n)] = static_cast<float>(y);
    }
    position_ += count;
    done += count;
  }
}

}  // namespace kesmo::audio

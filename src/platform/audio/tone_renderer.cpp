#include "platform/audio/tone_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kesmo::audio {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double INF = std::numeric_limits<double>::infinity();
constexpr int W = ToneRenderer::STEP_HALF_WIDTH;
// Cut-off of the step, as a fraction of the sample rate: below Nyquist by
// the width of the window's transition band.
constexpr double CUTOFF = 0.40;
constexpr int PHASES = 64;  // table entries per sample
constexpr int TABLE_SIZE = 2 * W * PHASES + 1;

std::array<double, TABLE_SIZE> make_step_table() {
  // Integrate the Blackman-windowed sinc finely, keep every 8th point.
  constexpr int FINE = 8;
  const double dx = 1.0 / (PHASES * FINE);
  auto kernel = [](double x) {
    const double window = 0.42 + 0.5 * std::cos(PI * x / W) + 0.08 * std::cos(2 * PI * x / W);
    const double y = 2 * CUTOFF * x;
    const double sinc = y == 0 ? 1.0 : std::sin(PI * y) / (PI * y);
    return 2 * CUTOFF * sinc * window;
  };
  std::array<double, TABLE_SIZE> table{};
  double sum = 0;
  double previous = kernel(-W);
  for (int i = 1; i < TABLE_SIZE * FINE - FINE + 1; ++i) {
    const double value = kernel(-W + i * dx);
    sum += (previous + value) * dx / 2;
    previous = value;
    if (i % FINE == 0) table[i / FINE] = sum;
  }
  for (double& v : table) v /= sum;
  table[0] = 0;
  table[TABLE_SIZE - 1] = 1;
  return table;
}

const std::array<double, TABLE_SIZE>& step_table() {
  static const std::array<double, TABLE_SIZE> table = make_step_table();
  return table;
}

double raised_cosine(double u) {
  if (u <= -0.5) return 0;
  if (u >= 0.5) return 1;
  return 0.5 + 0.5 * std::sin(PI * u);
}

}  // namespace

double band_limited_step(double x) {
  if (x <= -W) return 0;
  if (x >= W) return 1;
  const auto& table = step_table();
  const double index = (x + W) * PHASES;
  const int i = static_cast<int>(index);
  const double frac = index - i;
  if (i >= TABLE_SIZE - 1) return 1;
  return table[i] + (table[i + 1] - table[i]) * frac;
}

ToneRenderer::ToneRenderer(double sample_rate, double ramp_seconds, float amplitude)
    : rate_(sample_rate),
      ramp_(ramp_seconds * sample_rate),
      sweep_ramp_(SWEEP_RAMP_SECONDS * sample_rate),
      amplitude_(amplitude),
      lead_(std::max(ramp_ / 2, static_cast<double>(W)) + 1),
      min_half_(1 / (2 * CUTOFF)) {
  step_table();
}

double ToneRenderer::place(double at, double& late) {
  // Changes keep their order even when their stamps do not; one that waits
  // for the change before it is late only by what the samples already
  // rendered add.
  const double wanted = std::max(at, last_at_);
  const double earliest = static_cast<double>(position_) + lead_;
  late = std::max(0.0, earliest - wanted);
  const double placed = std::max(wanted, earliest);
  last_at_ = placed;
  return placed;
}

ToneRenderer::Voice* ToneRenderer::open_tone() {
  for (Voice& v : voices_)
    if (v.open) return &v;
  return nullptr;
}

void ToneRenderer::close_voices(double at) {
  for (Voice& v : voices_) {
    if (v.open) {
      v.fall_at = at;
      v.open = false;
    } else if (v.sweep && v.end() > at) {
      v.fall_at = std::max(at - v.ramp / 2, v.rise_at);
    }
  }
}

void ToneRenderer::start_tone(double at, double half) {
  Voice v;
  v.rise_at = at;
  v.fall_at = INF;
  v.ramp = ramp_;
  v.open = true;
  v.last_half = half;
  if (half < min_half_) {  // all of it above the cut-off: nothing to hear
    v.half = 0;
    v.base = 0;
    v.next_step = INF;
  } else {
    // The wave rises at `at`; it runs from before the ramp starts.
    v.half = half;
    const double k0 = std::ceil((v.start() - W - at) / half);
    v.next_step = at + k0 * half;
    v.level_after = std::fmod(std::fabs(k0), 2.0) == 0 ? 1 : -1;
    v.base = -v.level_after;
  }
  voices_.push_back(std::move(v));
}

double ToneRenderer::tone_on(double at, double half_period) {
  double late = 0;
  const double placed = place(at, late);
  if (Voice* v = open_tone()) {
    if (half_period != v->last_half) {
      v->retunes.push_back({placed, half_period});
      v->last_half = half_period;
    }
    return late;
  }
  close_voices(placed);
  start_tone(placed, half_period);
  return late;
}

double ToneRenderer::tone_off(double at) {
  double late = 0;
  const double placed = place(at, late);
  if (Voice* v = open_tone()) {
    v->fall_at = placed;
    v->open = false;
  }
  return late;
}

double ToneRenderer::sweep(double at, std::span<const double> half_cycles) {
  double late = 0;
  const double placed = place(at, late);
  close_voices(placed);
  double t = placed;
  Voice v;
  v.sweep = true;
  for (double h : half_cycles) {
    v.flips.push_back(t);
    t += std::max(h, 0.0);
  }
  if (v.flips.empty() || t <= placed) return late;
  v.ramp = std::min(sweep_ramp_, (t - placed) / 2);
  v.rise_at = placed + v.ramp / 2;
  v.fall_at = t - v.ramp / 2;
  v.base = -1;  // the speaker bit starts cleared
  v.level_after = 1;
  v.next_step = v.flips[0];
  voices_.push_back(std::move(v));
  return late;
}

void ToneRenderer::generate(Voice& v, double until) {
  for (;;) {
    if (!v.retunes.empty() && v.retunes.front().at <= v.next_step && v.retunes.front().at < until) {
      const Retune r = v.retunes.front();
      v.retunes.erase(v.retunes.begin());
      const bool audible = r.half >= min_half_;
      if (v.half > 0) {
        if (audible) {  // keep the phase: finish the current half-cycle at the new rate
          const double progress = (r.at - (v.next_step - v.half)) / v.half;
          v.next_step = r.at + (1 - progress) * r.half;
          v.half = r.half;
        } else {
          v.steps.push_back({r.at, v.level_after});  // to level 0
          v.half = 0;
          v.next_step = INF;
        }
      } else if (audible) {
        v.steps.push_back({r.at, 1});
        v.level_after = -1;
        v.half = r.half;
        v.next_step = r.at + r.half;
      }
      continue;
    }
    if (v.next_step >= until) return;
    v.steps.push_back({v.next_step, 2 * v.level_after});
    v.level_after = -v.level_after;
    if (v.sweep) {
      ++v.next_flip;
      v.next_step = v.next_flip < v.flips.size() ? v.flips[v.next_flip] : INF;
    } else {
      v.next_step += v.half;
    }
  }
}

double ToneRenderer::envelope(const Voice& v, double t) const {
  double e = raised_cosine((t - v.rise_at) / v.ramp);
  if (v.fall_at != INF) e -= raised_cosine((t - v.fall_at) / v.ramp);
  return e;
}

void ToneRenderer::render(std::span<float> out) {
  const std::size_t n = out.size();
  const double first = static_cast<double>(position_);
  const double last = first + static_cast<double>(n) - 1;
  // Voice by voice over the block, each sample's sum taken in the same
  // order as sample by sample: the same samples, with the steps of a voice
  // walked once as a window instead of searched at every sample.
  sums_.assign(n, 0.0);
  for (Voice& v : voices_) {
    const double from = v.start() - W;
    if (n == 0 || last < from) continue;
    generate(v, last + W);
    std::size_t lo = 0;  // steps before lo are in v.base
    std::size_t hi = 0;  // steps from hi on lie a step's width or more ahead
    const std::size_t i0 = from <= first ? 0 : static_cast<std::size_t>(std::ceil(from - first));
    for (std::size_t i = i0; i < n; ++i) {
      const double t = first + static_cast<double>(i);
      while (lo < v.steps.size() && v.steps[lo].at <= t - W) v.base += v.steps[lo++].delta;
      hi = std::max(hi, lo);
      while (hi < v.steps.size() && v.steps[hi].at < t + W) ++hi;
      const double e = envelope(v, t);
      if (e <= 0) continue;
      double level = v.base;
      for (std::size_t j = lo; j < hi; ++j) level += v.steps[j].delta * band_limited_step(t - v.steps[j].at);
      sums_[i] += e * level;
    }
    v.steps.erase(v.steps.begin(), v.steps.begin() + static_cast<std::ptrdiff_t>(lo));
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<float>(std::clamp(sums_[i] * amplitude_, -1.0, 1.0));
  position_ += static_cast<std::int64_t>(n);
  const double done = static_cast<double>(position_);
  std::erase_if(voices_, [this, done](const Voice& v) {
    if (v.end() > done) return false;
    sound_end_ = std::max(sound_end_, v.end());
    return true;
  });
}

}  // namespace kesmo::audio

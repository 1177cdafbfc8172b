#include "hearing/air_copy.h"

#include <algorithm>
#include <cmath>

namespace kesmo {

namespace {

// A recording's first seconds teach the levels and the speed: enough for a
// dozen characters at the slowest speeds.
constexpr int LEARNT_SECONDS = 12;

// The decoder starts from the speed the listener hears.
DecoderTiming timing_for_dit(double dit_seconds) {
  const auto dit = static_cast<std::uint32_t>(std::max(1.0, dit_seconds * FINE_UNITS_PER_SECOND));
  return {dit, 3 * dit, dit, 3 * dit, 7 * dit};
}

// Floors for the decoder's gaps, in dits of the speed the listener measures
// (key-down to key-down, which a noisy mark barely moves): a few bad marks
// would otherwise pull the decoder's gaps down until every element read as
// a character of its own.
constexpr double LEAST_CHARACTER_GAP_DITS = 2.0;
constexpr double LEAST_WORD_GAP_DITS = 5.0;

}  // namespace

AirCopy::AirCopy(int sample_rate, ToneListener::EdgeSink edges)
    : rate_(sample_rate),
      finder_(sample_rate, {}),
      listener_(sample_rate,
                [this](bool down, FineTime at) {
                  poll(at);
                  guard_gaps();
                  if (down) {
                    decoder_.key_down(at);
                  } else {
                    decoder_.key_up(at);
                  }
                  if (edges_) edges_(down, at);
                }),
      decoder_([this] { return timing_for_dit(listener_.dit_seconds()); }),
      edges_(std::move(edges)) {}

void AirCopy::guard_gaps() {
  const double dit = listener_.dit_seconds() * FINE_UNITS_PER_SECOND;
  if (dit <= 0) return;
  decoder_.set_least_gaps(static_cast<std::uint32_t>(dit * LEAST_CHARACTER_GAP_DITS),
                          static_cast<std::uint32_t>(dit * LEAST_WORD_GAP_DITS));
}

void AirCopy::poll(FineTime now) {
  for (;;) {
    const int got = decoder_.poll(now);
    if (got == -1) return;
    if (const int n = kesmo::taken_back(got); n > 0) {
      for (int i = 0; i < n; ++i) {
        if (!heard_.empty()) {
          heard_.pop_back();
        } else {
          ++taken_back_;
        }
      }
      continue;
    }
    heard_.push_back({got > 32 && got < 127 ? static_cast<char>(got) : got == 32 ? ' ' : '*', now});
  }
}

void AirCopy::hear(std::span<const float> samples, FineTime first) {
  if (started_) {
    listener_.hear(samples, first);
    poll(listener_.heard_to());
    return;
  }
  finder_.hear(samples, first);
  // Kept: the last four seconds.
  const auto keep = static_cast<std::size_t>(rate_) * 4;
  if (kept_.empty()) kept_from_ = first;
  kept_.insert(kept_.end(), samples.begin(), samples.end());
  if (kept_.size() > keep) {
    const std::size_t drop = kept_.size() - keep;
    kept_.erase(kept_.begin(), kept_.begin() + static_cast<std::ptrdiff_t>(drop));
    const auto offset = static_cast<double>(samples.size()) - static_cast<double>(kept_.size());
    kept_from_ = first + static_cast<FineTime>(static_cast<std::int64_t>(
                             std::llround(offset * (static_cast<double>(FINE_UNITS_PER_SECOND) / rate_))));
  }
  // Started once the tone has been there long enough to learn its speed
  // (a few characters) from what is kept.
  if (finder_.strongest_pitch() <= 0) {
    found_for_ = 0;
    return;
  }
  found_for_ += samples.size();
  if (found_for_ >= static_cast<std::size_t>(rate_) * 5 / 2) start_from_kept();
}

void AirCopy::start_from_kept() {
  const double pitch = finder_.strongest_pitch();
  if (pitch <= 0) return;
  started_ = true;
  listener_.start_at_pitch(pitch);
  listener_.learn_from(kept_);
  listener_.hear(kept_, kept_from_);
  std::vector<float>().swap(kept_);
  poll(listener_.heard_to());
}

void AirCopy::set_pitch(double hz) {
  listener_.set_pitch(hz);
  if (hz > 0) {
    started_ = true;
    std::vector<float>().swap(kept_);
  }
}

void AirCopy::start_learnt(double pitch, std::span<const float> samples) {
  started_ = true;
  std::vector<float>().swap(kept_);
  if (pitch > 0) listener_.start_at_pitch(pitch);
  if (pitch > 0) listener_.learn_from(samples);
}

void AirCopy::finish(FineTime at) {
  if (!started_) start_from_kept();
  if (!started_) return;
  listener_.stop(at);
  // Long enough after the last mark for a word space.
  FineTime deadline = 0;
  FineTime now = at;
  for (int i = 0; i < 4 && decoder_.next_deadline(now, deadline); ++i) {
    now = deadline;
    poll(now);
  }
}

std::vector<HeardCharacter> AirCopy::take() {
  std::vector<HeardCharacter> out;
  out.swap(heard_);
  return out;
}

std::vector<HeardCharacter> copy_recording(std::span<const float> samples, int sample_rate, double user_pitch) {
  // A first listening, to the first half minute, finds the pitch, so that
  // the copy begins with the first character.
  double pitch = user_pitch;
  if (pitch <= 0) {
    ToneListener finder(sample_rate, {});
    const std::size_t part = std::min<std::size_t>(samples.size(), static_cast<std::size_t>(sample_rate) * 30);
    finder.hear(samples.first(part), 0);
    pitch = finder.strongest_pitch();
  }
  AirCopy copy(sample_rate);
  if (user_pitch > 0) copy.set_pitch(user_pitch);
  copy.start_learnt(pitch, samples.first(std::min<std::size_t>(samples.size(), static_cast<std::size_t>(sample_rate) * LEARNT_SECONDS)));
  const double fine_per_sample = static_cast<double>(FINE_UNITS_PER_SECOND) / sample_rate;
  std::vector<HeardCharacter> text;
  int taken_back = 0;
  // What the decoder takes back of what was taken goes from the text too.
  auto gather = [&] {
    for (; taken_back < copy.taken_back_count(); ++taken_back) {
      if (!text.empty()) text.pop_back();
    }
    for (const HeardCharacter& c : copy.take()) text.push_back(c);
  };
  const std::size_t chunk = 4096;
  for (std::size_t i = 0; i < samples.size(); i += chunk) {
    const std::size_t n = std::min(chunk, samples.size() - i);
    copy.hear(samples.subspan(i, n), static_cast<FineTime>(std::llround(i * fine_per_sample)));
    gather();
  }
  copy.finish(static_cast<FineTime>(std::llround(samples.size() * fine_per_sample)));
  gather();
  return text;
}

}  // namespace kesmo

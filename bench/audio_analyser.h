// Finds the marks and gaps of a keyed tone in recorded audio.
//
// The envelope is the mean of |x| over a window of whole tone periods,
// centred on each sample, so a ramp that is symmetric about its edge crosses
// half the steady level exactly at the edge; the crossing is interpolated
// between samples.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kesmo::bench {

struct Edge {
  double sample = 0;  // fractional sample position
  bool rising = false;
};

struct AnalyserOptions {
  double sample_rate = 48'000;
  double tone_hz = 880;       // sets the envelope window
  int periods = 4;            // window length in tone periods
  double threshold = 0.5;     // of the steady level
};

// Edges in order, starting with a rising one. The steady level is taken as
// the median envelope over the samples above a quarter of the peak.
std::vector<Edge> find_edges(std::span<const float> samples, const AnalyserOptions& options);

// The marks of one tone among others (the sidetone beside the band's
// stations): the tone at `tone_hz` demodulated and averaged over 25 ms,
// which takes out whatever lies a multiple of 40 Hz away, its half-level
// crossings as rising and falling edges in pairs; `full` is its steady
// amplitude. A wiggle of noise at a crossing (a gap under 5 ms, a mark
// under 10 ms) is neither mark nor gap.
std::vector<Edge> tone_marks(std::span<const float> samples, double sample_rate, double tone_hz, double full);

// Samples to fine-time units (1/1,193,180 s).
double samples_to_fine(double samples, double sample_rate);

// Intervals between successive edges in fine-time units: mark, gap, mark, ...
std::vector<double> intervals_fine(const std::vector<Edge>& edges, double sample_rate);

}  // namespace kesmo::bench

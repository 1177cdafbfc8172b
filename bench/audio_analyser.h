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

// Samples to fine-time units (1/1,193,180 s).
double samples_to_fine(double samples, double sample_rate);

// Intervals between successive edges in fine-time units: mark, gap, mark, ...
std::vector<double> intervals_fine(const std::vector<Edge>& edges, double sample_rate);

}  // namespace kesmo::bench

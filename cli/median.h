// The median of a run of timing samples, the figure every bench timing
// reports (bench_command.cpp, bench_viewer.cpp).
#pragma once

#include <algorithm>
#include <vector>

namespace cli {

// The middle sample, or the mean of the two middle ones; 0 for none.
inline double median(std::vector<double> samples) {
  if (samples.empty()) return 0;
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

}  // namespace cli

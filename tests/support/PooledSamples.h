#pragma once
// Samples (latencies) taken by every thread of a benchmark run, pooled, so that a percentile is
// of the run's samples together: the mean of the threads' own percentiles hides a thread whose
// samples were all slow.
#include <algorithm>
#include <cstddef>
#include <mutex>
#include <vector>

namespace orv::test {

class PooledSamples {
 public:
  // Adds one thread's samples. The run's last thread of `threads` to add gets all the samples
  // back, sorted, and the pool empties for the next run; every other thread gets none.
  std::vector<double> Add(const std::vector<double>& mine, int threads) {
    std::lock_guard l(lock_);
    all_.insert(all_.end(), mine.begin(), mine.end());
    if (++in_ < threads) return {};
    std::vector<double> out;
    out.swap(all_);
    in_ = 0;
    std::sort(out.begin(), out.end());
    return out;
  }

 private:
  std::mutex lock_;
  std::vector<double> all_;
  int in_ = 0;
};

// The q quantile (0..1) of sorted samples, the nearest rank below; 0 for none.
inline double Percentile(const std::vector<double>& sorted, double q) {
  if (sorted.empty()) return 0;
  const auto at = static_cast<std::size_t>(static_cast<double>(sorted.size()) * q);
  return sorted[std::min(sorted.size() - 1, at)];
}

}  // namespace orv::test

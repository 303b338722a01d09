#pragma once
// Timing helpers shared by the benchmarks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace brn::bench {

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

template <typename F>
double timeOnce(F&& f) {
  const auto a = Clock::now();
  f();
  return seconds(a, Clock::now());
}

// The median wall time of `runs` calls of f.
template <typename F>
double medianTime(int runs, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < runs; ++i) t.push_back(timeOnce(f));
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The value at fraction q (0..1) of sorted values, interpolated.
inline double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  const double pos = q * double(v.size() - 1);
  const size_t lo = size_t(pos);
  const size_t hi = std::min(lo + 1, v.size() - 1);
  return v[lo] + (v[hi] - v[lo]) * (pos - double(lo));
}

// Two pieces of work timed in alternating pairs, so that both meet the same
// machine load; the first `warmup` pairs (file cache, allocator) are dropped.
struct PairedTimes {
  std::vector<double> a, b, ratios; // ratio = a / b for each pair
  double medianA() const { return quantile(a, 0.5); }
  double medianB() const { return quantile(b, 0.5); }
  double ratio() const { return quantile(ratios, 0.5); }
  double q1() const { return quantile(ratios, 0.25); }
  double q3() const { return quantile(ratios, 0.75); }
  double min() const { return quantile(ratios, 0); }
  double max() const { return quantile(ratios, 1); }
};

template <typename A, typename B>
PairedTimes pairedTimes(int warmup, int pairs, A&& a, B&& b) {
  PairedTimes out;
  for (int i = 0; i < warmup + pairs; ++i) {
    // Which side goes first alternates too, so neither always follows the other.
    double ta, tb;
    if (i % 2 == 0) {
      ta = timeOnce(a);
      tb = timeOnce(b);
    } else {
      tb = timeOnce(b);
      ta = timeOnce(a);
    }
    if (i < warmup) continue;
    out.a.push_back(ta);
    out.b.push_back(tb);
    out.ratios.push_back(ta / tb);
  }
  return out;
}

// "1.23x  IQR 1.20-1.27  min-max 1.15-1.40  (goal ...)"
inline void printPairedRatio(const char* what, const PairedTimes& t, const char* goal) {
  std::printf("%-50s %5.2fx  IQR %4.2f-%4.2f  min-max %4.2f-%4.2f  (%zu pairs; goal %s)\n", what, t.ratio(), t.q1(),
              t.q3(), t.min(), t.max(), t.ratios.size(), goal);
}

} // namespace brn::bench

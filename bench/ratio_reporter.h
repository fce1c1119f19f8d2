// A console reporter that also keeps each benchmark's throughput (the median
// when repetitions are asked for), so that a benchmark program can print our
// speed as a ratio to the peer's measured in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tollvane::bench {

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      const auto rate = run.counters.find("bytes_per_second");
      if (run.error_occurred || rate == run.counters.end()) continue;
      const std::string name = run.run_name.function_name;
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = rate->second;
      } else {
        singles_[name] = rate->second;
      }
    }
  }

  // Bytes per second of benchmark `name`, or 0 when it did not run.
  double Throughput(const std::string& name) const {
    if (const auto m = medians_.find(name); m != medians_.end()) return m->second;
    if (const auto s = singles_.find(name); s != singles_.end()) return s->second;
    return 0;
  }

  // Prints "`text`: ours / peer" when both ran.
  void PrintRatio(const std::string& ours, const std::string& peer, const char* text) const {
    const double a = Throughput(ours);
    const double b = Throughput(peer);
    if (a > 0 && b > 0) std::printf("%s: %.2f\n", text, a / b);
  }

 private:
  std::map<std::string, double> medians_;
  std::map<std::string, double> singles_;
};

}  // namespace tollvane::bench

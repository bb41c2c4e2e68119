/*
 * Extends the console reporter to print speed ratios. ReportRuns records each benchmark's CPU time
 * by name, and for each run labelled "ref=NAME" it records NAME as that run's reference. Finalize,
 * called after all runs, prints each benchmark's time divided by its reference's. RunWithRatios
 * runs the selected benchmarks through this reporter.
 */
#include "ratio_reporter.h"

#include <cstdio>

namespace quillon::bench {

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // With repetitions, keep the median; without, the single run.
    const bool isMedian = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (run.run_type == Run::RT_Aggregate && !isMedian) continue;
    const std::string name = run.run_name.str();
    // Later repetitions keep the first repetition's time, and the median, reported after them,
    // overwrites it.
    if (run.run_type == Run::RT_Iteration && time_.count(name)) continue;
    time_[name] = run.GetAdjustedCPUTime();
    const std::string& label = run.report_label;
    if (label.rfind("ref=", 0) == 0 && (isMedian || run.run_type == Run::RT_Iteration)) {
      bool known = false;
      for (const auto& p : pairs_) known = known || p.first == name;
      if (!known) pairs_.emplace_back(name, label.substr(4));
    }
  }
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n%-44s %12s  %s\n", "benchmark", "ratio", "reference");
  for (const auto& [name, ref] : pairs_) {
    const auto a = time_.find(name), b = time_.find(ref);
    // Pairs whose time is missing, or whose reference time is zero, are skipped; 3.0 against 1.5
    // prints 2.00x.
    if (a == time_.end() || b == time_.end() || b->second <= 0) continue;
    std::printf("%-44s %11.2fx  %s\n", name.c_str(), a->second / b->second, ref.c_str());
  }
  std::fflush(stdout);
}

int RunWithRatios(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace quillon::bench

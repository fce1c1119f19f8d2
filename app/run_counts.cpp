/*
 * Builds the counts line from the shared summary wording and adds the notes that only an ended run
 * needs.
 */
#include "app/run_counts.h"

#include "generator/run_outcomes.h"

namespace tollvane {

std::string RunningCountsText(const TGenerationSummary& counts, bool update) {
  return CountsText(counts, cfRunning, update);
}

std::string FinalCountsText(const TGenerationSummary& summary, bool update) {
  std::string text = CountsText(summary, cfRun, update);
  if (summary.InputsCut > 0) {
    text += summary.InputsCut == 1 ? "; an input ends at a Ctrl-Z, the bytes after it ignored"
                                   : "; both inputs end at a Ctrl-Z, the bytes after it ignored";
  }
  // Added last, so it follows the note on cut inputs: "...ignored (stopped)".
  return text + std::string(UnfinishedText(summary, " (stopped)"));
}

}  // namespace tollvane

// The counts line of the window: what a run has done so far, and after it
// what it did, in the words of the command line's --summary.
//
//   during a run:   "N files written, R lines rejected"
//                   updating: "N files written, U updated, C unchanged, R lines rejected"
//   after it:       the same, then ", F files not written, E files existed", and
//                   " (stopped)", " (run aborted)" or " (not synced to disk)"
//                   for a run that did not end with "# Done ! "; where a Ctrl-Z
//                   cut the template or the list, "; an input ends at a Ctrl-Z,
//                   the bytes after it ignored" ("both inputs") before that
//
// "1 file", "1 line" in the singular: the totals and their words are the
// summary rows of generator/run_outcomes.h.
#pragma once

#include <string>

#include "generator/generation_run.h"

namespace tollvane {

std::string RunningCountsText(const TGenerationSummary& counts, bool update);
std::string FinalCountsText(const TGenerationSummary& summary, bool update);

}  // namespace tollvane

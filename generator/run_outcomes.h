// The outcomes of a run, one row each: what the run counts an event in, what
// a report calls it, whether it is an entry of the list with its device file,
// and what standard error says of it. The run (generation_run.cpp), the
// command line's printing and its JSON report (cli/run_report.cpp,
// cli/json_report.cpp) and the window's counts (app/run_counts.cpp) read
// these rows and nothing else of an outcome: a new outcome is one more row,
// and, for a new total, one more row of the summary.
//
// The summary line, the totals in this order, each after its number:
//   run:      "N files written, U updated, C unchanged, R lines rejected,
//              F files not written, E files existed"
//   dry run:  "N files to write, ..., F files cannot be written, E files exist"
//              (updating: "N to write, U to update, C unchanged, ...")
// "updated" and "unchanged" only where the run updates; "1 file", "1 line",
// "1 file exists" in the singular. While a run goes, a window shows the
// totals up to "rejected".
//
// A report's name of an outcome is plain text ("written", "too_long"): the
// JSON report's "outcome", kept here so that the table stays one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "generator/device_file_store.h"
#include "generator/generation_run.h"

namespace tollvane {

// What standard error says of an event: "<Subject>: <Text>".
struct TOutcomeNote {
  std::string Subject;  // the file or folder it is about
  std::string Text;
};

struct TRunOutcome {
  TRunEventKind Kind;
  // The store's answer the outcome stands for, for an entry's device file.
  std::optional<TWriteStatus> Status;
  // The total of TGenerationSummary it adds one to; nullptr for none.
  int TGenerationSummary::*Count;
  // Its name in a report, "" where a report has no entry for it.
  std::string_view Name;
  // An entry of the list with its device file: MacAddress, MacKey and Path
  // tell which.
  bool Entry;
  // What standard error says of it; nullptr where it says nothing.
  TOutcomeNote (*Note)(const TRunEvent& event);
};

const TRunOutcome& OutcomeOf(TRunEventKind kind);
// The row of an entry whose device file the store answered `status` for.
const TRunOutcome& OutcomeOf(TWriteStatus status);

// What standard error says of `event`, if anything (Text empty).
TOutcomeNote NoteOf(const TRunEvent& event);

// The summary line's totals, in their order.
enum TCountsForm {
  cfRun,      // what a run did
  cfDryRun,   // what the run would do
  cfRunning,  // what a run has done so far: up to the lines rejected
};
std::string CountsText(const TGenerationSummary& summary, TCountsForm form, bool update);

// What follows the totals of a run that did not end with "# Done ! ":
// " (not synced to disk)", `stopped` for a run stopped on request, or
// " (run aborted)"; "" for one that did.
std::string_view UnfinishedText(const TGenerationSummary& summary, std::string_view stopped);

// A count as the messages give it: 2841 as "2,841".
std::string Grouped(std::uint64_t number);

}  // namespace tollvane

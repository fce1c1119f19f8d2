// What tollvane-cli says of a generate or check run beside its log, from the
// run's events and totals (generator/run_outcomes.h):
//   - as they happen, on standard error, what each event's row says of it
//     (NoteOf), except for a failure that ends the run, which is said with
//     the run's error (RunEndingFailure); with --quiet every message the run
//     logs; every event to the JSON report (cli/json_report.h);
//   - the progress line (cli/progress_line.h), and the stop signals asked
//     between entries (platform/stop_signals.h);
//   - at the end, the summary line (--summary, check), the telephones with
//     more than one entry, the files to be updated (--list-changes) and the
//     device files outside the list (--orphans).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_report.h"
#include "cli/messages.h"
#include "cli/progress_line.h"
#include "generator/device_file_store.h"
#include "generator/generation_run.h"
#include "generator/mac_table.h"

namespace tollvane::cli {

// The summary line on standard error: the totals (CountsText), then
// " (not synced to disk)", " (interrupted)" or " (run aborted)" for a run
// that did not end with "# Done ! ".
void PrintSummary(const TGenerationSummary& summary, bool dryRun, bool update);

// What check keeps of a run's entries for its report.
struct TEntryRecords {
  bool Repeats = false;  // the number of entries of each telephone
  bool Changes = false;  // the device files replaced, in the order of the list
};

class TCommandObserver final : public TGenerationObserver {
 public:
  TCommandObserver(bool quiet, TEntryRecords records, TJsonReport* json, TProgressLine& progress)
      : quiet_(quiet), records_(records), json_(json), progress_(progress) {}

  void OnProgress(const TRunProgress& progress) override;
  bool StopRequested() override;
  void OnEvent(const TRunEvent& event) override;
  void OnCutShort(const TGenerationSummary& soFar) override { cutShort_ = soFar; }

  // The totals of a run an exception ended, up to it.
  const std::optional<TGenerationSummary>& CutShort() const { return cutShort_; }
  // The device file whose failure ended the run (TRunEvent::EndsRun) and
  // why, as its row says it; none where no entry ended it.
  const std::optional<TFailure>& RunEndingFailure() const { return runEndingFailure_; }

  // The telephones with more than one entry, in the order of their MAC
  // addresses in one case: found when asked, once the run has ended.
  std::vector<TRepeatedMac> Repeated();
  // The device files replaced, one path a line, in the order of the list.
  void PrintChanges() const;

 private:
  void CountEntry(const TRunEvent& event);

  bool quiet_;
  TEntryRecords records_;
  TJsonReport* json_;
  TProgressLine& progress_;
  TMacTally entries_;  // every entry's MAC address, in the order of the list
  // Per MAC address of another form in one case: its entries and spellings.
  std::map<std::string, TRepeatedMac> otherEntries_;
  std::vector<std::string> changes_;
  std::optional<TGenerationSummary> cutShort_;
  std::optional<TFailure> runEndingFailure_;
};

// The telephones of `repeated` (TCommandObserver::Repeated) on standard
// error; with `spelledApart`, only those the list spells in more than one
// way, which the log does not tell of.
void PrintRepeated(const std::vector<TRepeatedMac>& repeated, bool spelledApart = false);

// The device files of the output folder that no entry of the list names, as
// the run's `store` knows the names (TDeviceFileStore::Handled), on standard
// error and into `json`.
void PrintOrphans(const TGenerationSettings& settings, bool completed,
                  const TDeviceFileStore& store, TJsonReport* json);

}  // namespace tollvane::cli

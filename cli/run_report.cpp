/*
 * Collects what a run reports through its observer calls and prints it, partly at once and partly
 * after the end. OnEvent passes each event to the JSON report, prints its note and keeps the entry
 * and change records that were asked for; OnProgress feeds the progress line. Once the run is
 * over, Repeated turns the counts into a list for PrintRepeated, PrintChanges writes out the kept
 * paths, and PrintOrphans sets the output folder against the names the store handled.
 */
#include "cli/run_report.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "cli/terminal_text.h"
#include "generator/device_file_name.h"
#include "generator/orphan_files.h"
#include "generator/run_outcomes.h"
#include "platform/file_access.h"
#include "platform/file_names.h"
#include "platform/stop_signals.h"

namespace tollvane::cli {

void PrintSummary(const TGenerationSummary& summary, bool dryRun, bool update) {
  const std::string text = CountsText(summary, dryRun ? cfDryRun : cfRun, update) +
                           std::string(UnfinishedText(summary, " (interrupted)"));
  std::fprintf(stderr, "%s\n", text.c_str());
}

void TCommandObserver::OnProgress(const TRunProgress& progress) {
  progress_.Report({.BytesRead = progress.ListBytesRead,
                    .Size = progress.ListSize,
                    .Units = static_cast<std::uint64_t>(progress.LinesRead),
                    .Taken = static_cast<std::uint64_t>(progress.Counts.FilesWritten +
                                                        progress.Counts.FilesUpdated),
                    .Rejected = static_cast<std::uint64_t>(progress.Counts.LinesRejected)});
}

// A stop signal (platform/stop_signals.h) ends the run between entries.
bool TCommandObserver::StopRequested() { return TStopSignals::Received() != 0; }

void TCommandObserver::OnEvent(const TRunEvent& event) {
  if (json_ != nullptr) json_->OnEvent(event);
  if (quiet_ && !event.Message.empty()) WriteText(stderr, event.Message);
  TOutcomeNote note = NoteOf(event);
  if (event.EndsRun) {  // said with the run's error
    runEndingFailure_ = TFailure{std::move(note.Subject), std::move(note.Text)};
  } else if (!note.Text.empty()) {
    PrintFailure(note.Subject, note.Text);
  }
  // Events that stand for no entry end here, after their note, and stay out of both records.
  if (!OutcomeOf(event.Kind).Entry) return;
  // An event marked RepeatsEntry must not raise a telephone's number of entries.
  if (records_.Repeats && !event.RepeatsEntry) CountEntry(event);
  if (records_.Changes && event.Kind == reUpdated) changes_.emplace_back(event.Path);
}

// One more entry of the telephone of `event`. A million telephones fit in
// 8 MB: each entry is kept as its 8-byte key (TMacTally), and those listed
// more than once are found at the end.
void TCommandObserver::CountEntry(const TRunEvent& event) {
  const std::string_view mac = event.MacAddress;
  const std::uint64_t key = event.MacKey;
  if (key == 0) {  // a block list's address of fewer digits
    // Keyed by the folded address but holding the first spelling: "00AB" and then "00ab" share one
    // record with Mac "00AB", Entries 2 and both spellings.
    auto [it, added] =
        otherEntries_.try_emplace(FoldCase(mac), TRepeatedMac{std::string(mac), 0, {}});
    ++it->second.Entries;
    std::vector<std::string>& spellings = it->second.Spellings;
    if (std::find(spellings.begin(), spellings.end(), mac) == spellings.end()) {
      spellings.emplace_back(mac);
    }
  } else {
    entries_.Add(key);
  }
}

// Merges both tallies in a map keyed by the folded address, which also gives the list its order.
std::vector<TRepeatedMac> TCommandObserver::Repeated() {
  std::map<std::string, TRepeatedMac> repeated;
  for (const TMacTally::TRepeat& entry : entries_.Repeats()) {
    // The first spelling names the telephone; PrintRepeated relies on that and starts its "also
    // as" at index 1.
    TRepeatedMac mac{MacOfKey(entry.Spellings.front()), entry.Entries, {}};
    for (const std::uint64_t spelling : entry.Spellings)
      mac.Spellings.push_back(MacOfKey(spelling));
    repeated.try_emplace(FoldCase(mac.Mac), std::move(mac));
  }
  for (const auto& [folded, entry] : otherEntries_) {
    // otherEntries_ holds addresses seen once too, so they are dropped here; the entry is copied,
    // which leaves the member as it was.
    if (entry.Entries > 1) repeated.try_emplace(folded, entry);
  }
  std::vector<TRepeatedMac> list;
  for (auto& [folded, mac] : repeated) list.push_back(std::move(mac));
  return list;
}

void PrintRepeated(const std::vector<TRepeatedMac>& repeated, bool spelledApart) {
  bool any = false;
  for (const TRepeatedMac& mac : repeated) {
    if (spelledApart && mac.Spellings.size() < 2) continue;
    std::string also;
    for (std::size_t i = 1; i < mac.Spellings.size(); ++i) {
      // Spellings A, B and C give " (also as B, C)" after the name A; a single spelling leaves
      // `also` empty.
      also += (also.empty() ? " (also as " : ", ") + mac.Spellings[i];
    }
    if (!also.empty()) also += ")";
    WriteText(stderr, "MAC address " + mac.Mac + " has " + std::to_string(mac.Entries) +
                          " entries in the list" + also + "\n");
    any = true;
  }
  // With `spelledApart`, finding nothing is passed over in silence.
  if (!any && !spelledApart) std::fprintf(stderr, "No MAC address occurs more than once.\n");
}

void TCommandObserver::PrintChanges() const {
  for (const std::string& path : changes_) WriteText(stderr, path + "\n");
}

void PrintOrphans(const TGenerationSettings& settings, bool completed,
                  const TDeviceFileStore& store, TJsonReport* json) {
  // Entries the run never reached are not among the handled names, so their files would pass for
  // orphans.
  if (!completed) {
    std::fprintf(stderr, "The run was cut short: device files outside the list are not listed.\n");
    return;
  }
  const THandledDeviceFiles none;
  // Handled may give null; the empty set then takes its place.
  const THandledDeviceFiles* listed = store.Handled();
  std::vector<std::string> orphans;
  if (const int error = FindOrphanDeviceFiles(settings, listed ? *listed : none, orphans)) {
    const std::string folder = DeviceFileFolderOf(settings).Folder;
    PrintFailure(FolderName(folder), "cannot be listed: " + ErrorText(error));
    return;
  }
  for (const std::string& path : orphans) {
    WriteText(stderr, "Device file " + path + " is not in the list\n");
  }
  if (orphans.empty()) std::fprintf(stderr, "No device file outside the list.\n");
  // Reached only when the folder could be listed: an empty result is set as an empty list, while a
  // failure sets nothing.
  if (json != nullptr) json->SetOrphans(orphans);
}

}  // namespace tollvane::cli

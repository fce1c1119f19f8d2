/*
 * Turns run events and totals into words from two tables. OutcomeOf finds a row of kOutcomes by
 * the event's kind, used directly as an index, or by a write status through kRowOfStatus; NoteOf
 * then calls the row's Note function, if it has one. CountsText walks kSummaryCounts in order to
 * build the summary line. The lookups check nothing at run time: compile-time assertions hold the
 * order of the rows and the mapping of the statuses.
 */
#include "generator/run_outcomes.h"

#include <array>
#include <cerrno>

#include "crypto/device_file.h"
#include "generator/device_file_store.h"
#include "generator/template_text.h"
#include "platform/file_access.h"
#include "platform/file_names.h"

namespace tollvane {

namespace {

// "1 file", "2 files".
std::string Count(std::size_t count, std::string_view one, std::string_view many) {
  // Only 1 takes the singular, so a total of 0 reads "0 files".
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// An input as standard error names it: the list from standard input as that.
std::string InputName(std::string_view path) {
  return path == "-" ? "standard input" : std::string(path);
}

TOutcomeNote TemplateUnreadable(const TRunEvent& event) {
  // EFBIG means the template went over kMaxTemplateBytes. The shift by 20 turns that limit from
  // bytes into MiB: 16 << 20 gives 16 in the text.
  return {std::string(event.Path), event.Error == EFBIG
                                       ? "larger than " + std::to_string(kMaxTemplateBytes >> 20) +
                                             " MiB, the most a template may hold"
                                       : RegularFileErrorText(event.Error)};
}

TOutcomeNote MacListUnreadable(const TRunEvent& event) {
  return {std::string(event.Path), ErrorText(event.Error)};
}

// A file it may not read, or another user's: why it stays.
TOutcomeNote Existed(const TRunEvent& event) {
  // With no error the file merely exists already, and the empty note leaves nothing to say.
  if (event.Error == 0) return {};
  return {std::string(event.Path), ErrorText(event.Error)};
}

TOutcomeNote Failed(const TRunEvent& event) {
  // An error of 0 has no system text to look up, so fixed words stand in for it.
  return {std::string(event.Path), event.Error != 0 ? ErrorText(event.Error) : "cannot be created"};
}

TOutcomeNote TooLong(const TRunEvent& event) {
  return {std::string(event.Path), TooLongReason(nullptr, event.Limit)};
}

TOutcomeNote SyncFailed(const TRunEvent& event) {
  return {FolderName(event.Path), SyncFailureReason(event.Error)};
}

// "the text ends at the Ctrl-Z at byte 100; 2,841 bytes after it are ignored".
TOutcomeNote InputCut(const TRunEvent& event) {
  const TCtrlZCut& cut = event.Cut;
  return {InputName(event.Path),
          "the text ends at the Ctrl-Z at byte " + Grouped(cut.At) + "; " + Grouped(cut.Ignored) +
              (cut.Ignored == 1 ? " byte after it is ignored" : " bytes after it are ignored")};
}

TOutcomeNote LineHeldCR(const TRunEvent& event) {
  return {InputName(event.Path), "line " + std::to_string(event.LineNumber) +
                                     " holds a CR (0x0D) that ends no line, which is dropped"};
}

TOutcomeNote LineHeldNul(const TRunEvent& event) {
  return {InputName(event.Path), "line " + std::to_string(event.LineNumber) +
                                     " holds a NUL byte (0x00), which is taken as it stands"};
}

TOutcomeNote TemporariesRemoved(const TRunEvent& event) {
  // `Limit` carries the number of files removed here, not a limit as in TooLong.
  return {FolderName(event.Path),
          "removed " + Count(event.Limit, "hidden temporary file", "hidden temporary files") +
              " left by runs that did not finish"};
}

using S = TGenerationSummary;

// A row's position must equal the value of its Kind. A Status may stand in one row only, since
// RowsOfStatuses would keep the last one. Several rows may share a total: reTooLong, reRejected
// and reAborted all add to LinesRejected, yet only the first is an entry with a device file.
constexpr TRunOutcome kOutcomes[] = {
    {reWritten, wsWritten, &S::FilesWritten, "written", true, nullptr},
    {reExisted, wsExists, &S::FilesExisting, "exists", true, Existed},
    {reFailed, wsFailed, &S::FilesFailed, "failed", true, Failed},
    {reTooLong, wsTooLong, &S::LinesRejected, "too_long", true, TooLong},
    {reRejected, std::nullopt, &S::LinesRejected, "rejected", false, nullptr},
    {reAborted, std::nullopt, &S::LinesRejected, "rejected", false, nullptr},
    {reTemplateUnreadable, std::nullopt, &S::InputsMissing, "", false, TemplateUnreadable},
    {reMacListUnreadable, std::nullopt, &S::InputsMissing, "", false, MacListUnreadable},
    {reUpdated, wsUpdated, &S::FilesUpdated, "updated", true, nullptr},
    {reUnchanged, wsUnchanged, &S::FilesUnchanged, "unchanged", true, nullptr},
    {reSyncFailed, std::nullopt, nullptr, "", false, SyncFailed},  // SyncError holds its error
    {reTemplateCut, std::nullopt, &S::InputsCut, "", false, InputCut},
    {reMacListCut, std::nullopt, &S::InputsCut, "", false, InputCut},
    {reLineHeldCR, std::nullopt, nullptr, "", false, LineHeldCR},
    {reLineHeldNul, std::nullopt, nullptr, "", false, LineHeldNul},
    {reTemporariesRemoved, std::nullopt, nullptr, "", false, TemporariesRemoved},
};

// Compares each row's Kind with its index, so that a row put in the wrong place stops the build
// rather than giving an event another outcome's total and words.
constexpr bool RowsInKindOrder() {
  for (std::size_t i = 0; i < std::size(kOutcomes); ++i) {
    if (kOutcomes[i].Kind != static_cast<TRunEventKind>(i)) return false;
  }
  return true;
}
static_assert(RowsInKindOrder(), "one row per event kind, in the order of TRunEventKind");

// The row of each write status, by its value.
constexpr std::size_t kWriteStatuses = wsUnchanged + 1;
// Inverts the Status column: wsTooLong maps to 3 and wsUpdated to 8, the positions of their rows.
// Rows without a Status are passed over.
constexpr std::array<std::size_t, kWriteStatuses> RowsOfStatuses() {
  std::array<std::size_t, kWriteStatuses> rows{};
  // One past the last row marks a status that no row has claimed; 0 could not, being the row of
  // reWritten.
  rows.fill(std::size(kOutcomes));
  for (std::size_t i = 0; i < std::size(kOutcomes); ++i) {
    if (kOutcomes[i].Status) rows[*kOutcomes[i].Status] = i;
  }
  return rows;
}
constexpr std::array<std::size_t, kWriteStatuses> kRowOfStatus = RowsOfStatuses();

constexpr bool EveryStatusHasARow() {
  for (const std::size_t row : kRowOfStatus) {
    // The test for the unclaimed mark comes first, as that value must not be used as an index.
    if (row == std::size(kOutcomes) || !kOutcomes[row].Entry) return false;
  }
  return true;
}
static_assert(EveryStatusHasARow(), "every answer of the store is an entry's outcome");

// A total of the summary line: the words after its number.
struct TCountWords {
  std::string_view One, Many;
};
struct TSummaryCount {
  // A pointer to member lets one loop in CountsText read whichever total the row names.
  int TGenerationSummary::*Count;
  TCountWords Done;          // after a run
  TCountWords ToDo;          // after a dry run
  TCountWords ToDoUpdating;  // after a dry run that updates, where not ToDo
  bool UpdatingOnly;         // shown only where the run updates
  bool WhileRunning;         // shown while the run goes
};

constexpr TSummaryCount kSummaryCounts[] = {
    {&S::FilesWritten,
     {"file written", "files written"},
     {"file to write", "files to write"},
     {"to write", "to write"},
     false,
     true},
    {&S::FilesUpdated, {"updated", "updated"}, {"to update", "to update"}, {}, true, true},
    {&S::FilesUnchanged, {"unchanged", "unchanged"}, {"unchanged", "unchanged"}, {}, true, true},
    {&S::LinesRejected,
     {"line rejected", "lines rejected"},
     {"line rejected", "lines rejected"},
     {},
     false,
     true},
    {&S::FilesFailed,
     {"file not written", "files not written"},
     {"file cannot be written", "files cannot be written"},
     {},
     false,
     false},
    {&S::FilesExisting,
     {"file existed", "files existed"},
     {"file exists", "files exist"},
     {},
     false,
     false},
};

}  // namespace

const TRunOutcome& OutcomeOf(TRunEventKind kind) { return kOutcomes[kind]; }

const TRunOutcome& OutcomeOf(TWriteStatus status) { return kOutcomes[kRowOfStatus[status]]; }

TOutcomeNote NoteOf(const TRunEvent& event) {
  const TRunOutcome& outcome = OutcomeOf(event.Kind);
  return outcome.Note != nullptr ? outcome.Note(event) : TOutcomeNote{};
}

// Totals of 0 are shown too: 2 written and 1 rejected, without updating, give "2 files written, 1
// line rejected, 0 files not written, 0 files existed".
std::string CountsText(const TGenerationSummary& summary, TCountsForm form, bool update) {
  std::string text;
  for (const TSummaryCount& count : kSummaryCounts) {
    if ((count.UpdatingOnly && !update) || (form == cfRunning && !count.WhileRunning)) continue;
    TCountWords words = form == cfDryRun ? count.ToDo : count.Done;
    if (form == cfDryRun && update && !count.ToDoUpdating.One.empty()) words = count.ToDoUpdating;
    if (!text.empty()) text += ", ";
    text += Count(static_cast<std::size_t>(summary.*count.Count), words.One, words.Many);
  }
  return text;
}

// The order decides when several hold: a sync error hides a stop, and a stop hides the abort text.
// The result may be a view of `stopped`, so the caller's text must outlive it.
std::string_view UnfinishedText(const TGenerationSummary& summary, std::string_view stopped) {
  if (summary.SyncError != 0) return " (not synced to disk)";
  if (summary.Stopped) return stopped;
  return summary.Completed ? "" : " (run aborted)";
}

std::string Grouped(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before a digit when the digits from it to the end number a multiple of three:
    // "2841" has three left at i = 1 and gives "2,841". Without i > 0, "100" would become ",100".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

}  // namespace tollvane

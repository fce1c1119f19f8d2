// import: a spreadsheet's CSV export to a comma-format MAC list
// (generator/mac_list_import.h), all or nothing unless told to leave out the
// rows that the list cannot carry.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/command_options.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "cli/progress_line.h"
#include "crypto/exceptions.h"
#include "generator/mac_list_import.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

constexpr TExitStatus kImportStatuses[] = {
    {kExitClean, "the MAC list was written"},
    {kExitMessages, "with --skip-bad-rows: the list was written without the rows refused"},
    {kExitUsage, "a usage error"},
    {kExitDataError,
     "the CSV cannot be taken as it stands: rows were refused (standard error\n"
     "names each row and column), it has no header naming a MAC address and a\n"
     "password column, a quote is never closed, or it is larger than 16 MiB;\n"
     "nothing was written"},
    {kExitWriteFailed,
     "the CSV could not be read, or the list not written (it exists and\n"
     "--force is not given, or the system's reason)"},
};

struct TImportOptions {
  std::string Csv;                    // "-": standard input
  std::string Output;                 // empty: standard output
  bool Force = false;                 // write over an existing Output
  bool SkipBadRows = false;           // write the list without the rows refused
  bool NoSync = false;                // Output is not synced to disk before the command ends
  TAccessOptions Access;              // --mode, --group of a new or replaced Output
  TProgressChoice Progress = pcAuto;  // the progress line on standard error (progress_line.h)
};

// The CSV in `input` ("-": standard input), which must otherwise be a regular
// file (a FIFO is not waited on), of at most kMaxCsvBytes: false when it holds
// more, of which no more than one byte beyond is read. Throws EStreamError
// naming it. `progress` is told how far the reading has come.
bool ReadCsv(const std::string& input, const std::string& name, std::string& csv,
             TProgressLine& progress) {
  int error = 0;
  const TFileHandle file =
      input == "-" ? OpenStandardInput(error) : OpenRegularFileForReading(input, error);
  if (error != 0) throw EStreamError(RegularFileErrorText(error), 0, name);
  TFileInfo info;
  std::uint64_t size = 0;  // a pipe's cannot be told
  if (InspectFile(file.Get(), info) == 0 && info.Size > 0) {
    size = static_cast<std::uint64_t>(info.Size);
  }
  constexpr std::size_t kChunk = 64 * 1024;
  std::uint64_t lines = 0;
  for (;;) {
    // One byte beyond the limit tells "more than the limit" from "exactly it".
    const std::size_t want = std::min(kChunk, kMaxCsvBytes + 1 - csv.size());
    const std::size_t old = csv.size();
    csv.resize(old + want);
    std::size_t got = 0;
    error = ReadSome(file.Get(), csv.data() + old, want, got);
    csv.resize(old + got);
    if (error != 0) throw EStreamError(ErrorText(error), error, name);
    if (csv.size() > kMaxCsvBytes) return false;
    if (got == 0) return true;
    lines += static_cast<std::uint64_t>(std::count(csv.begin() + old, csv.end(), '\n'));
    progress.Report({.BytesRead = csv.size(), .Size = size, .Units = lines});
  }
}

// "row 7, column C (User name): reason", "row 7: reason", or the reason alone.
std::string RefusalText(const TImportRefusal& refusal) {
  std::string text;
  if (refusal.Row > 0) text = "row " + std::to_string(refusal.Row);
  if (!refusal.Column.empty()) text += ", column " + refusal.Column;
  return text + (text.empty() ? "" : ": ") + refusal.Reason;
}

std::string RowsText(std::size_t rows) {
  return std::to_string(rows) + (rows == 1 ? " row" : " rows");
}

// Says on standard error what the import finds, as it goes.
class TImportMessages final : public TImportObserver {
 public:
  TImportMessages(const std::string& name, TProgressLine& progress)
      : name_(name), progress_(progress) {}
  void OnIgnoredColumns(const std::vector<std::string>& ignored) override {
    std::string columns;
    for (const std::string& column : ignored) columns += (columns.empty() ? "" : ", ") + column;
    PrintFailure(name_, (ignored.size() == 1 ? "column " : "columns ") + columns + " not used");
  }
  void OnRefusal(const TImportRefusal& refusal) override {
    PrintFailure(name_, RefusalText(refusal));
  }
  void OnProgress(const TImportProgress& progress) override {
    progress_.Report({.BytesRead = progress.BytesRead,
                      .Size = progress.Size,
                      .Units = static_cast<std::uint64_t>(progress.RowsRead),
                      .Taken = static_cast<std::uint64_t>(progress.RowsTaken),
                      .Rejected = static_cast<std::uint64_t>(progress.RowsRefused)});
  }

 private:
  const std::string& name_;
  TProgressLine& progress_;
};

// Turns a spreadsheet's CSV export into a comma-format MAC list: all of it, or
// nothing when a row is refused (unless SkipBadRows).
int RunImport(const TImportOptions& options) {
  const std::string name = options.Csv == "-" ? "standard input" : options.Csv;
  const TGivenAccess access = CheckedAccess(options.Access);
  if (OutputBlocked(options.Output, options.Force)) {
    PrintFailure(options.Output, kOutputExists);
    return kExitWriteFailed;
  }
  // One line for the reading of the CSV and the taking of its rows.
  TProgressLine progress(ShowsProgress(options.Progress, false), {"the CSV", "line"});
  std::string csv;
  try {
    if (!ReadCsv(options.Csv, name, csv, progress)) {
      PrintFailure(name, "larger than " + std::to_string(kMaxCsvBytes >> 20) +
                             " MiB, the most a CSV may hold; nothing written");
      return kExitDataError;
    }
  } catch (const Exception& e) {
    PrintException(e, name);
    return kExitWriteFailed;
  }
  progress.Restart({"the CSV's rows", "row", "row taken", "rows taken", "refused"});
  TImportMessages messages(name, progress);
  const TImportResult result = ImportMacList(csv, messages);
  progress.End();
  if (!result.Usable) return kExitDataError;
  const std::size_t refusedRows = static_cast<std::size_t>(result.RowsRefused);
  if (refusedRows > 0 && !options.SkipBadRows) {
    PrintFailure(name, RowsText(refusedRows) +
                           " refused; nothing written (--skip-bad-rows writes the others)");
    return kExitDataError;
  }
  if (refusedRows > 0) PrintFailure(name, RowsText(refusedRows) + " refused, left out");
  try {
    WriteOutput(options.Output, options.Force, options.NoSync ? smNone : smNow, result.MacList,
                access);
  } catch (const Exception& e) {
    PrintException(e, options.Output);
    return kExitWriteFailed;
  }
  return refusedRows == 0 ? kExitClean : kExitMessages;
}

class TImportCommandLine final : public TCommandLine {
 public:
  explicit TImportCommandLine(CLI::App& command) : command_(command) {
    csv_ = command
               .add_option("--csv", options_.Csv,
                           "The CSV, with a header row naming the columns\n('-': standard input)")
               ->type_name("FILE");
    command
        .add_option("-o,--output", options_.Output,
                    "Write the MAC list here ('-' or none: standard\noutput)")
        ->type_name("FILE");
    command.add_flag("--force", options_.Force, "Replace the output file if it exists");
    command.add_flag("--skip-bad-rows", options_.SkipBadRows,
                     "Write the list without the rows refused (else\nnothing is written)");
    command.add_flag("--no-sync", options_.NoSync,
                     "Do not wait for the output file to reach the disk");
    AddAccessOptions(command, options_.Access, false);
    AddProgressOptions(command, options_.Progress, false);
    command.footer(StatusFooter("Exit status:", kImportStatuses));
  }

  void CheckOptions() override {
    CheckRequired(command_, {csv_});
    CheckProgressOptions(command_);
  }

  int Run() override {
    if (options_.Output == "-") options_.Output.clear();
    return RunImport(options_);
  }

 private:
  CLI::App& command_;
  TImportOptions options_;
  CLI::Option* csv_ = nullptr;
};

}  // namespace

std::unique_ptr<TCommandLine> AddImportOptions(CLI::App& command) {
  return std::make_unique<TImportCommandLine>(command);
}

}  // namespace tollvane::cli

// import: a spreadsheet's CSV export to a comma-format MAC list
// (generator/mac_list_import.h), all or nothing unless told to leave out the
// rows that the list cannot carry.
#include <set>
#include <string>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "crypto/exceptions.h"
#include "generator/mac_list_import.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

// The CSV in `input` ("-": standard input), which must otherwise be a regular
// file (a FIFO is not waited on). Throws EStreamError naming it.
std::string ReadCsv(const std::string& input, const std::string& name) {
  int error = 0;
  const TFileHandle file =
      input == "-" ? OpenStandardInput(error) : OpenRegularFileForReading(input, error);
  if (error != 0) throw EStreamError(RegularFileErrorText(error), 0, name);
  std::string csv;
  error = ReadToEnd(file.Get(), csv);
  if (error != 0) throw EStreamError(ErrorText(error), error, name);
  return csv;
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

}  // namespace

int RunImport(const TImportOptions& options) {
  const std::string name = options.Csv == "-" ? "standard input" : options.Csv;
  const TGivenAccess access = CheckedAccess(options.Access);
  if (OutputBlocked(options.Output, options.Force)) {
    PrintFailure(options.Output, kOutputExists);
    return kExitWriteFailed;
  }
  TImportResult result;
  try {
    result = ImportMacList(ReadCsv(options.Csv, name));
  } catch (const Exception& e) {
    PrintException(e, name);
    return kExitWriteFailed;
  }
  if (!result.IgnoredColumns.empty()) {
    std::string columns;
    for (const std::string& column : result.IgnoredColumns) {
      columns += (columns.empty() ? "" : ", ") + column;
    }
    PrintFailure(
        name, (result.IgnoredColumns.size() == 1 ? "column " : "columns ") + columns + " not used");
  }
  std::set<int> refusedRows;
  for (const TImportRefusal& refusal : result.Refusals) {
    PrintFailure(name, RefusalText(refusal));
    refusedRows.insert(refusal.Row);
  }
  if (!result.Usable) return kExitDataError;
  if (!refusedRows.empty() && !options.SkipBadRows) {
    PrintFailure(name, RowsText(refusedRows.size()) +
                           " refused; nothing written (--skip-bad-rows writes the others)");
    return kExitDataError;
  }
  if (!refusedRows.empty()) PrintFailure(name, RowsText(refusedRows.size()) + " refused, left out");
  try {
    WriteOutput(options.Output, options.Force, options.NoSync ? smNone : smNow, result.MacList,
                access);
  } catch (const Exception& e) {
    PrintException(e, options.Output);
    return kExitWriteFailed;
  }
  return refusedRows.empty() ? kExitClean : kExitMessages;
}

}  // namespace tollvane::cli

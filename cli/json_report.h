// The result of a generate or check run as one JSON document (RFC 8259),
// written as the run goes, so that memory stays flat however long the list:
//
//   {"command": "generate", "method": "des", "folder": "/srv/tftp/", "update": false,
//    "entries": [
//      {"line": 2, "mac": "0004F2A1B2C3", "path": "/srv/tftp/0004F2A1B2C3.dat",
//       "outcome": "written"},
//      {"line": 5, "outcome": "rejected", "detail": "2201\n"},
//      ...],
//    "inputs": [{"input": "template", "path": "...", "reason": "..."}],
//    "completed": true,
//    "totals": {"written": 4, "updated": 0, "unchanged": 0, "rejected": 2,
//               "failed": 0, "exists": 0},
//    "changed": true, "status": 1}
//
// Each entry acted on, in the order of the list: its line number, and for a
// device file its MAC address as written, its path and its outcome:
// "written", "updated", "unchanged", "exists", "failed" (with "reason", the
// system's), "too-long" (with "limit" and "reason"); a rejected line has the
// outcome "rejected" and the log's detail text; "aborted": true on the entry
// that ended the run (a rejected line, or a DES file that could not be
// created: "failed"). "changed" is true when a device file was (check: would
// be) written or updated, also in a run cut short. "status" is the exit
// status. When the files written could not be synced to disk,
// "sync_failure": {"folder": ..., "reason": ...} comes before "completed"
// (false then). When the command failed with a message on standard error
// (the log could not be opened or written, the settings file cannot be used,
// the run raised an error), "error": {"path": ..., "reason": ...} says it as
// standard error does ("path" where the message names a file), before
// "completed"; a command that failed before its run has no entries then.
//
// The document is valid UTF-8. A text (MAC address, path, detail, reason)
// whose bytes are not valid UTF-8 shows each such byte as U+FFFD, and the
// exact bytes follow in a field of the same name ending in "_hex": two
// lower-case hexadecimal digits a byte ("path_hex": "2f746d702fe92e646174").
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "generator/generation_run.h"

namespace tollvane::cli {

// `"name": "text"`, and `, "name_hex": "..."` when `bytes` is not valid UTF-8.
std::string JsonTextField(std::string_view name, std::string_view bytes);

class TJsonReport {
 public:
  // Writes the head of the document to `out`.
  TJsonReport(std::FILE* out, std::string_view command, const TGenerationSettings& settings,
              bool update);
  void OnEvent(const TRunEvent& event);
  // The failure that ended the command, as standard error says it.
  void Error(std::string_view path, std::string_view reason);
  // Writes the rest: totals (none when the run failed before it could
  // count), "changed" and `status`; then flushes. False when `out` failed.
  bool Finish(const TGenerationSummary* summary, bool changed, int status);

 private:
  void Entry(const std::string& fields);

  std::FILE* out_;
  bool firstEntry_ = true;
  std::string inputs_;  // at most the template and the list
  std::string syncFailure_;
  std::string error_;
};

}  // namespace tollvane::cli

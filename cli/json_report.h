// The result of a generate or check run as JSON (RFC 8259), written as the
// run goes, so that memory stays flat however long the list. Its contract is
// the JSON Schema of docs/tollvane-cli.schema.json (installed in
// /usr/share/tollvane-cli/); every name and key is lower-case words joined by
// "_" (snake_case).
//
// One document (--json):
//
//   {"schema_version": 1, "command": "generate", "dry_run": false, "method": "des",
//    "folder": "/srv/tftp", "update": false,
//    "entries": [
//      {"line": 2, "mac": "0004F2A1B2C3", "path": "/srv/tftp/0004F2A1B2C3.dat",
//       "outcome": "written"},
//      {"line": 5, "outcome": "rejected", "detail": "2201\n"},
//      ...],
//    "inputs": [{"input": "template", "path": "...", "reason": "..."}],
//    "duplicates": [{"mac": "0004F2000001", "entries": 2,
//                    "spellings": ["0004F2000001", "0004f2000001"]}],
//    "completed": true,
//    "totals": {"written": 4, "updated": 0, "unchanged": 0, "rejected": 2,
//               "failed": 0, "exists": 0},
//    "changed": true, "status": 1}
//
// Or one line per entry (--json-lines), as it is named, each an entry object
// as above, and a last line: the document without "entries".
//
// Each entry acted on, in the order of the list: its line number, and for a
// device file its MAC address as written, its path and its outcome:
// "written", "updated", "unchanged", "exists", "failed" (with "reason", the
// system's), "too_long" (with "limit" and "reason"); a rejected line has the
// outcome "rejected" and the log's detail text ("aborted": true when it ended
// the run). A dry run (check, generate -n) has "dry_run": true and the
// outcomes the real run would have. "folder" is --output-dir as given, or the
// template's folder as its path gives it ("." for none). "changed" is true
// when a device file was (dry run: would be) written or updated. "status" is
// the exit status. "duplicates" holds the telephones with more than one
// entry, each with its spellings; "orphans" (check --update --orphans) the
// device files of the folder that the list does not name.
// "aborted": true is also on the entry that ended the run when a DES file
// could not be created ("failed"); "changed" counts what was written also in
// a run cut short. When the command failed with a message on standard error
// (the log could not be opened or written, the settings file cannot be used,
// the run raised an error), "error": {"path": ..., "reason": ...} says it as
// standard error does ("path" where the message names a file), before
// "completed"; a command that failed before its run has no entries then.
//
// "completed" is false when the run did not do its job, and "reason" then
// says why: "template_unreadable", "mac_list_unreadable" (both with their
// "inputs" entry), "output_folder_unusable" (its "inputs" entry names
// "output_folder"), "sync_failed" (with "sync_failure": {"folder", "reason"}),
// "aborted" (a bad MAC address of a block list), "stopped" (a signal stopped
// it), "failed" (an error ended it).
// When a Ctrl-Z ended the text of the template or the list before other
// text, "cut_at_ctrl_z": [{"input": "template", "path": ..., "ctrl_z_byte":
// 100, "bytes_ignored": 2841}] follows "inputs" (the byte counted from 1, all
// the bytes after it).
//
// The document is valid UTF-8, and holds no control character as it is: LF,
// CR and TAB are written as \n, \r and \t, the other C0 controls, DEL and the
// C1 controls (U+0080 to U+009F) as \u0000 to \u009f, so that a document
// shown on a terminal cannot command it. A text (MAC address, path, detail,
// reason) whose bytes are not valid UTF-8 shows each such byte as U+FFFD, and
// the exact bytes follow in a field of the same name ending in "_hex": two
// lower-case hexadecimal digits a byte ("path_hex": "2f746d702fe92e646174").
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "generator/generation_run.h"

namespace tollvane::cli {

// `"name": "text"`, and `, "name_hex": "..."` when `bytes` is not valid UTF-8.
std::string JsonTextField(std::string_view name, std::string_view bytes);

// The version of the contract: raised when a name changes meaning or goes.
inline constexpr int kJsonSchemaVersion = 1;

// A telephone listed more than once: its first spelling, its entries, and
// every spelling the list gave it, the first one first.
struct TRepeatedMac {
  std::string Mac;
  int Entries = 0;
  std::vector<std::string> Spellings;
};

class TJsonReport {
 public:
  enum TForm {
    jfDocument,  // one document (--json)
    jfLines,     // one line per entry, then the closing line (--json-lines)
  };
  // Writes the head of the document to `out`.
  TJsonReport(std::FILE* out, std::string_view command, bool dryRun,
              const TGenerationSettings& settings, bool update, TForm form = jfDocument);
  void OnEvent(const TRunEvent& event);
  // The output folder could not be used: the run did not start.
  void OutputFolderUnusable(const std::string& folder, const std::string& reason);
  void SetDuplicates(const std::vector<TRepeatedMac>& repeated);
  void SetOrphans(const std::vector<std::string>& orphans);
  // The failure that ended the command, as standard error says it.
  void Error(std::string_view path, std::string_view reason);
  // Writes the rest: totals (none when the run failed before it could
  // count), "changed" and `status`; then flushes. False when `out` failed.
  bool Finish(const TGenerationSummary* summary, bool changed, int status);

 private:
  void Entry(const std::string& fields);
  void Input(const char* input, std::string_view path, const std::string& reason);

  std::FILE* out_;
  TForm form_;
  std::string head_;  // the fields before "entries"
  bool firstEntry_ = true;
  std::string inputs_;      // at most the template and the list, or the folder
  std::string firstInput_;  // the "input" of the first of them
  std::string cuts_;        // where a Ctrl-Z cut the template or the list
  std::string syncFailure_;
  std::string duplicates_;
  std::string orphans_;
  bool haveOrphans_ = false;
  bool aborted_ = false;
  std::string error_;
};

}  // namespace tollvane::cli

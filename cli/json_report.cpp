/*
 * Builds the JSON result of a run, writing each entry to the stream as its event arrives and
 * holding the rest back as ready-made pieces of JSON text. The constructor prepares the head;
 * OnEvent either writes an entry or stores an unreadable input, a cut or a sync failure; the
 * setters and Error store the remaining pieces. Finish must be called once and last, because it
 * closes the object and joins the pieces. Text from the run is escaped by Quoted, and
 * JsonTextField adds a hex copy where the bytes are not UTF-8. Failed writes go unnoticed until
 * Finish asks the stream.
 */
#include "cli/json_report.h"

#include "generator/device_writer.h"
#include "generator/run_outcomes.h"
#include "generator/utf8.h"
#include "platform/file_access.h"
#include "platform/file_names.h"

namespace tollvane::cli {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// `bytes` as a JSON string; `valid` tells whether they were UTF-8 throughout.
std::string Quoted(std::string_view bytes, bool& valid) {
  std::string out = "\"";
  valid = true;
  // The step depends on what was found: one byte after a bad one, the whole sequence after a good
  // one. A stray 0xE9 before "b" thus gives U+FFFD and then "b", and the good text after it is
  // kept.
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = Utf8SequenceAt(bytes, at, c);
    if (length == 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      valid = false;
      ++at;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {  // C0, DEL and C1: a terminal obeys them
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out.append(bytes.substr(at, length));
    }
    at += length;
  }
  return out + "\"";
}

std::string Hex(std::string_view bytes) {
  std::string out;
  // The bytes must be unsigned: as a negative char, 0xE9 would index kHex below its start. Here it
  // gives 'e' and '9'.
  for (const unsigned char b : bytes) {
    out += kHex[b >> 4];
    out += kHex[b & 15];
  }
  return out;
}

}  // namespace

// The name goes in unescaped, so it must be a plain key. The result has no braces and no outer
// comma; the caller supplies both.
std::string JsonTextField(std::string_view name, std::string_view bytes) {
  bool valid = true;
  std::string field = "\"" + std::string(name) + "\": " + Quoted(bytes, valid);
  if (!valid) field += ", \"" + std::string(name) + "_hex\": \"" + Hex(bytes) + "\"";
  return field;
}

TJsonReport::TJsonReport(std::FILE* out, std::string_view command, bool dryRun,
                         const TGenerationSettings& settings, bool update, TForm form)
    : out_(out), form_(form) {
  std::string folder = settings.OutputFolder;
  if (folder.empty()) folder = std::string(FolderOf(settings.TemplatePath));
  // Has neither braces nor a closing comma, because it is used in two places: here for the
  // document, and in Finish for the closing line of jfLines, which writes nothing before its first
  // entry.
  head_ = "\"schema_version\": " + std::to_string(kJsonSchemaVersion) + ", \"command\": \"" +
          std::string(command) + "\", \"dry_run\": " + (dryRun ? "true" : "false") +
          ", \"method\": \"" + std::string(MethodRow(settings.Method).Name) + "\", " +
          JsonTextField("folder", FolderName(folder)) +
          ", \"update\": " + (update ? "true" : "false");
  if (form_ == jfDocument) std::fputs(("{" + head_ + ",\n \"entries\": [").c_str(), out_);
}

void TJsonReport::Entry(const std::string& fields) {
  if (form_ == jfLines) {
    std::fputc('{', out_);
    std::fwrite(fields.data(), 1, fields.size(), out_);
    std::fputs("}\n", out_);
    return;
  }
  // The comma goes in front of every entry but the first, so the array is well formed wherever the
  // run stops. Finish also reads firstEntry_ to lay out an empty array.
  std::fputs(firstEntry_ ? "\n  {" : ",\n  {", out_);
  std::fwrite(fields.data(), 1, fields.size(), out_);
  std::fputc('}', out_);
  firstEntry_ = false;
}

void TJsonReport::Input(const char* input, std::string_view path, const std::string& reason) {
  // Only the first input is kept, as Finish names the reason after it: a template and then a list
  // that cannot be read give "template_unreadable".
  if (firstInput_.empty()) firstInput_ = input;
  inputs_ += std::string(inputs_.empty() ? "" : ", ") + "{\"input\": \"" + input + "\", " +
             JsonTextField("path", path) + ", " + JsonTextField("reason", reason) + "}";
}

void TJsonReport::OutputFolderUnusable(const std::string& folder, const std::string& reason) {
  Input("output_folder", folder, reason);
}

void TJsonReport::SetDuplicates(const std::vector<TRepeatedMac>& repeated) {
  duplicates_.clear();
  for (const TRepeatedMac& mac : repeated) {
    std::string spellings;
    for (const std::string& spelling : mac.Spellings) {
      // Quoted needs this, but the result is dropped: an item of a plain array has no field name
      // to hang a "_hex" copy on.
      bool valid = true;
      spellings += (spellings.empty() ? "" : ", ") + Quoted(spelling, valid);
    }
    duplicates_ += std::string(duplicates_.empty() ? "" : ", ") + "{" +
                   JsonTextField("mac", mac.Mac) + ", \"entries\": " + std::to_string(mac.Entries) +
                   ", \"spellings\": [" + spellings + "]}";
  }
}

void TJsonReport::SetOrphans(const std::vector<std::string>& orphans) {
  // Set apart from the text so that a search that found nothing still prints an empty "orphans"
  // array, while a run without the search has no such key.
  haveOrphans_ = true;
  orphans_.clear();
  for (const std::string& path : orphans) {
    orphans_ += std::string(orphans_.empty() ? "" : ", ") + "{" + JsonTextField("path", path) + "}";
  }
}

// The kinds about the whole run are stored for Finish and return early; what remains concerns one
// line of the list and is written at once.
void TJsonReport::OnEvent(const TRunEvent& event) {
  if (event.Kind == reSyncFailed) {
    syncFailure_ = "{" + JsonTextField("folder", FolderName(event.Path)) + ", " +
                   JsonTextField("reason", ErrorText(event.Error)) + "}";
    return;
  }
  if (event.Kind == reTemplateCut || event.Kind == reMacListCut) {
    cuts_ += std::string(cuts_.empty() ? "" : ", ") + "{\"input\": \"" +
             (event.Kind == reTemplateCut ? "template" : "mac_list") + "\", " +
             JsonTextField("path", event.Path) +
             ", \"ctrl_z_byte\": " + std::to_string(event.Cut.At) +
             ", \"bytes_ignored\": " + std::to_string(event.Cut.Ignored) + "}";
    return;
  }
  if (event.Kind == reTemplateUnreadable || event.Kind == reMacListUnreadable) {
    Input(event.Kind == reTemplateUnreadable ? "template" : "mac_list", event.Path,
          event.Error != 0 ? ErrorText(event.Error) : "");
    return;
  }
  const TRunOutcome& outcome = OutcomeOf(event.Kind);
  if (outcome.Name.empty()) return;  // standard error's alone
  std::string fields = "\"line\": " + std::to_string(event.LineNumber);
  if (!outcome.Entry) {  // a line rejected
    fields += ", \"outcome\": \"" + std::string(outcome.Name) + "\", " +
              JsonTextField("detail", event.Detail);
    if (event.Kind == reAborted) {
      fields += ", \"aborted\": true";
      // Finish needs this for the reason "aborted", since the entry itself is not kept in memory.
      aborted_ = true;
    }
    Entry(fields);
    return;
  }
  fields += ", " + JsonTextField("mac", event.MacAddress) + ", " +
            JsonTextField("path", event.Path) + ", \"outcome\": \"" + std::string(outcome.Name) +
            "\"";
  if (event.Kind == reFailed) {
    fields += ", " + JsonTextField("reason", NoteOf(event).Text);
  } else if (event.Kind == reTooLong) {
    fields += ", \"limit\": " + std::to_string(event.Limit) + ", " +
              JsonTextField("reason", TooLongReason(nullptr, 0));
  }
  if (!event.Detail.empty()) fields += ", " + JsonTextField("detail", event.Detail);
  // Marks the entry alone. aborted_ is left as it was, since the reason "aborted" is for
  // reAborted.
  if (event.EndsRun) fields += ", \"aborted\": true";
  Entry(fields);
}

void TJsonReport::Error(std::string_view path, std::string_view reason) {
  error_ = "{" + (path.empty() ? std::string() : JsonTextField("path", path) + ", ") +
           JsonTextField("reason", reason) + "}";
}

// summary may be null, when the run failed before it could count: the totals are then left out and
// completed is false.
bool TJsonReport::Finish(const TGenerationSummary* summary, bool changed, int status) {
  std::string tail;
  if (form_ == jfDocument) {
    tail = std::string(firstEntry_ ? "]" : "\n ]") + ",\n ";
  } else {
    tail = "{" + head_ + ", ";
  }
  tail += "\"inputs\": [" + inputs_ + "]";
  if (!cuts_.empty()) tail += ",\n \"cut_at_ctrl_z\": [" + cuts_ + "]";
  tail += ",\n \"duplicates\": [" + duplicates_ + "]";
  if (haveOrphans_) tail += ",\n \"orphans\": [" + orphans_ + "]";
  if (!syncFailure_.empty()) tail += ",\n \"sync_failure\": " + syncFailure_;
  if (!error_.empty()) tail += ",\n \"error\": " + error_;
  // An unusable input makes this false whatever the summary says.
  const bool completed = summary != nullptr && summary->Completed && inputs_.empty();
  tail += std::string(",\n \"completed\": ") + (completed ? "true" : "false");
  if (!completed) {
    // The first cause that holds wins, so an unreadable input hides a failed sync, and a failed
    // sync hides an abort or a stop.
    const std::string reason = !firstInput_.empty()
                                   ? (firstInput_ == "output_folder" ? "output_folder_unusable"
                                                                     : firstInput_ + "_unreadable")
                               : !syncFailure_.empty()                  ? "sync_failed"
                               : aborted_                               ? "aborted"
                               : summary != nullptr && summary->Stopped ? "stopped"
                                                                        : "failed";
    tail += ", \"reason\": \"" + reason + "\"";
  }
  if (summary != nullptr) {
    tail += ",\n \"totals\": {\"written\": " + std::to_string(summary->FilesWritten) +
            ", \"updated\": " + std::to_string(summary->FilesUpdated) +
            ", \"unchanged\": " + std::to_string(summary->FilesUnchanged) +
            ", \"rejected\": " + std::to_string(summary->LinesRejected) +
            ", \"failed\": " + std::to_string(summary->FilesFailed) +
            ", \"exists\": " + std::to_string(summary->FilesExisting) + "}";
  }
  tail += std::string(",\n \"changed\": ") + (changed ? "true" : "false") +
          ", \"status\": " + std::to_string(status) + "}\n";
  // Dropping every line feed is harmless to the values: those in texts were already written as \n
  // by Quoted, so the ones left in tail are layout.
  if (form_ == jfLines) {  // the closing object on one line
    std::string line;
    for (const char c : tail) {
      if (c != '\n') line += c;
    }
    tail = line + "\n";
  }
  std::fputs(tail.c_str(), out_);
  // fflush pushes out what is still buffered, and ferror also catches an earlier write that failed
  // in Entry, where the results are not looked at.
  return std::fflush(out_) == 0 && !std::ferror(out_);
}

}  // namespace tollvane::cli

/*
 * Chooses the stream a run logs to and gives a log file its name at the end. CheckLogFile compares
 * the path with the run's own files, then looks at what stands there. The TLogTarget constructor
 * repeats only the second test, through Open, so the comparison rests on CheckLogFile having been
 * called before. Finish must come last, as it lets go of the file and its stream.
 */
#include "cli/log_target.h"

#include <string_view>

#include "cli/exit_status.h"
#include "generator/default_key.h"
#include "generator/device_file_name.h"
#include "platform/file_access.h"
#include "platform/same_file.h"

namespace tollvane::cli {

namespace {

std::string_view RefusalText(TLogTargetKind kind) {
  switch (kind) {
    case ltFolder:
      return "is a folder, not replaced";
    case ltSymbolicLink:
      return "is a symbolic link, not replaced";
    case ltFifo:
      return "is a FIFO, not replaced";
    case ltDevice:
      return "is a device, not replaced";
    case ltHardLinked:
      return "has other hard links, not replaced";
    case ltAnotherUsers:
      return "owned by another user, not replaced";
    case ltOther:
      return "is not a regular file, not replaced";
    case ltNothing:
    case ltOwnFile:
      break;
  }
  return {};  // not refused
}

// What of the run `path` is, when it is one of its files; else nullptr.
const char* RunFileAt(const TGenerateOptions& options, const std::string& path) {
  const TGenerationSettings& settings = options.Settings;
  // The first match gives the reason, so a path that is both template and device file is called
  // the template.
  if (NameOneFile(path, settings.TemplatePath)) return "the template";
  if (settings.MacListPath != "-" && NameOneFile(path, settings.MacListPath)) return "the MAC list";
  if (!options.KeyFile.empty() && options.KeyFile != "-" && NameOneFile(path, options.KeyFile)) {
    return "the key file";
  }
  // Compared even when --key-file makes the run's key independent of this file.
  if (NameOneFile(path, DefaultKeySettingsPath())) return "the settings file";
  if ((settings.MacListPath == "-" || options.KeyFile == "-") && IsStandardInputFile(path)) {
    return "the file on standard input";
  }
  if (MayBeDeviceFileOf(settings, path)) return "a device file of this run";
  return nullptr;
}

[[noreturn]] void Refuse(const std::string& path, std::string_view reason) {
  throw TUsageError{"--log " + path + ": " + std::string(reason)};
}

}  // namespace

void CheckLogFile(const TGenerateOptions& options) {
  const std::string& path = options.LogFile;
  if (path.empty()) return;
  if (const char* file = RunFileAt(options, path)) {
    Refuse(path, std::string("is ") + file + "; the log needs a file of its own");
  }
  TLogTargetKind kind = ltNothing;
  // A name that cannot be looked at is left to the opening, which says why.
  if (LookAtLogTarget(path, kind) == 0 && IsRefused(kind)) Refuse(path, RefusalText(kind));
}

TLogTarget::TLogTarget(const TGenerateOptions& options) : sync_(!options.NoSync) {
  if (!options.LogFile.empty()) {
    name_ = options.LogFile;
    // Held locally until Open succeeds, so after a failure file_ stays null, IsFile() is false and
    // Finish has nothing to name.
    auto file = std::make_unique<TLogFile>();
    TLogTargetKind kind = ltNothing;
    error_ = file->Open(options.LogFile, kind);
    if (error_ == kLogTargetRefused) Refuse(name_, RefusalText(kind));
    if (error_ == 0) {
      stream_ = file->Stream();
      file_ = std::move(file);
    }
  } else if (!options.Quiet && !options.Json && !options.JsonLines) {
    // With none of these cases stream_ stays null and there is no log, though name_ still says
    // "standard output".
    stream_ = options.Diff ? stderr : stdout;  // the diff has standard output
    if (options.Diff) name_ = "standard error";
  }
}

std::string TLogTarget::Finish(int streamError) {
  int error = streamError;
  TLogTargetKind kind = ltNothing;
  if (file_ != nullptr) {
    // The name is given even after a failed write, and the write's error, being the earlier one,
    // is the one reported.
    const int named = file_->Name(sync_ ? smNow : smNone, kind);
    if (error == 0) error = named;
    // The stream came from this file, so both pointers are cleared together.
    file_.reset();
    stream_ = nullptr;
  }
  if (error == 0) return {};
  return error == kLogTargetRefused ? std::string(RefusalText(kind)) : ErrorText(error);
}

}  // namespace tollvane::cli

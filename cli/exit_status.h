// Exit statuses of tollvane-cli.
#pragma once

#include <string>

namespace tollvane::cli {

inline constexpr int kExitClean = 0;       // the run ended with "# Done ! " and logged nothing else
inline constexpr int kExitMessages = 1;    // the run ended with "# Done ! " after logging messages
inline constexpr int kExitChanged = 3;     // --detailed-exitcodes: files changed, no messages
inline constexpr int kExitFailed = 2;      // cut short: aborted, an exception, a failed decrypt
inline constexpr int kExitUsage = 64;      // a usage error
inline constexpr int kExitDataError = 65;  // import: the CSV cannot be taken as it stands
// A device file could not be written and the run went on; import: the CSV
// could not be read or the list not written.
inline constexpr int kExitWriteFailed = 74;
inline constexpr int kExitConfig = 78;  // the settings file cannot be used
// Stopped by a signal (platform/stop_signals.h): this plus its number, 130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP.
inline constexpr int kExitSignalBase = 128;
inline constexpr int kExitHangUp = kExitSignalBase + 1;       // SIGHUP
inline constexpr int kExitInterrupted = kExitSignalBase + 2;  // SIGINT
inline constexpr int kExitTerminated = kExitSignalBase + 15;  // SIGTERM

// A usage error found after parsing (a bad key file, say); main turns it into kExitUsage.
struct TUsageError {
  std::string Message;
};

// A settings file that cannot be used ("<path>: <reason>"); main turns it into kExitConfig.
struct TConfigError {
  std::string Message;
  std::string Path;    // the settings file
  std::string Reason;  // why it cannot be used
};

}  // namespace tollvane::cli

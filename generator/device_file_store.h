// Where device files go. A device file is complete or absent, and an existing
// file is never written over, whatever else happens at the same time.
//
// The disk store creates each file with CreateNewFile (platform/new_file.h):
// written without a name and linked into place only when all its bytes are
// there, so a file created by someone else meanwhile stays, and a process
// killed in the middle leaves no truncated file under a device's name.
//
// Every write answers with a `TWriteOutcome`, which keeps the system's error
// number of a failure from the store up to the run and its front ends.
//
// The one store that replaces device files, for bringing a roll-out up to
// date, is TUpdatingDeviceFileStore (generator/updating_store.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "generator/device_file_name.h"

namespace tollvane {

enum TWriteStatus {
  wsWritten,    // the device file was created
  wsExists,     // something stood at its name already; nothing was written
  wsFailed,     // it could not be created; `Error` says why where the system did
  wsTooLong,    // its text is longer than the cipher takes; `Limit` is the most
  wsUpdated,    // an older device file was replaced by the new one (updating store)
  wsUnchanged,  // the device file held these bytes already; left as it was (updating store)
};

struct TWriteOutcome {
  TWriteStatus Status = wsWritten;
  int Error = 0;          // wsFailed: the system's error number, 0 if none
  std::size_t Limit = 0;  // wsTooLong: the largest text the method takes

  // wsWritten for 0, wsExists for EEXIST, wsFailed with the error otherwise.
  static TWriteOutcome FromError(int error);
};

class TDeviceFileStore {
 public:
  virtual ~TDeviceFileStore() = default;
  // True when something stands at `path` already (a file, a folder, a link).
  virtual bool Exists(const std::string& path) = 0;
  // Creates `path` holding exactly `bytes`; never replaces what stands there.
  virtual TWriteOutcome Publish(const std::string& path, std::string_view bytes) = 0;
  // The permission bits, before the umask, of the files published from now
  // on; 0666 until set. The run sets them from the MAC list for plain files.
  virtual void SetFilePermissions(unsigned /*permissions*/) {}
};

class TDiskDeviceFileStore final : public TDeviceFileStore {
 public:
  bool Exists(const std::string& path) override;
  TWriteOutcome Publish(const std::string& path, std::string_view bytes) override;
  void SetFilePermissions(unsigned permissions) override { permissions_ = permissions; }

 private:
  unsigned permissions_ = 0666;
};

// Writes nothing: answers as the disk store would for a run that had written
// every file it was asked to, in a folder that compares names as the output
// folder does.
class TDryRunDeviceFileStore final : public TDeviceFileStore {
 public:
  bool Exists(const std::string& path) override;
  TWriteOutcome Publish(const std::string& path, std::string_view bytes) override;

 private:
  THandledDeviceFiles written_;
};

}  // namespace tollvane

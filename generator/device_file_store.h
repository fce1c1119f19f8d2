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
// Durable by default: the run calls `Sync` once at its end, before it says
// it is done, and the disk store then brings every file it published, with
// its folder entry, onto stable storage (platform/file_sync.h: one sync of
// the output folder's file system, watched from before the first file).
// Where that sync is not known to reach the disk (FUSE, vfat, network
// shares), each file is synced before it is named, and the folder at the end.
//
// The one store that replaces device files, for bringing a roll-out up to
// date, is TUpdatingDeviceFileStore (generator/updating_store.h).
#pragma once

#include <cstddef>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "generator/device_file_name.h"

#include "platform/file_access.h"
#include "platform/file_sync.h"

namespace tollvane {

enum TWriteStatus {
  wsWritten,    // the device file was created
  wsExists,     // something stood at its name already; nothing was written. `Error`
                //   says why where there is more to say than that (the updating
                //   store: a file it may not read, another user's file)
  wsFailed,     // it could not be created; `Error` says why where the system did
  wsTooLong,    // its text is longer than the cipher takes; `Limit` is the most
  wsUpdated,    // an older device file was replaced by the new one (updating store)
  wsUnchanged,  // the device file held these bytes already; left as it was (updating store)
};

struct TWriteOutcome {
  TWriteStatus Status = wsWritten;
  int Error = 0;          // wsFailed (wsExists): the system's error number, 0 if none
  std::size_t Limit = 0;  // wsTooLong: the largest text the method takes

  // wsWritten for 0, wsExists for EEXIST, wsFailed with the error otherwise.
  static TWriteOutcome FromError(int error);
};

// A device file written in full and waiting for its name
// (TDeviceFileStore::Stage). Dropped unnamed, nothing of it becomes visible.
class TStagedFile {
 public:
  virtual ~TStagedFile() = default;
  // Gives the file its name, or says why not, as Publish would have.
  virtual TWriteOutcome Name() = 0;
  // The system's error number that kept the bytes from being staged (Name
  // then answers it), 0 if none: EMFILE, say, where staging again once other
  // staged files are named may succeed.
  virtual int StageError() const { return 0; }
};

class TDeviceFileStore {
 public:
  virtual ~TDeviceFileStore() = default;
  // True when something stands at `name` already (a file, a folder, a link).
  // Where PublishFindsExisting, it may run on several threads at once, as
  // Stage does.
  virtual bool Exists(const TDeviceFileName& name) = 0;
  // Creates `name` holding exactly `bytes`; never replaces what stands there,
  // nor a file published before in this run, whatever Exists said meanwhile.
  virtual TWriteOutcome Publish(const TDeviceFileName& name, std::string_view bytes) = 0;
  // Publish in two halves, for a run that writes device files on several
  // threads and names them in list order: `Stage` writes the bytes for
  // `name` without letting anyone see them, and may run on several threads
  // at once beside the store's other calls; the staged file's `Name` then
  // runs on the run's own thread, in list order. This one keeps a copy of the
  // bytes for Publish.
  virtual std::unique_ptr<TStagedFile> Stage(const TDeviceFileName& name, std::string_view bytes);
  // True when Publish (and Name) answer wsExists for whatever stands at the
  // name already, so that there is no need to ask Exists first.
  virtual bool PublishFindsExisting() const { return false; }
  // The permission bits, before the umask, and the group (kAnyGroup: the one
  // a new file gets) of the files published from now on (CreateNewFile);
  // 0666 and kAnyGroup until set. The run sets them from the MAC list for
  // plain files.
  virtual void SetFilePermissions(unsigned /*permissions*/, long /*group*/) {}
  // The most a file replaced from now on may keep of the old one's
  // permission bits, and the group its group bits are for
  // (platform/replace_file.h); unlimited until set. The run sets them for
  // plain files to what a new one gets, so that a plain file that replaces
  // an encrypted one is never more open than the list allows.
  virtual void LimitReplacements(unsigned /*permissions*/, long /*group*/) {}
  // Brings every file published so far onto stable storage. 0, or the
  // system's error number when some may not be there (EIO).
  virtual int Sync() { return 0; }
  // Removes the hidden temporary files that runs killed in the middle left in
  // the folder part `folder`, those older than `since`
  // (platform/left_temporaries.h); how many. Only a store that writes.
  virtual int RemoveLeftTemporaries(const std::string& /*folder*/, const timespec& /*since*/) {
    return 0;
  }
  // The device files the store is done with and every name it was asked
  // about, which are the names the list gave, where it keeps them (the
  // updating store); nullptr where it does not.
  virtual const THandledDeviceFiles* Handled() const { return nullptr; }
};

// Why the device files written may not be on the disk, after a `Sync` that
// answered `error`: "cannot sync the device files to disk: <the system's reason>".
std::string SyncFailureReason(int error);

class TDiskDeviceFileStore final : public TDeviceFileStore {
 public:
  // `sync` false: nothing is synced, for a caller that syncs by itself.
  explicit TDiskDeviceFileStore(bool sync = true) : sync_(sync ? smAtEnd : smNone) {}

  bool Exists(const TDeviceFileName& name) override;
  TWriteOutcome Publish(const TDeviceFileName& name, std::string_view bytes) override;
  // Into a file without a name in the device file's folder (StageNewFile).
  std::unique_ptr<TStagedFile> Stage(const TDeviceFileName& name, std::string_view bytes) override;
  bool PublishFindsExisting() const override;
  void SetFilePermissions(unsigned permissions, long group) override {
    permissions_ = permissions;
    group_ = group;
  }
  int Sync() override;
  int RemoveLeftTemporaries(const std::string& folder, const timespec& since) override;

  // How a store that writes beside this one (replacing files) syncs them;
  // `WillWrite` before it writes `path`, so that `Sync` covers that too:
  // false where it does not cover the file's data, which is then to be
  // synced before it is named (platform/file_sync.h).
  TSyncMode SyncMode() const { return sync_; }
  bool WillWrite(const std::string& path);

 private:
  unsigned permissions_ = 0666;
  long group_ = kAnyGroup;
  TSyncMode sync_;
  std::mutex watching_;  // Stage runs on several threads
  TFileSystemSync fileSystems_;
};

// Writes nothing: answers as the disk store would for a run that had written
// every file it was asked to, in a folder that compares names as the output
// folder does.
class TDryRunDeviceFileStore final : public TDeviceFileStore {
 public:
  bool Exists(const TDeviceFileName& name) override;
  TWriteOutcome Publish(const TDeviceFileName& name, std::string_view bytes) override;

 private:
  THandledDeviceFiles written_;
};

}  // namespace tollvane

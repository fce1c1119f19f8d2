// The store of a run that brings a roll-out up to date: it decides for each
// device file whether to write it, replace it or leave it.
//
//   nothing at the name           created as by the disk store     wsWritten
//   a regular file, same bytes    left as it is (same inode, same
//                                 modification time)               wsUnchanged
//   a regular file, other bytes   replaced whole, keeping its mode
//                                 bits (within LimitReplacements),
//                                 group where it may, ACL and
//                                 other extended attributes
//                                 (platform/replace_file.h), or
//                                 with the bits and group given    wsUpdated
//   anything else: a folder, a symbolic link, a device, a file it
//   may not read, another user's file, or a file this run has written
//   or compared already (a MAC address listed twice, in whatever
//   letter case)                                                   wsExists
//
// For a file it may not read and another user's file the answer carries the
// reason in `Error` (kOwnedByAnotherUser for the latter), for the front end
// to show.
//
// `Exists` answers true only for the last row, so that the run builds and
// encodes the text of every other entry for `Publish` to compare. Encrypted
// files compare exactly: the ciphers are deterministic, so the same key and
// text give the same bytes.
//
// Replacements are synced before their rename, and `Sync` covers them as it
// covers the files created (generator/device_file_store.h).
//
// A dry run compares the same way and writes nothing: it answers what the
// real run would answer, judging a create or a replacement by whether the
// folder may be written (CheckCanCreate).
#pragma once

#include <string>
#include <string_view>

#include "generator/device_file_store.h"
#include "platform/replace_file.h"

namespace tollvane {

class TUpdatingDeviceFileStore final : public TDeviceFileStore {
 public:
  // `given` (GivenAccess of the settings): the bits and group a replaced
  // file gets instead of its own.
  explicit TUpdatingDeviceFileStore(bool dryRun = false, bool sync = true, TGivenAccess given = {})
      : dryRun_(dryRun),
        given_(given),
        disk_(sync),
        handled_(dryRun ? THandledDeviceFiles::hkByName : THandledDeviceFiles::hkOnDisk) {}

  // Both take the name for one the list gives (THandledDeviceFiles::Name).
  bool Exists(const TDeviceFileName& name) override;
  TWriteOutcome Publish(const TDeviceFileName& name, std::string_view bytes) override;
  // New device files get these bits, as from the disk store; a replaced one
  // keeps its own, unless the store was given others.
  void SetFilePermissions(unsigned permissions, long group) override {
    disk_.SetFilePermissions(permissions, group);
  }
  void LimitReplacements(unsigned permissions, long group) override {
    limit_ = {permissions, group};
  }
  int Sync() override { return disk_.Sync(); }
  int RemoveLeftTemporaries(const std::string& folder, const timespec& since) override {
    return dryRun_ ? 0 : disk_.RemoveLeftTemporaries(folder, since);
  }
  const THandledDeviceFiles* Handled() const override { return &handled_; }

 private:
  TWriteOutcome Create(const TDeviceFileName& name, std::string_view bytes);
  TWriteOutcome Replace(const TDeviceFileName& name, std::string_view bytes);

  bool dryRun_;
  TGivenAccess given_;
  TDiskDeviceFileStore disk_;
  THandledDeviceFiles handled_;  // written, replaced or compared in this run; named
  TReplacementLimit limit_;
};

}  // namespace tollvane

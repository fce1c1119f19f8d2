#include "generator/updating_store.h"

#include <cerrno>

#include "crypto/device_file.h"
#include "platform/existing_file.h"
#include "platform/file_access.h"
#include "platform/new_file.h"
#include "platform/replace_file.h"

namespace tollvane {

namespace {

// Looks at the first bytes of the file at `path`; a file that cannot be read
// counts as encrypted, so that it gets the limit.
bool OldFileLooksEncrypted(const std::string& path) {
  int error = 0;
  TFileHandle file = OpenRegularFileForReading(path, error);
  if (!file.IsOpen()) return true;
  std::string head(4096, '\0');
  std::size_t got = 0;
  if (ReadFull(file.Get(), head.data(), head.size(), got) != 0) return true;
  head.resize(got);
  return TDeviceFile::LooksEncrypted(head);
}

}  // namespace

bool TUpdatingDeviceFileStore::Exists(const TDeviceFileName& name) {
  handled_.Name(name);
  return handled_.Contains(name) || PathKindOf(name.Path) == pkOther;
}

TWriteOutcome TUpdatingDeviceFileStore::Publish(const TDeviceFileName& name,
                                                std::string_view bytes) {
  handled_.Name(name);
  if (handled_.Contains(name)) return {wsExists};
  const std::string& path = name.Path;
  TFileMatch match = fmOther;
  // A file it may not read, or another user's, is not compared, and so
  // never replaced; the reason goes up with the answer.
  if (const int error = MatchFileBytes(path, bytes, match)) return {wsExists, error};
  TWriteOutcome outcome{wsExists};
  switch (match) {
    case fmMissing:
      outcome = Create(name, bytes);
      break;
    case fmSame:
      outcome = {wsUnchanged};
      break;
    case fmDifferent:
      outcome = Replace(name, bytes);
      break;
    case fmOther:
      break;
  }
  if (outcome.Status == wsWritten || outcome.Status == wsUpdated || outcome.Status == wsUnchanged) {
    handled_.Add(name);
  }
  return outcome;
}

TWriteOutcome TUpdatingDeviceFileStore::Create(const TDeviceFileName& name,
                                               std::string_view bytes) {
  if (!dryRun_) return disk_.Publish(name, bytes);
  if (const int error = CheckCanCreate(name.Path)) return {wsFailed, error};
  return {wsWritten};
}

TWriteOutcome TUpdatingDeviceFileStore::Replace(const TDeviceFileName& name,
                                                std::string_view bytes) {
  const std::string& path = name.Path;
  if (dryRun_) {
    if (const int error = CheckCanCreate(path)) return {wsFailed, error};
    return {wsUpdated};
  }
  disk_.WillWrite(path);
  // The limit is for a plain file that takes an encrypted one's place: a
  // plain file keeps its own bits, which its owner may have set for a server.
  const TReplacementLimit limit = OldFileLooksEncrypted(path) ? limit_ : TReplacementLimit{};
  switch (const int error = ReplaceFileAtomically(path, bytes, disk_.SyncMode(), limit, given_)) {
    case 0:
      return {wsUpdated};
    case ENOENT:  // removed since it was compared: a new file then
      return Create(name, bytes);
    case EISDIR:  // no longer a regular file: never replaced
    case EINVAL:
      return {wsExists};
    case kOwnedByAnotherUser:  // another user's file put there meanwhile
      return {wsExists, error};
    default:
      return TWriteOutcome::FromError(error);
  }
}

}  // namespace tollvane

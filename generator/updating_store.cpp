#include "generator/updating_store.h"

#include <cerrno>

#include "platform/existing_file.h"
#include "platform/new_file.h"
#include "platform/replace_file.h"

namespace tollvane {

bool TUpdatingDeviceFileStore::Exists(const std::string& path) {
  return handled_.Contains(path) || PathKindOf(path) == pkOther;
}

TWriteOutcome TUpdatingDeviceFileStore::Publish(const std::string& path, std::string_view bytes) {
  if (handled_.Contains(path)) return {wsExists};
  TFileMatch match = fmOther;
  // A file it may not read, or another user's, is not compared, and so
  // never replaced; the reason goes up with the answer.
  if (const int error = MatchFileBytes(path, bytes, match)) return {wsExists, error};
  TWriteOutcome outcome{wsExists};
  switch (match) {
    case fmMissing:
      outcome = Create(path, bytes);
      break;
    case fmSame:
      outcome = {wsUnchanged};
      break;
    case fmDifferent:
      outcome = Replace(path, bytes);
      break;
    case fmOther:
      break;
  }
  if (outcome.Status == wsWritten || outcome.Status == wsUpdated || outcome.Status == wsUnchanged) {
    handled_.Add(path);
  }
  return outcome;
}

TWriteOutcome TUpdatingDeviceFileStore::Create(const std::string& path, std::string_view bytes) {
  if (!dryRun_) return disk_.Publish(path, bytes);
  if (const int error = CheckCanCreate(path)) return {wsFailed, error};
  return {wsWritten};
}

TWriteOutcome TUpdatingDeviceFileStore::Replace(const std::string& path, std::string_view bytes) {
  if (dryRun_) {
    if (const int error = CheckCanCreate(path)) return {wsFailed, error};
    return {wsUpdated};
  }
  disk_.WillWrite(path);
  switch (const int error = ReplaceFileAtomically(path, bytes, disk_.SyncMode(), given_)) {
    case 0:
      return {wsUpdated};
    case ENOENT:  // removed since it was compared: a new file then
      return Create(path, bytes);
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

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
  // The limit is for a plain file that takes an encrypted one's place: a
  // plain file keeps its own bits, which its owner may have set for a server.
  const TReplacementLimit limit = OldFileLooksEncrypted(path) ? limit_ : TReplacementLimit{};
  switch (const int error =
              ReplaceFileAtomically(path, bytes, disk_.SyncMode(), limit, given_)) {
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

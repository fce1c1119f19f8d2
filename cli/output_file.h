// Where the result of decrypt, encrypt and import goes: standard output, or a
// file that is complete or absent. A new file is created with permission bits
// 0600 (it holds plain text or passwords); an existing one is replaced only
// when asked (--force), atomically, and only when it is a regular file of
// one's own, which keeps its permission bits, group and extended attributes
// (platform/replace_file.h). Bits and a group given (--mode, --group) take
// the place of 0600 and of the old file's. Synced (`sync`: platform/file_sync.h), a file
// and its folder entry are on stable storage before WriteOutput returns.
#pragma once

#include <string>
#include <string_view>

#include "platform/file_access.h"
#include "platform/file_sync.h"

namespace tollvane::cli {

// Why an output file that exists is not replaced without --force.
inline constexpr std::string_view kOutputExists = "exists already; use --force to replace it";

// True when `path` names a file (not standard output: empty) that exists
// while `force` is not set, so that the command can stop before it reads.
bool OutputBlocked(const std::string& path, bool force);

// Writes `bytes` to standard output (`path` empty) or to the file `path`.
// Throws EStreamError naming the output and the reason when it fails.
void WriteOutput(const std::string& path, bool force, TSyncMode sync, std::string_view bytes,
                 TGivenAccess given = {});

}  // namespace tollvane::cli

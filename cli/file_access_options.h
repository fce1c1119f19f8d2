// --mode and --group: the permission bits and group of the files a command
// creates, for a server that reads them through its group (tftpd-hpa's
// `tftp`, a web server's `www-data`), and nobody else.
//
//   --mode OCTAL     read and write bits only (at most 0666), given exactly
//                    (the umask does not apply)
//   --group NAME|GID a group the user may give files: root any, anyone else
//                    their own groups
//
// A command line they cannot take is a usage error (TUsageError). With
// --group but no --mode, plain device files keep the MAC list's bits; when
// those let every user read them (the SIP passwords in clear), --mode must
// say so.
#pragma once

#include <string>
#include <vector>

#include "platform/file_access.h"

namespace tollvane::cli {

struct TAccessOptions {
  std::string Mode;   // empty: not given
  std::string Group;  // empty: not given
  bool Given() const { return !Mode.empty() || !Group.empty(); }
};

// The bits and group `options` name. `plainBits`: the bits the files would
// get without --mode when they hold passwords in clear, or -1 when they do not.
TGivenAccess CheckedAccess(const TAccessOptions& options, int plainBits = -1);

// An input of a run that must never be served, and what it holds.
struct TServedInput {
  std::string Path;
  const char* Holds;  // "the SIP passwords", "the key of the device files"
};

// With --mode or --group, one warning on standard error for each input that
// stands in `folder` ("" : the working directory) and that every user, or
// the group the files are given, may read:
//   tollvane-cli: warning: MACLIST.TXT, with the SIP passwords, is readable in
//   the folder the device files are served from
void WarnIfInputsServed(const std::string& folder, const TGivenAccess& access,
                        const std::vector<TServedInput>& inputs);

}  // namespace tollvane::cli

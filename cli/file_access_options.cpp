/*
 * Turns the --mode and --group texts into permission bits and a group, and warns about inputs
 * readable in the served folder. CheckedAccess parses each option that was given and then judges
 * the two together; WarnIfInputsServed takes its result. Negative permissions and kAnyGroup stand
 * for "not given" throughout.
 */
#include "cli/file_access_options.h"

#include <cerrno>
#include <cstdio>

#include "cli/exit_status.h"
#include "cli/terminal_text.h"
#include "platform/existing_file.h"
#include "platform/file_groups.h"
#include "platform/file_names.h"

namespace tollvane::cli {

namespace {

std::string Octal(unsigned bits) {
  char text[16];
  std::snprintf(text, sizeof text, "%04o", bits);
  return text;
}

int ModeOf(const std::string& text) {
  // At most five octal digits, so the conversion below cannot overflow.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("01234567") != std::string::npos) {
    throw TUsageError{"--mode: '" + text + "' is no octal mode (such as 0640)"};
  }
  const unsigned bits = static_cast<unsigned>(std::stoul(text, nullptr, 8));
  // 0750 leaves 0110 here and is refused; 0640 leaves 0 and passes.
  if ((bits & ~0666u) != 0) {
    throw TUsageError{"--mode " + text +
                      ": execute, set-id and sticky bits are not for device files (at most 0666)"};
  }
  return static_cast<int>(bits);
}

// Looks the group up first, then checks that this user may give it; either failure is a usage
// error.
long GroupOf(const std::string& name) {
  long group = kAnyGroup;
  switch (LookUpGroup(name, group)) {
    case 0:
      break;
    case ENOTSUP:
      throw TUsageError{"--group: files have no group on this system"};
    case EINVAL:
      throw TUsageError{"--group: no group number " + name};
    default:
      throw TUsageError{"--group: no group '" + name + "'"};
  }
  if (!MayGiveGroup(group)) {
    throw TUsageError{"--group " + name +
                      ": this user may not give files that group (only root, or a member)"};
  }
  return group;
}

}  // namespace

TGivenAccess CheckedAccess(const TAccessOptions& options, int plainBits) {
  TGivenAccess access;
  if (!options.Mode.empty()) access.Permissions = ModeOf(options.Mode);
  if (!options.Group.empty()) access.Group = GroupOf(options.Group);
  // `plainBits` is tested for -1 first, because -1 has the 004 bit set as well. 0644 is refused
  // here, 0640 is not.
  if (access.Permissions < 0 && access.Group != kAnyGroup && plainBits >= 0 &&
      (plainBits & 004) != 0) {
    throw TUsageError{"--group: the plain device files would be readable by every user (" +
                      Octal(static_cast<unsigned>(plainBits)) +
                      ", the MAC list's bits); give --mode, such as 0640"};
  }
  return access;
}

void WarnIfInputsServed(const std::string& folder, const TGivenAccess& access,
                        const std::vector<TServedInput>& inputs) {
  if (access.Permissions < 0 && access.Group == kAnyGroup) return;
  TFileIdentity served;
  // Folders are compared by identity, not by spelling, so two different paths to one folder still
  // match. A folder that cannot be identified ends the check without a warning.
  if (IdentifyFile(FolderName(folder), served) != 0) return;
  for (const TServedInput& input : inputs) {
    if (input.Path.empty() || input.Path == "-") continue;
    TFileIdentity where;
    // Only the folder that directly holds the input counts, not one further up.
    if (IdentifyFile(FolderName(FolderOf(input.Path)), where) != 0 || !(where == served)) continue;
    unsigned bits = 0;
    long group = kAnyGroup;
    if (PathAccess(input.Path, bits, group) != 0) continue;
    // With group read, 0640 warns only if the input's group is the one given to the device files;
    // with --mode alone, only the 004 bit below matters.
    const bool byGroup = access.Group != kAnyGroup && group == access.Group && (bits & 040) != 0;
    if ((bits & 004) == 0 && !byGroup) continue;
    PrintWarning(input.Path + ", with " + input.Holds +
                 ", is readable in the folder the device files are served from");
  }
}

}  // namespace tollvane::cli

// Whether two paths name one file, so that a command can refuse to write to
// a file it reads.
//
// Two paths name one file when what they lead to, links followed, is one file
// on disk (its device and inode; on Windows its volume serial and file index),
// or, where either leads nowhere yet, when they are one name in one folder:
// the same folder on disk and names that it takes for one (platform/
// file_names.h), or else the very same text.
#pragma once

#include <string>

#include "platform/file_names.h"

namespace tollvane {

// The identity of what `path` leads to, links followed; false when it leads
// nowhere (or cannot be looked at).
bool IdentifyTarget(const std::string& path, TFileIdentity& identity);

bool NameOneFile(const std::string& first, const std::string& second);

// Whether `path` leads to the file that standard input reads (redirected
// from it); false for a pipe or a terminal.
bool IsStandardInputFile(const std::string& path);

}  // namespace tollvane

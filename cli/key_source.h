// Where the command line takes its key text from: never from its own arguments,
// where other users could read it.
//
// A key file ("-" for standard input) gives its first line, without its LF
// and a CR before it, decoded by the key rule of the whole system
// (generator/key_text.h): at most 8 characters, each with a Latin-1 byte. A
// key file must be a regular file of at most 4 KiB; it is refused without
// being read whole. Standard input is read up to its first line end, which
// must come within 4 KiB. Without a key file the `DefaultKey` setting applies
// (generator/default_key.h).
#pragma once

#include <string>
#include <string_view>

#include "crypto/device_file.h"

namespace tollvane::cli {

inline constexpr std::size_t kMaxKeyFileBytes = 4096;

// The key text of `keyFile`, or of the `DefaultKey` setting when `keyFile` is
// empty. Throws TUsageError naming the key file when it cannot be used (an
// empty first line included: an empty key is never a key file's intent), and
// TConfigError ("<settings path>: <reason>") when the settings file cannot.
std::string ReadKeyText(const std::string& keyFile);

// One warning on standard error when `keyText` is the preset key, which
// anyone can read in the documentation, or empty, or one the method's row
// calls weak (IsWeakKey; DES: its weak and semi-weak keys); nothing for a
// method without a cipher:
//   tollvane-cli: warning: using the preset key "Fjord572"; set DefaultKey or give --key-file
//   tollvane-cli: warning: using an empty key; set DefaultKey or give --key-file
//   tollvane-cli: warning: using a weak DES key; set DefaultKey or give --key-file
void WarnIfWeakKey(std::string_view keyText, TEncryptionMethod method);

}  // namespace tollvane::cli

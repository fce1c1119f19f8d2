// Writing the comma line of an entry, the inverse of the MAC list's parser
// (generator/mac_list_parser.h).
//
// FormatCommaLine writes a line that ParseLine reads back as the very entry;
// where it cannot, CheckCommaEntry names each field the line cannot
// carry as it stands, with one of these reasons:
//   "holds a line break"                      LF or CR: a line ends there, a CR is dropped
//   "holds a Ctrl-Z (0x1A), where reading the list stops"
//   "holds a comma, which only the last password of a line may hold"
//   "holds a comma, which would begin a second account"   (the password of a one-account line)
//   "begins with a blank, which the MAC list drops"
//   "ends with a blank, which the MAC list drops"   (the last password)
//   "is empty; the last password of a line must not be"
//   "is not 12 hexadecimal digits"            (the MAC address)
//   "is longer than a MAC list line may be (1048576 bytes)"   (the whole line)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator/mac_list_parser.h"

namespace tollvane {

// The fields of a comma line; efLine stands for the line as a whole.
enum TEntryField {
  efMacAddress,
  efDisplayName,
  efUserName,
  efRegisterName,
  efRegisterPass,
  efLine
};

// A field of a comma-format entry that its line cannot carry as it stands.
struct TCommaFieldFault {
  int Account = 0;  // 1 or 2 for the fields of an account, else 0
  TEntryField Field = efLine;
  std::string_view Reason;  // one of the texts above
};

// Every field of the comma-format `entry` that FormatCommaLine cannot write so
// that ParseLine reads back the same entry (at most one reason a field); empty
// when it can.
std::vector<TCommaFieldFault> CheckCommaEntry(const TDeviceEntry& entry);

// The comma line of `entry` with its LF: "MAC,DisplayName,UserName,
// RegisterName,RegisterPass[,...]". REQUIRES: CheckCommaEntry(entry) is empty.
std::string FormatCommaLine(const TDeviceEntry& entry);

}  // namespace tollvane

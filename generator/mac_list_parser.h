// The MAC list: its two formats and the parser that reads it line by line.
//
// The first line decides the format. A line whose first character after
// leading blanks is "$" or "#" is a marker or comment line; when it is line 1
// and "New" follows that character at once, the list is in the block format,
// otherwise in the comma format.
//
// Comma format, one telephone per line:
//   MAC,DisplayName,UserName,RegisterName,RegisterPass[,DisplayName2,UserName2,RegisterName2,RegisterPass2]
// The MAC address is exactly 12 hexadecimal digits; the last field takes the
// rest of the line, commas included.
//
// Block format, after the marker line:
//   MACID=<12 hex digits>     the MAC address is characters 7 to 18 of the line as read
//   <configuration lines>     at most 50, each trimmed of blanks
//   END                       (or an empty line) writes the block's device
//
// A blank is any character with a code of 32 or below. Comparisons are exact.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "generator/mac_table.h"  // IsHexMac

namespace tollvane {

enum TMacListFormat { mfComma, mfBlock };

struct TPhoneAccount {
  std::string DisplayName;
  std::string UserName;
  std::string RegisterName;
  std::string RegisterPass;
};

struct TDeviceEntry {
  TMacListFormat Format = mfComma;
  std::string MacAddress;  // as written in the list, letter case kept
  TPhoneAccount Account1;
  bool HasSecondAccount = false;
  TPhoneAccount Account2;
  std::vector<std::string> ConfigLines;  // block format only
};

inline constexpr std::size_t MaxConfigLines = 50;

enum TLineActionKind { laSkip, laReject, laWrite, laAbort };

struct TLineAction {
  TLineActionKind Kind = laSkip;
  std::string Detail;  // laReject, laAbort: the text behind " >>> "
  TDeviceEntry Entry;  // laWrite
  // laWrite in the block format: the block was written before, and no MACID
  // line has come since (an END and then an empty line, say).
  bool RepeatsEntry = false;
};

// True for a blank: a character with a code of 32 or below.
bool IsBlankChar(char c);

// `text` without its blanks at either end.
std::string_view TrimBlanks(std::string_view text);

class TMacListParser {
 public:
  // `line` is one line of the list as read, with its LF if it has one; line
  // numbers start at 1. Writes, opens and logs nothing.
  TLineAction ParseLine(std::string_view line, int lineNumber);

  TMacListFormat Format() const { return format_; }
  int EndCount() const { return endCount_; }

 private:
  TLineAction ParseBlockLine(std::string_view line, std::string_view trimmed);
  TLineAction WriteBlock();

  TMacListFormat format_ = mfComma;
  int endCount_ = 0;
  std::string blockMac_;
  std::vector<std::string> blockLines_;
  bool blockWritten_ = false;  // the block has been written since its MACID line
};

}  // namespace tollvane

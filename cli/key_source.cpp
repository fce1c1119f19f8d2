/*
 * Fetches the key text for a command and warns about poor ones. ReadKeyText takes the setting when
 * no key file is named; otherwise standard input and a named file are read by different calls but
 * meet in one path that reports a read error, cuts out the line and decodes it. Trouble with the
 * settings file travels as another exception type than trouble with a key file, which lets main
 * end with a different status. WarnIfWeakKey works on text already read and changes nothing.
 */
#include "cli/key_source.h"

#include <cerrno>

#include "cli/exit_status.h"
#include "cli/terminal_text.h"
#include "generator/default_key.h"
#include "generator/key_text.h"
#include "platform/file_access.h"

namespace tollvane::cli {

namespace {

// Reads `fd` up to its first LF (or its end) into `bytes`; EFBIG when no line
// end comes within kMaxKeyFileBytes, after reading no more than one byte beyond.
int ReadFirstLine(int fd, std::string& bytes) {
  // The extra byte tells a full input from one too long: 4096 bytes without an LF pass, 4097 give
  // EFBIG.
  char buffer[kMaxKeyFileBytes + 1];
  std::size_t size = 0;
  while (size < sizeof buffer) {
    std::size_t got = 0;
    if (const int error = ReadSome(fd, buffer + size, sizeof buffer - size, got)) return error;
    if (got == 0) break;
    const std::string_view chunk(buffer + size, got);
    size += got;
    // Searching the new chunk is enough, since earlier ones held no LF. Bytes read after the LF
    // stay in the buffer, and ReadKeyText cuts them off.
    if (chunk.find('\n') != std::string_view::npos) break;
  }
  bytes.assign(buffer, size);
  if (size > kMaxKeyFileBytes && bytes.find('\n') == std::string::npos) return EFBIG;
  return 0;
}

// Unlike a key file's line, an empty key is not refused here.
std::string FromDefaultKeySetting() {
  const std::string path = DefaultKeySettingsPath();
  TDefaultKey key = LoadDefaultKey(path);
  if (!key.Ok()) throw TConfigError{path + ": " + key.Error, path, key.Error};
  return std::move(key.Key);
}

}  // namespace

std::string ReadKeyText(const std::string& keyFile) {
  if (keyFile.empty()) return FromDefaultKeySetting();
  const std::string name = keyFile == "-" ? "standard input" : keyFile;
  std::string bytes;
  int error = 0;
  if (keyFile == "-") {
    error = ReadFirstLine(0, bytes);
  } else {
    const TFileHandle file = OpenRegularFileForReading(keyFile, error);
    if (error == 0) error = ReadToEnd(file.Get(), bytes, kMaxKeyFileBytes);
  }
  if (error != 0) {
    throw TUsageError{name + ": " +
                      (error == EFBIG ? "larger than 4 KiB" : RegularFileErrorText(error))};
  }

  std::string_view line(bytes);
  // Without an LF, find gives npos and substr keeps the whole text. "abc\r\nx" becomes "abc".
  line = line.substr(0, line.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty()) throw TUsageError{name + ": the key is empty"};
  std::string key;
  switch (DecodeKeyText(line, key)) {
    case ktOk:
      return key;
    case ktTooLong:
      throw TUsageError{name + ": the key is longer than 8 characters"};
    case ktNotLatin1:
      throw TUsageError{name + ": the key holds a character beyond Latin-1"};
  }
  return key;
}

void WarnIfWeakKey(std::string_view keyText, TEncryptionMethod method) {
  const TMethodRow& row = MethodRow(method);
  if (!row.HasCipher()) return;
  if (keyText == kPresetDefaultKey) {
    PrintWarning("using the preset key \"" + std::string(kPresetDefaultKey) +
                 "\"; set DefaultKey or give --key-file");
  } else if (keyText.empty()) {
    PrintWarning("using an empty key; set DefaultKey or give --key-file");
  } else if (row.IsWeakKey != nullptr && row.IsWeakKey(keyText)) {
    PrintWarning("using a weak " + std::string(row.DisplayName) +
                 " key; set DefaultKey or give --key-file");
  }
}

}  // namespace tollvane::cli

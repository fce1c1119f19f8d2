#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/key_source.h"
#include "crypto/des.h"
#include "crypto/des_file.h"
#include "crypto/exceptions.h"
#include "crypto/rc4.h"
#include "generator/device_file_store.h"

namespace tollvane::cli {

namespace {

// Every RC4 device file this system writes starts, once decrypted, with the
// header line "$TXT" CR CR LF: a cheap test for a wrong key.
constexpr std::string_view kRC4PlainHeader = "$TXT\r\r\n";

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  TFileStream in(path, TFileStream::fmOpenRead);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(in.Size()));
  if (!bytes.empty() && in.Read(bytes.data(), bytes.size()) != bytes.size()) {
    throw EStreamError("Cannot read file " + path);
  }
  return bytes;
}

std::vector<std::uint8_t> DecryptDES(const std::string& input, const TKey64& key) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(input);
  // The closing block holds the count r in byte 7 and zeros in bytes r to 6;
  // a wrong key almost never gives that, so check it before anything else.
  if (bytes.size() >= 8) {
    TDESBlock last;
    std::memcpy(last.data(), bytes.data() + (bytes.size() / 8 - 1) * 8, 8);
    TDESContext context;
    InitEncryptDES(key, context, false);
    EncryptDES(context, last);
    bool valid = last[7] <= 7;
    for (int i = last[7]; valid && i < 7; ++i) valid = last[i] == 0;
    if (!valid) throw ECipherException("Invalid file format");
  }
  TMemoryStream in(std::move(bytes));
  TMemoryStream out;
  DESEncryptStream(in, out, key, false);
  return out.Bytes();
}

std::vector<std::uint8_t> DecryptRC4(const std::string& input, std::string_view keyText) {
  std::vector<std::uint8_t> bytes = ReadWholeFile(input);
  if (bytes.size() < kRC4FileHeader.size() ||
      std::memcmp(bytes.data(), kRC4FileHeader.data(), kRC4FileHeader.size()) != 0) {
    throw ECipherException("Not an RC4 device file: it does not begin with \"$EN4\"");
  }
  bytes.erase(bytes.begin(), bytes.begin() + kRC4FileHeader.size());
  TRC4Context context;
  InitEncryptRC4(context, {reinterpret_cast<const std::uint8_t*>(keyText.data()), keyText.size()});
  EncryptRC4(context, bytes);
  if (bytes.size() < kRC4PlainHeader.size() ||
      std::memcmp(bytes.data(), kRC4PlainHeader.data(), kRC4PlainHeader.size()) != 0) {
    throw ECipherException(
        "Wrong key, or not a device file: the text does not begin with \"$TXT\"");
  }
  return bytes;
}

void WriteOutput(const TDecryptOptions& options, const std::vector<std::uint8_t>& plain) {
  const std::string_view bytes(reinterpret_cast<const char*>(plain.data()), plain.size());
  if (options.Output.empty()) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
        std::fflush(stdout) != 0) {
      throw EStreamError("Cannot write to standard output");
    }
    return;
  }
  TDiskDeviceFileStore store;
  if (options.Force) {
    // Complete or not at all: a temporary file beside it, moved over it.
    const std::string temp = options.Output + ".tollvane-" + std::to_string(::getpid());
    ::unlink(temp.c_str());
    if (store.Publish(temp, bytes) != prCreated ||
        ::rename(temp.c_str(), options.Output.c_str()) != 0) {
      ::unlink(temp.c_str());
      throw EFCreateError(options.Output);
    }
    return;
  }
  switch (store.Publish(options.Output, bytes)) {
    case prCreated:
      return;
    case prExists:
      throw EStreamError(options.Output + " exists already; use --force to replace it");
    case prFailed:
      throw EFCreateError(options.Output);
  }
}

}  // namespace

int RunDecrypt(const TDecryptOptions& options) {
  const std::string keyText = ReadKeyText(options.KeyFile);
  if (!options.Output.empty() && !options.Force) {
    TDiskDeviceFileStore store;
    if (store.Exists(options.Output)) {
      std::fprintf(stderr, "tollvane-cli: %s exists already; use --force to replace it\n",
                   options.Output.c_str());
      return kExitFailed;
    }
  }
  try {
    const std::vector<std::uint8_t> plain =
        options.Method == emRC4 ? DecryptRC4(options.Input, keyText)
                                : DecryptDES(options.Input, DESKeyFromText(keyText));
    WriteOutput(options, plain);
  } catch (const Exception& e) {
    std::fprintf(stderr, "tollvane-cli: %s: %s\n", options.Input.c_str(), e.what());
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace tollvane::cli

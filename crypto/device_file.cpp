#include "crypto/device_file.h"

#include <cstdint>
#include <span>

#include "crypto/des.h"
#include "crypto/des_file.h"
#include "crypto/padding.h"
#include "crypto/rc4.h"

namespace tollvane {

namespace {

// The smallest padded RC4 text: the "$TXT" line and one byte, a whole block.
constexpr std::size_t kMinRC4Text = 8;
static_assert(kMinRC4Text == kRC4TextHeader.size() + 1);

std::span<std::uint8_t> BytesOf(std::string& text, std::size_t from = 0) {
  return {reinterpret_cast<std::uint8_t*>(text.data()) + from, text.size() - from};
}

void ApplyRC4(std::string& text, std::size_t from, std::string_view keyText) {
  TRC4Context context;
  InitEncryptRC4(context, {reinterpret_cast<const std::uint8_t*>(keyText.data()), keyText.size()});
  EncryptRC4(context, BytesOf(text, from));
}

TDeviceFileError DecodeDES(std::string& bytes, std::string_view keyText) {
  if (bytes.size() % 8 != 0 || bytes.empty()) {
    return bytes.starts_with(kRC4FileHeader) ? dfNotThisMethod : dfTruncated;
  }
  if (bytes.size() > TDeviceFile::MaxFileSize(emDES)) return dfTooLarge;
  TDESContext context;
  InitEncryptDES(DESKeyFromText(keyText), context, false);
  EncryptDESBlocks(context, BytesOf(bytes));
  TDESBlock closing;
  std::copy(bytes.end() - 8, bytes.end(), closing.begin());
  // A device text is whole blocks, so its closing block holds no data and
  // the count 0: eight zero bytes. Anything else is a wrong key (or damage).
  if (DESClosingCount(closing) != 0) return dfWrongKey;
  bytes.resize(bytes.size() - 8);
  return dfOk;
}

TDeviceFileError DecodeRC4(std::string& bytes, std::string_view keyText) {
  if (!bytes.starts_with(kRC4FileHeader)) return dfNotThisMethod;
  if (bytes.size() > TDeviceFile::MaxFileSize(emRC4)) return dfTooLarge;
  const std::size_t text = bytes.size() - kRC4FileHeader.size();
  if (text % 8 != 0 || text < kMinRC4Text) return dfTruncated;
  ApplyRC4(bytes, kRC4FileHeader.size(), keyText);
  bytes.erase(0, kRC4FileHeader.size());
  return bytes.starts_with(kRC4TextHeader) ? dfOk : dfWrongKey;
}

}  // namespace

std::size_t TDeviceFile::TextLimit(TEncryptionMethod Method) {
  switch (Method) {
    case emDES:
      return kMaxDESStagedBytes;
    case emRC4:
      return kRC4FileMaxInput;
    case emNone:
      break;
  }
  return 0;
}

std::size_t TDeviceFile::MaxFileSize(TEncryptionMethod Method) {
  switch (Method) {
    case emDES:  // 19999 staged bytes pad to the longest text, 20008; then the closing block
      return (kMaxDESStagedBytes - 1) + PaddingLength(kMaxDESStagedBytes - 1) + 8;
    case emRC4:
      return kRC4FileHeader.size() + kRC4FileMaxInput;
    case emNone:
      break;
  }
  return 0;
}

bool TDeviceFile::Encode(TEncryptionMethod Method, std::string& Text, std::string_view KeyText) {
  switch (Method) {
    case emNone:
      return true;
    case emDES:
      if (Text.size() > kMaxDESStagedBytes) return false;
      break;
    case emRC4:
      if (Text.size() > kRC4FileMaxInput) return false;
      break;
  }
  AppendPadding(Text);
  // Only padding can pass the RC4 limit (2999 bytes gain 9): it is cut there,
  // as RC4EncryptFile cuts its input.
  if (Method == emRC4 && Text.size() > kRC4FileMaxInput) Text.resize(kRC4FileMaxInput);
  EncryptPadded(Method, Text, KeyText);
  return true;
}

void TDeviceFile::EncryptPadded(TEncryptionMethod Method, std::string& Text,
                                std::string_view KeyText) {
  if (Method == emDES) {
    // Whole blocks, so the closing block holds no data and the count 0.
    const TDESBlock closing = DESClosingBlock({});
    Text.append(closing.begin(), closing.end());
    TDESContext context;
    InitEncryptDES(DESKeyFromText(KeyText), context, true);
    EncryptDESBlocks(context, BytesOf(Text));
  } else if (Method == emRC4) {
    ApplyRC4(Text, 0, KeyText);
    Text.insert(0, kRC4FileHeader);
  }
}

TDeviceFileError TDeviceFile::Decode(TEncryptionMethod Method, std::string& Bytes,
                                     std::string_view KeyText) {
  switch (Method) {
    case emDES:
      return DecodeDES(Bytes, KeyText);
    case emRC4:
      return DecodeRC4(Bytes, KeyText);
    case emNone:
      break;
  }
  return dfOk;
}

std::string TDeviceFile::Describe(TDeviceFileError Error, TEncryptionMethod Method) {
  const bool des = Method == emDES;
  const std::string limit = std::to_string(MaxFileSize(Method));
  switch (Error) {
    case dfOk:
      return "";
    case dfNotThisMethod:
      return des ? "Invalid file format: not a DES device file (it begins with \"$EN4\")"
                 : "Not an RC4 device file: it does not begin with \"$EN4\"";
    case dfWrongKey:
      return des ? "Invalid file format: wrong key, or a damaged closing block"
                 : "Wrong key, or not a device file: the text does not begin with \"$TXT\"";
    case dfTruncated:
      return des ? "Invalid file format: cut short (not a whole number of 8-byte blocks)"
                 : "Invalid file format: cut short (the RC4 text is not a whole number of "
                   "8-byte blocks)";
    case dfTooLarge:
      return "Invalid file format: larger than any " + std::string(des ? "DES" : "RC4") +
             " device file (" + limit + " bytes)";
  }
  return "";
}

}  // namespace tollvane

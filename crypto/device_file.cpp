/*
 * Turns a telephone's staged text into the bytes of its device file and back, in place in one
 * string. The public calls look up a row of one constant table and act on its limits and function
 * pointers, so the DES and RC4 routines are reached only through that table. Encoding goes through
 * limit check, padding, cut and cipher, in that order. Decoding checks form and size, decrypts,
 * then judges the key by a known mark in the plain text, and leaves the padding on.
 */
#include "crypto/device_file.h"

#include <cassert>
#include <cstdint>
#include <span>
#include <string>

#include "crypto/des.h"
#include "crypto/des_closing_block.h"
#include "crypto/padding.h"
#include "crypto/rc4.h"

namespace tollvane {

namespace {

// The smallest padded RC4 text: the "$TXT" line and one byte, a whole block.
constexpr std::size_t kMinRC4Text = 8;
static_assert(kMinRC4Text == kRC4TextHeader.size() + 1);

// The span points into the string's own buffer and is good only until the string is resized.
// `from` must not exceed the size, or the subtraction wraps.
std::span<std::uint8_t> BytesOf(std::string& text, std::size_t from = 0) {
  return {reinterpret_cast<std::uint8_t*>(text.data()) + from, text.size() - from};
}

void ApplyRC4(std::string& text, std::size_t from, std::string_view keyText) {
  TRC4Context context;
  InitEncryptRC4(context, {reinterpret_cast<const std::uint8_t*>(keyText.data()), keyText.size()});
  EncryptRC4(context, BytesOf(text, from));
}

void EncryptPaddedDES(std::string& text, std::string_view keyText) {
  // Whole blocks, so the closing block holds no data and the count 0.
  const TDESBlock closing = DESClosingBlock({});
  // Appended before the cipher runs, so that one pass covers text and closing block; the text must
  // already be a multiple of 8 bytes long.
  text.append(closing.begin(), closing.end());
  TDESContext context;
  InitEncryptDES(DESKeyFromText(keyText), context, true);
  EncryptDESBlocks(context, BytesOf(text));
}

void EncryptPaddedRC4(std::string& text, std::string_view keyText) {
  ApplyRC4(text, 0, keyText);
  // The header goes in after the cipher has run: it stays readable, and the first keystream byte
  // falls on the first text byte.
  text.insert(0, kRC4FileHeader);
}

std::size_t MaxFileSizeOf(TEncryptionMethod method) { return MethodRow(method).MaxFileSize; }

TDeviceFileError DecodeDES(std::string& bytes, std::string_view keyText) {
  // An RC4 file from Encode has 4 + 8n bytes, so it fails the block test and lands here, where its
  // header tells it from a cut DES file.
  if (bytes.size() % 8 != 0 || bytes.empty()) {
    return bytes.starts_with(kRC4FileHeader) ? dfNotThisMethod : dfTruncated;
  }
  if (bytes.size() > MaxFileSizeOf(emDES)) return dfTooLarge;
  TDESContext context;
  InitEncryptDES(DESKeyFromText(keyText), context, false);
  EncryptDESBlocks(context, BytesOf(bytes));
  TDESBlock closing;
  // The checks above leave at least 8 bytes, so this is in range; a file of exactly 8 bytes
  // decodes to an empty text.
  std::copy(bytes.end() - 8, bytes.end(), closing.begin());
  // A device text is whole blocks, so its closing block holds no data and
  // the count 0: eight zero bytes. Anything else is a wrong key (or damage).
  if (DESClosingCount(closing) != 0) return dfWrongKey;
  bytes.resize(bytes.size() - 8);
  return dfOk;
}

bool IsWeakDESKeyText(std::string_view keyText) { return IsWeakDESKey(DESKeyFromText(keyText)); }

TDeviceFileError DecodeRC4(std::string& bytes, std::string_view keyText) {
  if (!bytes.starts_with(kRC4FileHeader)) return dfNotThisMethod;
  if (bytes.size() > MaxFileSizeOf(emRC4)) return dfTooLarge;
  const std::size_t text = bytes.size() - kRC4FileHeader.size();
  // The header test above keeps the subtraction from wrapping. A file of "$EN4" alone gives 0,
  // which passes the block test and is refused only by the minimum.
  if (text % 8 != 0 || text < kMinRC4Text) return dfTruncated;
  ApplyRC4(bytes, kRC4FileHeader.size(), keyText);
  bytes.erase(0, kRC4FileHeader.size());
  return bytes.starts_with(kRC4TextHeader) ? dfOk : dfWrongKey;
}

}  // namespace

// The longest DES file comes from 19999 bytes, not from the limit of 20000: 19999 gains 9 and the
// closing 8, making 20016, while 20000 is whole blocks already and makes 20008.
std::span<const TMethodRow> EncryptionMethods() {
  // 19999 staged bytes pad to the longest DES text, 20008; then the closing block.
  static const std::size_t maxDESFile =
      (kMaxDESStagedBytes - 1) + PaddingLength(kMaxDESStagedBytes - 1) + 8;
  // Rows must stand in the order of TEncryptionMethod, because MethodRow uses the enumerator as
  // the index.
  static const TMethodRow rows[] = {
      {.Method = emDES,
       .Name = "des",
       .DisplayName = "DES",
       .TextLimit = kMaxDESStagedBytes,
       .PaddedCut = 0,
       .MaxFileSize = maxDESFile,
       .TextHeader = "",
       .FileHeader = "",
       .CreateFailureEndsRun = true,
       .CostlyEncryption = true,
       .IsWeakKey = IsWeakDESKeyText,
       .NotThisMethodText = "Invalid file format: not a DES device file (it begins with \"$EN4\")",
       .WrongKeyText = "Invalid file format: wrong key, or a damaged closing block",
       .TruncatedText = "Invalid file format: cut short (not a whole number of 8-byte blocks)",
       .BadEndingText = "",
       .EncryptPadded = EncryptPaddedDES,
       .Decode = DecodeDES},
      {.Method = emRC4,
       .Name = "rc4",
       .DisplayName = "RC4",
       .TextLimit = kRC4FileMaxInput,
       .PaddedCut = kRC4FileMaxInput,
       .MaxFileSize = kRC4FileHeader.size() + kRC4FileMaxInput,
       .TextHeader = kRC4TextHeader,
       .FileHeader = kRC4FileHeader,
       .CreateFailureEndsRun = false,
       .CostlyEncryption = false,
       .IsWeakKey = nullptr,
       .NotThisMethodText = "Not an RC4 device file: it does not begin with \"$EN4\"",
       .WrongKeyText = "Wrong key, or not a device file: the text does not begin with \"$TXT\"",
       .TruncatedText =
           "Invalid file format: cut short (the RC4 text is not a whole number of 8-byte blocks)",
       .BadEndingText =
           "cut short or wrong key: the text does not end in CR LF, as its padding does",
       .EncryptPadded = EncryptPaddedRC4,
       .Decode = DecodeRC4},
      {.Method = emNone,
       .Name = "none",
       .DisplayName = "",
       .TextLimit = 0,
       .PaddedCut = 0,
       .MaxFileSize = 0,
       .TextHeader = "",
       .FileHeader = "",
       .CreateFailureEndsRun = false,
       .CostlyEncryption = false,
       .IsWeakKey = nullptr,
       .NotThisMethodText = "",
       .WrongKeyText = "",
       .TruncatedText = "",
       .BadEndingText = "",
       .EncryptPadded = nullptr,
       .Decode = nullptr},
  };
  return rows;
}

const TMethodRow& MethodRow(TEncryptionMethod method) {
  const TMethodRow& row = EncryptionMethods()[static_cast<std::size_t>(method)];
  assert(row.Method == method);
  return row;
}

const TMethodRow* FindMethod(std::string_view name) {
  for (const TMethodRow& row : EncryptionMethods()) {
    if (row.Name == name) return &row;
  }
  return nullptr;
}

namespace {

std::string TooLongPhrase(const TMethodRow* row, std::size_t limit) {
  std::string phrase = "too long for ";
  phrase += row != nullptr ? std::string(row->DisplayName) + " encryption" : "the cipher";
  if (limit != 0) phrase += " (max " + std::to_string(limit) + " bytes)";
  return phrase;
}

}  // namespace

std::string TooLongLogDetail(const TMethodRow& row, std::size_t limit) {
  return "Configuration " + TooLongPhrase(&row, limit) + ", file not created !!!";
}

std::string TooLongReason(const TMethodRow* row, std::size_t limit) {
  return "the configuration is " + TooLongPhrase(row, limit);
}

bool TDeviceFile::Encode(TEncryptionMethod method, std::string& text, std::string_view keyText) {
  const TMethodRow& row = MethodRow(method);
  // Must come before the limit test: the row of emNone has TextLimit 0, which would refuse every
  // text but an empty one, and a null EncryptPadded.
  if (!row.HasCipher()) return true;
  if (text.size() > row.TextLimit) return false;
  AppendPadding(text);
  // Only padding can pass the RC4 limit (2999 bytes gain 9): it is cut there,
  // as RC4EncryptFile cuts its input.
  if (row.PaddedCut != 0 && text.size() > row.PaddedCut) text.resize(row.PaddedCut);
  // The length is a multiple of 8 here, even after the cut (3000 is 375 blocks), as the DES pass
  // and DecodeRC4's block test need.
  row.EncryptPadded(text, keyText);
  return true;
}

void TDeviceFile::EncryptPadded(TEncryptionMethod method, std::string& text,
                                std::string_view keyText) {
  const TMethodRow& row = MethodRow(method);
  if (row.HasCipher()) row.EncryptPadded(text, keyText);
}

TDeviceFileError TDeviceFile::Decode(TEncryptionMethod method, std::string& bytes,
                                     std::string_view keyText) {
  const TMethodRow& row = MethodRow(method);
  return row.HasCipher() ? row.Decode(bytes, keyText) : dfOk;
}

bool TDeviceFile::LooksEncrypted(std::string_view head) {
  for (const TMethodRow& row : EncryptionMethods()) {
    // Every string starts with an empty one, so without the first test the DES row would make each
    // file look encrypted.
    if (!row.FileHeader.empty() && head.starts_with(row.FileHeader)) return true;
  }
  for (const char c : head) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
    // without the cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return true;
  }
  return false;
}

bool TDeviceFile::EndsAsPadded(TEncryptionMethod method, std::string_view padded) {
  const TMethodRow& row = MethodRow(method);
  if (row.BadEndingText.empty()) return true;
  // 2999 staged bytes pad to 3008 and are cut to 3000, which keeps one space and loses the CR LF,
  // so a text of full length is not held to the ending.
  if (row.PaddedCut != 0 && padded.size() >= row.PaddedCut) return true;
  return padded.ends_with("\r\n");
}

std::string TDeviceFile::Describe(TDeviceFileError error, TEncryptionMethod method) {
  const TMethodRow& row = MethodRow(method);
  switch (error) {
    case dfOk:
      return "";
    case dfNotThisMethod:
      return std::string(row.NotThisMethodText);
    case dfWrongKey:
      return std::string(row.WrongKeyText);
    case dfTruncated:
      return std::string(row.TruncatedText);
    case dfTooLarge:
      return "Invalid file format: larger than any " + std::string(row.DisplayName) +
             " device file (" + std::to_string(row.MaxFileSize) + " bytes)";
  }
  return "";
}

}  // namespace tollvane

// The device file format, for each method, in both directions.
//
// A device file holds the plain text of one telephone's configuration (the
// staged text: the template and the telephone's lines, CR LF line ends; for
// RC4 it begins with the line "$TXT" CR CR LF). By method:
//
//   emNone  the staged text as it is.
//   emDES   the staged text (at most 20000 bytes) padded to whole 8-byte
//           blocks, in the DES file format (des_file.h): its ECB blocks, then
//           the closing block of eight zero bytes, encrypted. Length: the
//           padded text + 8, at most 20016 bytes.
//   emRC4   "$EN4", then the RC4 ciphertext of the staged text (at most 3000
//           bytes) padded and cut to its first 3000 bytes: only padding is
//           ever cut (2999 bytes keep one space). Length: at most 3004 bytes.
//
// Padding (padding.h) adds spaces and CR LF up to a multiple of 8 bytes. The
// key text reaches DES as its first 8 bytes, zero-filled, and RC4 whole.
//
// Decoding gives back the padded text. What it can tell: a file of another
// method or of no device format, a wrong key (through the closing block of a
// DES file and the "$TXT" line of an RC4 file), a file cut short, a file larger
// than any device file. What it cannot: a change in the middle of a file of
// the right size, which decrypts to other text without a sign. An RC4 file cut
// at a whole block decodes too; EndsAsPadded then gives the sign of it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace tollvane {

enum TEncryptionMethod { emDES, emRC4, emNone };

// The method a front end takes unless told otherwise: the window's first
// option, the command line's --method default.
inline constexpr TEncryptionMethod kDefaultMethod = emDES;

// The header of an RC4 device file.
inline constexpr std::string_view kRC4FileHeader = "$EN4";
// The first line of every RC4 device text: "$TXT\r\n" stored as text.
inline constexpr std::string_view kRC4TextHeader = "$TXT\r\r\n";
// Largest staged text that DES encrypts; longer ones are refused, never cut.
inline constexpr std::size_t kMaxDESStagedBytes = 20000;
// Largest staged text that RC4 encrypts, and the most bytes of its padded text
// that an RC4 file carries (and that `RC4EncryptFile` reads).
inline constexpr std::size_t kRC4FileMaxInput = 3000;

enum TDeviceFileError {
  dfOk,
  dfNotThisMethod,  // RC4: no "$EN4" header; DES: no whole number of blocks
  dfWrongKey,       // the zero closing block (DES) or the "$TXT" line (RC4) is not there
  dfTruncated,      // shorter than any device file, or cut inside a block
  dfTooLarge,       // larger than any device file of the method can be
};

// Everything in which the methods differ, one row each (EncryptionMethods),
// read by the run, the command line and the window alike: adding a method is
// its cipher and one row (and the window's option button for it).
struct TMethodRow {
  TEncryptionMethod Method;
  std::string_view Name;         // on the command line: "des", "rc4", "none"
  std::string_view DisplayName;  // in messages: "DES", "RC4"; "" without a cipher
  std::size_t TextLimit;         // the largest staged text Encode takes; 0 for no limit
  std::size_t PaddedCut;         // the padded text is cut to this many bytes; 0: never cut
  std::size_t MaxFileSize;       // the largest device file; 0 for no limit
  std::string_view TextHeader;   // the first line of every device text, if any
  std::string_view FileHeader;   // the first bytes of every device file, if any: "$EN4"
  // A device file that cannot be created ends the run (the file routine
  // raises EFCreateError) rather than being logged.
  bool CreateFailureEndsRun;
  // Its encryption costs more than the naming of a file (DES: about four
  // times the naming): a run gains from more workers.
  bool CostlyEncryption;
  // True for a key text that the cipher turns into one of its weak keys
  // (DES: the weak and semi-weak keys, crypto/des.h); none where it knows no
  // such keys.
  bool (*IsWeakKey)(std::string_view keyText);
  // Describe's sentences for dfNotThisMethod, dfWrongKey and dfTruncated.
  std::string_view NotThisMethodText;
  std::string_view WrongKeyText;
  std::string_view TruncatedText;
  // The sentence for a decoded text that does not end as padding does
  // (EndsAsPadded); empty where a cut shows otherwise (DES: its closing block).
  std::string_view BadEndingText;
  // The format both ways, as TDeviceFile says; none for emNone.
  void (*EncryptPadded)(std::string& text, std::string_view keyText);
  TDeviceFileError (*Decode)(std::string& bytes, std::string_view keyText);

  bool HasCipher() const { return Decode != nullptr; }
};

// Every method, in the order the front ends offer them.
std::span<const TMethodRow> EncryptionMethods();
const TMethodRow& MethodRow(TEncryptionMethod method);
// The method called `name` on the command line; nullptr for none.
const TMethodRow* FindMethod(std::string_view name);

// How a staged text longer than a method takes (`limit` bytes) is told, in
// every front end, from one phrase, "too long for DES encryption (max 20000
// bytes)":
//   the run's log (TooLongLogDetail):
//     "Configuration too long for DES encryption (max 20000 bytes), file not created !!!"
//   for people (TooLongReason):
//     "the configuration is too long for DES encryption (max 19993 bytes)"
//   and where the method goes unnamed (`row` nullptr), without a limit (0):
//     "the configuration is too long for the cipher (max 3000 bytes)"
//     "the configuration is too long for the cipher"
std::string TooLongLogDetail(const TMethodRow& row, std::size_t limit);
std::string TooLongReason(const TMethodRow* row, std::size_t limit);

class TDeviceFile {
 public:
  // The largest staged text `Encode` takes; 0 for no limit (emNone).
  static std::size_t TextLimit(TEncryptionMethod method) { return MethodRow(method).TextLimit; }
  // The largest device file of the method; 0 for no limit (emNone).
  static std::size_t MaxFileSize(TEncryptionMethod method) { return MethodRow(method).MaxFileSize; }

  // Turns the staged text `text` into the bytes of the device file, in place.
  // False, with `text` unchanged, when the text is longer than TextLimit.
  static bool Encode(TEncryptionMethod method, std::string& text, std::string_view keyText);

  // Turns the bytes of a device file back into its padded text, in place.
  // On an error `bytes` holds nothing of use.
  static TDeviceFileError Decode(TEncryptionMethod method, std::string& bytes,
                                 std::string_view keyText);

  // Encrypts whole text without padding or limit: RC4 gets "$EN4" in front;
  // DES requires a multiple of 8 bytes and gains the closing block.
  static void EncryptPadded(TEncryptionMethod method, std::string& text, std::string_view keyText);

  // True when `head`, the first bytes of a file, is no plain device file's:
  // it begins with a method's FileHeader (RC4's "$EN4"), or holds a control byte that no text
  // holds (anything below the space but TAB, LF and CR), as DES ciphertext
  // does at once (a byte in nine). A plain file whose list put such a byte
  // into it counts as encrypted.
  static bool LooksEncrypted(std::string_view head);

  // A sentence on a decoding error, for people.
  static std::string Describe(TDeviceFileError error, TEncryptionMethod method);

  // False when the decoded text `padded` of a method with a BadEndingText
  // does not end in CR LF although padding was added or could have been:
  // padding always ends in CR LF, and only a text of whole blocks gets none,
  // which ends as the staged text does (in CR LF, unless the template's last
  // line has none). So a file cut at a whole block is told nearly always,
  // one whose text still ends in CR LF there is not, and a whole file whose
  // staged text ends otherwise in whole blocks looks cut: a sign, no proof.
  // An RC4 text of PaddedCut bytes is never cut short (none is longer).
  static bool EndsAsPadded(TEncryptionMethod method, std::string_view padded);
};

}  // namespace tollvane

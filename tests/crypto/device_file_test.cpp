// The device file format both ways: encoding checked against OpenSSL's DES
// and RC4, decoding of every kind of bad file, and the limits.
#include "crypto/device_file.h"

#include <openssl/rc4.h>

#include <gtest/gtest.h>

#include <string>

#include "crypto/des.h"
#include "crypto/des_file.h"
#include "crypto/padding.h"
#include "tests/crypto/openssl_oracle.h"

namespace tollvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

std::string OpenSSLDESFile(std::string_view key, const std::string& padded) {
  Bytes blocks = ToBytes(padded);
  blocks.resize(blocks.size() + 8, 0);  // the closing block of whole blocks
  const Bytes out = testing::OpenSSLECB(DESKeyFromText(key), blocks, true);
  return std::string(out.begin(), out.end());
}

std::string OpenSSLRC4File(std::string_view key, const std::string& padded) {
  RC4_KEY schedule;
  const std::string k = key.empty() ? std::string(1, '\0') : std::string(key);
  RC4_set_key(&schedule, static_cast<int>(k.size()),
              reinterpret_cast<const unsigned char*>(k.data()));
  std::string out(padded.size(), '\0');
  RC4(&schedule, padded.size(), reinterpret_cast<const unsigned char*>(padded.data()),
      reinterpret_cast<unsigned char*>(out.data()));
  return "$EN4" + out;
}

TEST(DeviceFileTest, EncodesAsOpenSSLEncryptsAndDecodesBack) {
  const std::string text = "net.ip=10.0.0.7\r\nph1Realm1RegisterPass=s3cret\r\n";
  for (const std::string key : {"Fjord572", "ab", ""}) {
    SCOPED_TRACE(key);
    std::string des = text;
    ASSERT_TRUE(TDeviceFile::Encode(emDES, des, key));
    EXPECT_EQ(des, OpenSSLDESFile(key, PadPlainText(text)));
    ASSERT_EQ(TDeviceFile::Decode(emDES, des, key), dfOk);
    EXPECT_EQ(des, PadPlainText(text));

    const std::string staged = std::string(kRC4TextHeader) + text;
    std::string rc4 = staged;
    ASSERT_TRUE(TDeviceFile::Encode(emRC4, rc4, key));
    EXPECT_EQ(rc4, OpenSSLRC4File(key, PadPlainText(staged)));
    ASSERT_EQ(TDeviceFile::Decode(emRC4, rc4, key), dfOk);
    EXPECT_EQ(rc4, PadPlainText(staged));

    std::string plain = text;
    ASSERT_TRUE(TDeviceFile::Encode(emNone, plain, key));
    EXPECT_EQ(plain, text);
  }
}

TEST(DeviceFileTest, TextsBeyondTheLimitsAreRefusedUnchanged) {
  // A text within the limit is never refused: of a 2999-byte RC4 text only
  // padding passes the 3000 bytes an RC4 file carries, and only it is cut.
  const struct {
    TEncryptionMethod method;
    std::size_t staged;
    bool fits;
    std::size_t fileSize;
    std::string_view padding;  // what follows the staged text once decoded
  } cases[] = {
      {emDES, 0, true, 8, ""},
      {emDES, 19999, true, 20016, "       \r\n"},  // the largest DES file
      {emDES, 20000, true, 20008, ""},
      {emDES, 20001, false, 0, ""},
      {emRC4, 7, true, 20, "       \r\n"},
      {emRC4, 8, true, 12, ""},  // the header and one byte: no padding
      {emRC4, 2998, true, 3004, "\r\n"},
      {emRC4, 2999, true, 3004, " "},
      {emRC4, 3000, true, 3004, ""},
      {emRC4, 3001, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.method) + " " + std::to_string(c.staged));
    std::string text = std::string(kRC4TextHeader).substr(0, c.method == emRC4 ? 7 : 0);
    text.resize(c.staged, 'x');
    const std::string before = text;
    EXPECT_EQ(TDeviceFile::Encode(c.method, text, "k"), c.fits);
    if (!c.fits) {
      EXPECT_EQ(text, before);
      EXPECT_EQ(c.staged, TDeviceFile::TextLimit(c.method) + 1);
      continue;
    }
    EXPECT_EQ(text.size(), c.fileSize);
    EXPECT_LE(text.size(), TDeviceFile::MaxFileSize(c.method));
    EXPECT_EQ(TDeviceFile::Decode(c.method, text, "k"), dfOk);
    EXPECT_EQ(text, before + std::string(c.padding));
  }
  EXPECT_EQ(TDeviceFile::MaxFileSize(emDES), 20016u);
  EXPECT_EQ(TDeviceFile::MaxFileSize(emRC4), 3004u);
}

// A wrong key under which the closing block of a file made with `key`
// decrypts to something `plausible` accepts.
template <class P>
std::string WrongKeyWhere(const std::string& key, P plausible) {
  TDESContext encrypt;
  InitEncryptDES(DESKeyFromText(key), encrypt, true);
  for (int n = 0; n < 100000; ++n) {
    const std::string wrong = "w" + std::to_string(n);
    TDESContext decrypt;
    InitEncryptDES(DESKeyFromText(wrong), decrypt, false);
    TDESBlock block{};
    EncryptDES(encrypt, block);
    EncryptDES(decrypt, block);
    if (plausible(block)) return wrong;
  }
  return "";
}

TEST(DeviceFileTest, DecodingTellsWhatIsWrongWithAFile) {
  std::string des = "abcdefgh";
  ASSERT_TRUE(TDeviceFile::Encode(emDES, des, "Fjord572"));
  std::string rc4 = std::string(kRC4TextHeader) + "x=1\r\n";
  ASSERT_TRUE(TDeviceFile::Encode(emRC4, rc4, "Fjord572"));
  // A valid count byte behind a non-zero filler: only the filler tells.
  const std::string plausible = WrongKeyWhere(
      "Fjord572", [](const TDESBlock& b) { return b[7] <= 7 && DESClosingCount(b) < 0; });
  // A whole valid closing block of the DES file format (seven data bytes and
  // the count 7): only the device file's zero block tells.
  const std::string validBlock =
      WrongKeyWhere("Fjord572", [](const TDESBlock& b) { return DESClosingCount(b) > 0; });
  ASSERT_NE(plausible, "");
  ASSERT_NE(validBlock, "");

  const struct {
    TEncryptionMethod method;
    std::string bytes;
    std::string key;
    TDeviceFileError error;
  } cases[] = {
      {emDES, des, "Fjord572", dfOk},
      {emDES, des, "Fjord57X", dfWrongKey},
      {emDES, des, plausible, dfWrongKey},
      {emDES, des, validBlock, dfWrongKey},
      {emDES, des.substr(0, 8), "Fjord572", dfWrongKey},  // a data block where the closing one was
      {emDES, des.substr(0, 13), "Fjord572", dfTruncated},
      {emDES, "", "Fjord572", dfTruncated},
      {emDES, rc4, "Fjord572", dfNotThisMethod},
      {emDES, std::string(20024, '\0'), "Fjord572", dfTooLarge},
      {emRC4, rc4, "Fjord572", dfOk},
      {emRC4, rc4, "Fjord57X", dfWrongKey},
      {emRC4, rc4.substr(0, rc4.size() - 3), "Fjord572", dfTruncated},
      {emRC4, "$EN4", "Fjord572", dfTruncated},
      {emRC4, des, "Fjord572", dfNotThisMethod},
      {emRC4, "$EN", "Fjord572", dfNotThisMethod},
      {emRC4, "$EN4" + std::string(3008, '\0'), "Fjord572", dfTooLarge},
      {emNone, "anything", "", dfOk},
  };
  for (const auto& c : cases) {
    std::string bytes = c.bytes;
    EXPECT_EQ(TDeviceFile::Decode(c.method, bytes, c.key), c.error)
        << c.method << " " << c.bytes.size() << " bytes, key " << c.key;
  }
  EXPECT_EQ(TDeviceFile::Describe(dfTooLarge, emDES),
            "Invalid file format: larger than any DES device file (20016 bytes)");
}

// An RC4 file cut at a whole block decodes: only the end of its text shows
// the cut, where padding's CR LF is missing. A whole text ends in CR LF unless
// it is whole blocks that ended otherwise, or the 3000 bytes of the largest.
TEST(DeviceFileTest, AnRC4TextThatDoesNotEndAsPaddingLooksCutShort) {
  const std::string staged = std::string(kRC4TextHeader) +
                             "net.ip=10.0.0.7\r\nsip.server=10.0.0.1\r\n"
                             "ph1Realm1RegisterPass=s3cret\r\n";
  std::string file = staged;
  ASSERT_TRUE(TDeviceFile::Encode(emRC4, file, "Fjord572"));
  ASSERT_EQ(file.size(), 4 + 80u);  // 75 bytes and 5 of padding
  // The text cut at each whole block, and whole: 8 to 80 of its 80 bytes.
  std::vector<std::size_t> looksWhole;
  for (std::size_t kept = 8; kept <= 80; kept += 8) {
    std::string bytes = file.substr(0, 4 + kept);
    ASSERT_EQ(TDeviceFile::Decode(emRC4, bytes, "Fjord572"), dfOk) << kept;
    if (TDeviceFile::EndsAsPadded(emRC4, bytes)) looksWhole.push_back(kept);
  }
  // 80 is the whole text; a cut behind "10.0.0.7\r\n", at 24, goes unseen.
  EXPECT_EQ(looksWhole, (std::vector<std::size_t>{24, 80}));

  const struct {
    std::string padded;
    TEncryptionMethod method;
    bool endsAsPadded;
  } cases[] = {
      {PadPlainText("$TXT\r\r\nx=1"), emRC4, true},  // padding added: CR LF
      {"$TXT\r\r\nx=12345\r\n", emRC4, true},        // whole blocks ending in CR LF
      {"$TXT\r\r\nx=123456", emRC4, false},          // whole blocks ending otherwise: looks cut
      {PadPlainText(std::string(2999, 'x')).substr(0, 3000), emRC4, true},  // only padding cut
      {std::string(3000, 'x'), emRC4, true},
      {"", emRC4, false},
      {"abcdefgh", emDES, true},  // its closing block tells a cut
      {"abcdefgh", emNone, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TDeviceFile::EndsAsPadded(c.method, c.padded), c.endsAsPadded)
        << c.method << " " << c.padded.size() << " bytes";
  }
}

TEST(DeviceFileTest, EveryMethodIsOneRowFoundByItsEnumeratorAndItsName) {
  std::vector<std::string_view> names;
  for (const TMethodRow& row : EncryptionMethods()) {
    names.push_back(row.Name);
    EXPECT_EQ(&MethodRow(row.Method), &row) << row.Name;
    EXPECT_EQ(FindMethod(row.Name), &row) << row.Name;
    EXPECT_EQ(row.HasCipher(), row.Method != emNone) << row.Name;
  }
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"des", "rc4", "none"}));  // as the help offers them
  EXPECT_EQ(FindMethod("DES"), nullptr);
  EXPECT_EQ(FindMethod(""), nullptr);
}

// What the run and the front ends decide by method, read from the rows: the
// weak keys, the cost that makes a run look for a file while staging, a
// failed create that ends the run, and the sentences on a text too long.
TEST(DeviceFileTest, WhatIsDecidedPerMethodStandsOnItsRow) {
  const TMethodRow& des = MethodRow(emDES);
  const TMethodRow& rc4 = MethodRow(emRC4);
  const TMethodRow& none = MethodRow(emNone);
  EXPECT_EQ(&MethodRow(kDefaultMethod), &des);
  EXPECT_EQ(&EncryptionMethods().front(), &des);  // the default is offered first

  ASSERT_NE(des.IsWeakKey, nullptr);
  EXPECT_TRUE(des.IsWeakKey(""));  // all zero: 0101010101010101 without its parity bits
  EXPECT_TRUE(des.IsWeakKey("\xFE\xFE\xFE\xFE\xFE\xFE\xFE\xFE"));
  EXPECT_TRUE(des.IsWeakKey("\x01\xFE\x01\xFE\x01\xFE\x01\xFE"));  // semi-weak
  EXPECT_FALSE(des.IsWeakKey("Fjord572"));
  EXPECT_EQ(rc4.IsWeakKey, nullptr);
  EXPECT_EQ(none.IsWeakKey, nullptr);

  EXPECT_EQ((std::vector<bool>{des.CostlyEncryption, rc4.CostlyEncryption, none.CostlyEncryption}),
            (std::vector<bool>{true, false, false}));
  EXPECT_EQ((std::vector<bool>{des.CreateFailureEndsRun, rc4.CreateFailureEndsRun,
                               none.CreateFailureEndsRun}),
            (std::vector<bool>{true, false, false}));

  EXPECT_EQ(TooLongLogDetail(des, 20000),
            "Configuration too long for DES encryption (max 20000 bytes), file not created !!!");
  EXPECT_EQ(TooLongLogDetail(rc4, 3000),
            "Configuration too long for RC4 encryption (max 3000 bytes), file not created !!!");
  EXPECT_EQ(TooLongReason(&rc4, 2993),
            "the configuration is too long for RC4 encryption (max 2993 bytes)");
  EXPECT_EQ(TooLongReason(nullptr, 20000),
            "the configuration is too long for the cipher (max 20000 bytes)");
  EXPECT_EQ(TooLongReason(nullptr, 0), "the configuration is too long for the cipher");
}

}  // namespace
}  // namespace tollvane

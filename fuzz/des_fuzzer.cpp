// DES file encryption over memory streams.
//
// Input: byte 0 sets the progress step (1 to 256 bytes), bytes 1 to 8 the key
// (zero-filled when short), the rest is the data. Checks:
//   - decrypting the data as an encrypted file either raises ECipherException
//     (no whole block, or a last block that is no closing block) or gives the
//     whole blocks but the last and the counted bytes of the last;
//   - encrypting gives one block more than the data's whole blocks, and
//     decrypting that restores the data byte for byte;
//   - the whole-block routine used on long runs (bitsliced) gives exactly
//     what EncryptDES gives block by block, in both directions;
//   - the progress hook reports rising positions on the step, then the end.
#include <cstring>
#include <vector>

#include "crypto/des.h"
#include "crypto/des_file.h"
#include "crypto/exceptions.h"
#include "crypto/stream.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace tollvane;
using TBytes = std::vector<std::uint8_t>;

std::vector<std::int32_t> gReports;  // positions the progress hook was called with
std::int64_t gSize = 0;

void RecordProgress(std::int32_t position, std::int32_t size) {
  FUZZ_CHECK(size == gSize);
  gReports.push_back(position);
}

// The reports of a pass: every whole block handled in the loop that ends on
// the step, then, when the pass completed, the final input position.
std::vector<std::int32_t> ExpectedReports(std::size_t size, bool encrypt, bool completed) {
  std::vector<std::int32_t> reports;
  const std::int64_t loopBlocks = static_cast<std::int64_t>(size / 8) - (encrypt ? 0 : 1);
  for (std::int64_t i = 1; i <= loopBlocks; ++i) {
    if (8 * i % CipherProgressStep == 0) reports.push_back(static_cast<std::int32_t>(8 * i));
  }
  if (completed) reports.push_back(static_cast<std::int32_t>(encrypt ? size : size / 8 * 8));
  return reports;
}

// Runs the stream layer; false when it raised ECipherException.
bool Transform(const TBytes& input, const TKey64& key, bool encrypt, TBytes& output) {
  TMemoryStream in(input);
  TMemoryStream out;
  gReports.clear();
  gSize = static_cast<std::int64_t>(input.size());
  bool completed = true;
  try {
    DESEncryptStream(in, out, key, encrypt);
  } catch (const ECipherException& e) {
    FUZZ_CHECK(std::strcmp(e.what(), "Invalid file format") == 0);
    completed = false;
  }
  FUZZ_CHECK(gReports == ExpectedReports(input.size(), encrypt, completed));
  output = out.Bytes();
  return completed;
}

// The count of the last whole block taken as the closing block, decrypted;
// -1 when it is no closing block.
int LastCount(const TBytes& data, const TKey64& key) {
  TDESContext context;
  InitEncryptDES(key, context, false);
  TDESBlock block;
  std::memcpy(block.data(), data.data() + (data.size() / 8 - 1) * 8, 8);
  EncryptDES(context, block);
  return DESClosingCount(block);
}

void CheckBlockRoutines(const TBytes& data, const TKey64& key, bool encrypt) {
  TDESContext context;
  InitEncryptDES(key, context, encrypt);
  TBytes whole(data.begin(), data.begin() + data.size() / 8 * 8);
  TBytes single = whole;
  EncryptDESBlocks(context, whole);
  for (std::size_t i = 0; i < single.size(); i += 8) {
    TDESBlock block;
    std::memcpy(block.data(), single.data() + i, 8);
    EncryptDES(context, block);
    std::memcpy(single.data() + i, block.data(), 8);
  }
  FUZZ_CHECK(whole == single);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CipherProgressStep = data[0] + 1;
  OnCipherProgress = RecordProgress;
  TKey64 key{};
  const std::size_t keyBytes = std::min<std::size_t>(size - 1, 8);
  std::memcpy(key.data(), data + 1, keyBytes);
  const TBytes plain(data + 1 + keyBytes, data + size);

  TBytes decrypted;
  const std::size_t whole = plain.size() / 8 * 8;
  if (Transform(plain, key, false, decrypted)) {
    FUZZ_CHECK(plain.size() >= 8);
    FUZZ_CHECK(decrypted.size() == whole - 8 + LastCount(plain, key));
  } else {
    // Only no whole block at all, or a last block that is no closing block.
    FUZZ_CHECK(plain.size() < 8 || LastCount(plain, key) < 0);
    FUZZ_CHECK(decrypted.size() == (whole == 0 ? 0 : whole - 8));
  }

  TBytes encrypted;
  FUZZ_CHECK(Transform(plain, key, true, encrypted));
  FUZZ_CHECK(encrypted.size() == (plain.size() / 8 + 1) * 8);
  TBytes restored;
  FUZZ_CHECK(Transform(encrypted, key, false, restored));
  FUZZ_CHECK(restored == plain);

  CheckBlockRoutines(plain, key, true);
  CheckBlockRoutines(plain, key, false);
  OnCipherProgress = nullptr;
  return 0;
}

// DES file encryption in ECB mode: see des_file.h for the format.
//
// The whole blocks are read, transformed and written a chunk at a time; the
// output, the exceptions and the progress calls are those of the block-by-block
// process (read 8 bytes, transform, write 8 bytes, report), because every
// block is independent and the reports and writes are interleaved in the same
// order.
#include "crypto/des_file.h"

#include <algorithm>
#include <array>
#include <span>

#include "crypto/exceptions.h"

namespace tollvane {

TProgressProc OnCipherProgress = nullptr;
std::int32_t CipherProgressStep = 64;

namespace {

constexpr std::size_t kChunkBlocks = 1024;

[[noreturn]] void RaiseInvalidFormat() { throw ECipherException("Invalid file format"); }

void ReportProgress(std::int64_t position, std::int64_t size) {
  OnCipherProgress(static_cast<std::int32_t>(position), static_cast<std::int32_t>(size));
}

// Writes `blocks` transformed blocks that were read from input positions
// `start` onwards, reporting every position that falls on the step.
void WriteBlocks(TStream& out, const std::uint8_t* data, std::size_t blocks, std::int64_t start,
                 std::int64_t size) {
  std::size_t written = 0;
  // The hook variables are read at every block, as a hook may change them.
  for (std::size_t i = 1; i <= blocks && OnCipherProgress != nullptr; ++i) {
    const std::int64_t position = start + 8 * static_cast<std::int64_t>(i);
    if (CipherProgressStep <= 0 || position % CipherProgressStep != 0) continue;
    out.Write(data + 8 * written, 8 * (i - written));
    written = i;
    ReportProgress(position, size);
  }
  out.Write(data + 8 * written, 8 * (blocks - written));
}

}  // namespace

void DESEncryptStream(TStream& inStream, TStream& outStream, const TKey64& key, bool encrypt) {
  TDESContext context;
  InitEncryptDES(key, context, encrypt);
  const std::int64_t size = inStream.Size();
  // The block count is a signed 32-bit number; one more block when encrypting.
  std::int32_t count = static_cast<std::int32_t>(size / 8);
  if (encrypt) count = static_cast<std::int32_t>(static_cast<std::uint32_t>(count) + 1);

  // All whole blocks but the last.
  std::array<std::uint8_t, 8 * kChunkBlocks> chunk;
  for (std::int64_t left = std::int64_t{count} - 1; left > 0;) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(left, kChunkBlocks));
    const std::int64_t start = inStream.Position();
    const std::size_t blocks = inStream.Read(chunk.data(), 8 * wanted) / 8;
    EncryptDESBlocks(context, std::span(chunk.data(), 8 * blocks));
    WriteBlocks(outStream, chunk.data(), blocks, start, size);
    if (blocks < wanted) RaiseInvalidFormat();
    left -= static_cast<std::int64_t>(blocks);
  }

  TDESBlock block{};
  if (encrypt) {
    const auto rest = static_cast<std::size_t>(size % 8);
    if (rest > 0 && inStream.Read(block.data(), rest) < rest) RaiseInvalidFormat();
    block = DESClosingBlock(std::span(block.data(), rest));
    EncryptDES(context, block);
    outStream.Write(block.data(), 8);
  } else {
    if (inStream.Read(block.data(), 8) < 8) RaiseInvalidFormat();
    EncryptDES(context, block);
    const int kept = DESClosingCount(block);
    if (kept < 0) RaiseInvalidFormat();  // a wrong key or a damaged file
    outStream.Write(block.data(), static_cast<std::size_t>(kept));
  }

  if (OnCipherProgress != nullptr) ReportProgress(inStream.Position(), size);
}

void DESEncryptFile(const std::string& inFile, const std::string& outFile, const TKey64& key,
                    bool encrypt) {
  TFileStream in(inFile, TFileStream::fmOpenRead);
  TFileStream out(outFile, TFileStream::fmCreate);  // destroyed, so closed, first
  DESEncryptStream(in, out, key, encrypt);
}

}  // namespace tollvane

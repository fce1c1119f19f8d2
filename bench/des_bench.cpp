// DES in ECB mode over a 1 MiB buffer: EncryptDES block by block,
// EncryptDESBlocks over the whole buffer, and OpenSSL's DES_ecb_encrypt block by
// block as the peer, in one run. After the benchmarks the ratios of our
// throughput to OpenSSL's are printed, e.g. "EncryptDES / OpenSSL: 1.02".
#include <benchmark/benchmark.h>
#include <openssl/des.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "crypto/des.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
const tollvane::TKey64 kKey = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};

std::vector<std::uint8_t> MakeBuffer() {
  std::vector<std::uint8_t> buffer(kBufferSize);
  std::mt19937 rng(81);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
  return buffer;
}

void BM_EncryptDES(benchmark::State& state) {
  auto buffer = MakeBuffer();
  tollvane::TDESContext context;
  tollvane::InitEncryptDES(kKey, context, true);
  for (auto _ : state) {
    for (std::size_t i = 0; i < buffer.size(); i += 8) {
      tollvane::TDESBlock block;
      std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(i), 8, block.begin());
      tollvane::EncryptDES(context, block);
      std::copy_n(block.begin(), 8, buffer.begin() + static_cast<std::ptrdiff_t>(i));
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void BM_EncryptDESBlocks(benchmark::State& state) {
  auto buffer = MakeBuffer();
  tollvane::TDESContext context;
  tollvane::InitEncryptDES(kKey, context, true);
  for (auto _ : state) {
    tollvane::EncryptDESBlocks(context, buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

void BM_OpenSSL_DES_ecb_encrypt(benchmark::State& state) {
  auto buffer = MakeBuffer();
  DES_cblock key;
  std::copy(kKey.begin(), kKey.end(), key);
  DES_key_schedule schedule;
  DES_set_key_unchecked(&key, &schedule);
  for (auto _ : state) {
    for (std::size_t i = 0; i < buffer.size(); i += 8) {
      auto* block = reinterpret_cast<DES_cblock*>(buffer.data() + i);
      DES_ecb_encrypt(block, block, &schedule, DES_ENCRYPT);
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBufferSize));
}

BENCHMARK(BM_EncryptDES)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncryptDESBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenSSL_DES_ecb_encrypt)->Unit(benchmark::kMicrosecond);

// Passes every run to the console and keeps the throughput of each benchmark
// (the median when repetitions are asked for, else the last run).
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tollvane::bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatio("BM_EncryptDES", "BM_OpenSSL_DES_ecb_encrypt", "EncryptDES / OpenSSL");
  reporter.PrintRatio("BM_EncryptDESBlocks", "BM_OpenSSL_DES_ecb_encrypt",
                      "EncryptDESBlocks / OpenSSL");
  benchmark::Shutdown();
  return 0;
}

// Throughput of EncryptRC4 against OpenSSL's RC4() on the same buffers, in
// the same run. After the usual table it prints the ratios
//   EncryptRC4 / OpenSSL RC4 throughput: x.xx
// (above 1: ours is faster) for a 1 MiB buffer with the key set up once, and
// for a 4 KiB buffer with the key schedule in every iteration, the cost of one
// device file.
#include "crypto/rc4.h"

#include <benchmark/benchmark.h>
#include <openssl/rc4.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"

namespace {

constexpr std::size_t kLargeBuffer = 1 << 20;
constexpr std::size_t kDeviceFile = 4 << 10;
const std::vector<std::uint8_t> kKey = {'F', 'j', 'o', 'r', 'd', '5', '7', '2'};

std::vector<std::uint8_t> RandomBuffer(std::size_t size) {
  std::mt19937 rng(1);
  std::vector<std::uint8_t> buffer(size);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
  return buffer;
}

void BM_EncryptRC4_1MiB(benchmark::State& state) {
  auto buffer = RandomBuffer(kLargeBuffer);
  tollvane::TRC4Context context;
  tollvane::InitEncryptRC4(context, kKey);
  for (auto _ : state) {
    tollvane::EncryptRC4(context, buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_OpenSSLRC4_1MiB(benchmark::State& state) {
  auto buffer = RandomBuffer(kLargeBuffer);
  RC4_KEY key;
  RC4_set_key(&key, static_cast<int>(kKey.size()), kKey.data());
  for (auto _ : state) {
    RC4(&key, buffer.size(), buffer.data(), buffer.data());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_EncryptRC4_4KiBWithKeySetup(benchmark::State& state) {
  auto buffer = RandomBuffer(kDeviceFile);
  for (auto _ : state) {
    tollvane::TRC4Context context;
    tollvane::InitEncryptRC4(context, kKey);
    tollvane::EncryptRC4(context, buffer);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

void BM_OpenSSLRC4_4KiBWithKeySetup(benchmark::State& state) {
  auto buffer = RandomBuffer(kDeviceFile);
  for (auto _ : state) {
    RC4_KEY key;
    RC4_set_key(&key, static_cast<int>(kKey.size()), kKey.data());
    RC4(&key, buffer.size(), buffer.data(), buffer.data());
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * buffer.size()));
}

BENCHMARK(BM_EncryptRC4_1MiB);
BENCHMARK(BM_OpenSSLRC4_1MiB);
BENCHMARK(BM_EncryptRC4_4KiBWithKeySetup);
BENCHMARK(BM_OpenSSLRC4_4KiBWithKeySetup);

// The console table, plus the throughput of each benchmark kept for the
// ratios: the median when repetitions are asked for, else the single run.
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  tollvane::bench::TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  reporter.PrintRatio("BM_EncryptRC4_1MiB", "BM_OpenSSLRC4_1MiB",
                      "EncryptRC4 / OpenSSL RC4 throughput");
  reporter.PrintRatio("BM_EncryptRC4_4KiBWithKeySetup", "BM_OpenSSLRC4_4KiBWithKeySetup",
                      "EncryptRC4 / OpenSSL RC4 throughput (4 KiB with key setup)");
  return 0;
}

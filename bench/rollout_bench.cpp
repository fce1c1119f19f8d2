// A synthetic roll-out, timed against its floor.
//
// Makes a 4 KB template and MAC lists of N telephones (comma and block
// format), times `tollvane-cli generate` for each method, and beside it the
// floor: a program that only creates and writes files of the same names and
// sizes in the same kind of folder, and for des and rc4 also encrypts each
// file's bytes with OpenSSL (the peer's cost of the cipher). Prints
// generation time / floor time and the peak memory of each run, then the peak
// memory of a run over a much longer list, most of whose lines are rejected.
//
//   rollout_bench CLI [PHONES] [REPEATS] [LONG_LIST_LINES]
#include <openssl/des.h>
#include <openssl/rc4.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct TRunResult {
  double seconds = 0;
  long peakKiB = 0;
  int status = -1;
};

// Runs `argv` as a child process, its output thrown away; time and peak memory.
TRunResult RunChild(const std::vector<std::string>& argv) {
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::freopen("/dev/null", "w", stdout);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  TRunResult r;
  r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.peakKiB = usage.ru_maxrss;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string MakeTemplate(std::size_t size) {
  std::string t = "# synthetic standard configuration\n";
  for (int i = 0; t.size() < size - 40; ++i) {
    if (i == 40) t += "ph1Realm1Active=1\n";
    t += "setting" + std::to_string(i) + "=value-" + std::to_string(i * 7919) + "\n";
  }
  return t;
}

std::string Mac(long i) {
  char mac[32];
  std::snprintf(mac, sizeof mac, "%012lX", 0x0004F2000000L + i);
  return mac;
}

std::string MakeCommaList(long phones) {
  std::string list;
  for (long i = 0; i < phones; ++i) {
    const std::string n = std::to_string(10000 + i);
    list += Mac(i) + ",Desk " + n + "," + n + "," + n + ",pw-" + n + "-x9\r\n";
  }
  return list;
}

std::string MakeBlockList(long phones) {
  std::string list = "#New\r\n";
  for (long i = 0; i < phones; ++i) {
    const std::string n = std::to_string(10000 + i);
    list += "MACID=" + Mac(i) + "\r\nph1Realm1DisplayName=Desk " + n +
            "\r\nph1Realm1UserName=" + n + "\r\nph1Realm1RegisterName=" + n +
            "\r\nph1Realm1RegisterPass=pw-" + n + "-x9\r\nEND\r\n";
  }
  return list;
}

// A list of `lines` lines of which all but every 1000th is rejected.
std::string MakeMostlyRejectedList(long lines) {
  std::string list;
  for (long i = 0; i < lines; ++i) {
    if (i % 1000 == 0) {
      list += Mac(i) + ",A,1,1,p\n";
    } else {
      list += "not a telephone line " + std::to_string(i) + "\n";
    }
  }
  return list;
}

// The floor: the same files, created and written, and encrypted by OpenSSL.
int RunFloor(const std::string& method, const fs::path& sizesFile, const fs::path& folder) {
  std::ifstream sizes(sizesFile);
  std::string name;
  std::size_t size;
  std::vector<unsigned char> buffer;
  DES_cblock keyBlock = {'F', 'j', 'o', 'r', 'd', '5', '7', '2'};
  DES_key_schedule schedule;
  DES_set_key_unchecked(&keyBlock, &schedule);
  while (sizes >> name >> size) {
    buffer.assign(size, 'x');
    if (method == "des") {
      for (std::size_t i = 0; i + 8 <= size; i += 8) {
        auto* block = reinterpret_cast<DES_cblock*>(buffer.data() + i);
        DES_ecb_encrypt(block, block, &schedule, DES_ENCRYPT);
      }
    } else if (method == "rc4") {
      RC4_KEY key;
      RC4_set_key(&key, 8, keyBlock);
      RC4(&key, size - 4, buffer.data() + 4, buffer.data() + 4);
    }
    const std::string path = (folder / name).string();
    FILE* f = std::fopen(path.c_str(), "wx");
    if (f == nullptr || std::fwrite(buffer.data(), 1, size, f) != size) return 1;
    std::fclose(f);
  }
  return 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--floor") == 0) return RunFloor(argv[2], argv[3], argv[4]);
  if (argc < 2) {
    std::fprintf(stderr, "usage: rollout_bench CLI [PHONES] [REPEATS] [LONG_LIST_LINES]\n");
    return 64;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const std::string self = fs::canonical("/proc/self/exe").string();
  const long phones = argc > 2 ? std::atol(argv[2]) : 10000;
  const int repeats = argc > 3 ? std::atoi(argv[3]) : 3;
  const long longLines = argc > 4 ? std::atol(argv[4]) : 1000000;

  char pattern[] = "/tmp/tollvane-bench-XXXXXX";
  const fs::path work = mkdtemp(pattern);
  // An RC4 device file holds at most 3000 bytes, so its runs take a 2.5 KB template.
  WriteText(work / "std.cfg", MakeTemplate(4096));
  WriteText(work / "rc4.cfg", MakeTemplate(2560));
  WriteText(work / "comma.txt", MakeCommaList(phones));
  WriteText(work / "block.txt", MakeBlockList(phones));

  std::printf("%ld telephones, 4 KB template (2.5 KB for rc4), median of %d runs\n", phones,
              repeats);
  std::printf("%-6s %-5s %12s %12s %8s %12s\n", "format", "method", "generate ms", "floor ms",
              "ratio", "peak KiB");
  bool failed = false;
  for (const std::string format : {"comma", "block"}) {
    for (const std::string method : {"none", "des", "rc4"}) {
      std::vector<double> generate, floor;
      long peak = 0;
      for (int r = 0; r < repeats; ++r) {
        const fs::path out = work / "out";
        const fs::path floorOut = work / "floor";
        fs::remove_all(out);
        fs::remove_all(floorOut);
        fs::create_directory(out);
        fs::create_directory(floorOut);
        fs::copy_file(work / (method == "rc4" ? "rc4.cfg" : "std.cfg"), out / "std.cfg");
        const TRunResult g = RunChild({cli, "generate", "--template", (out / "std.cfg").string(),
                                       "--maclist", (work / (format + ".txt")).string(), "--method",
                                       method, "--key-file", "/dev/null"});
        failed |= g.status != 0;
        generate.push_back(g.seconds);
        peak = std::max(peak, g.peakKiB);
        // The floor writes files of the same names and sizes.
        std::ofstream sizes(work / "sizes.txt");
        for (const auto& e : fs::directory_iterator(out)) {
          if (e.path().extension() == ".dat") {
            sizes << e.path().filename().string() << " " << e.file_size() << "\n";
          }
        }
        sizes.close();
        const TRunResult f =
            RunChild({self, "--floor", method, (work / "sizes.txt").string(), floorOut.string()});
        failed |= f.status != 0;
        floor.push_back(f.seconds);
      }
      const double g = Median(generate) * 1000;
      const double f = Median(floor) * 1000;
      std::printf("%-6s %-5s %12.1f %12.1f %8.2f %12ld\n", format.c_str(), method.c_str(), g, f,
                  g / f, peak);
    }
  }

  // Peak memory must not grow with the list: a short and a long list, mostly rejected.
  for (const long lines : {phones, longLines / 10, longLines}) {
    const fs::path out = work / "out";
    fs::remove_all(out);
    fs::create_directory(out);
    fs::copy_file(work / "std.cfg", out / "std.cfg");
    WriteText(work / "rejected.txt", MakeMostlyRejectedList(lines));
    const TRunResult g =
        RunChild({cli, "generate", "--template", (out / "std.cfg").string(), "--maclist",
                  (work / "rejected.txt").string(), "--method", "none"});
    failed |= g.status != 1;
    std::printf("%ld lines, most rejected: %.1f ms, peak %ld KiB\n", lines, g.seconds * 1000,
                g.peakKiB);
  }
  fs::remove_all(work);
  if (failed) std::fprintf(stderr, "some runs failed\n");
  return failed ? 1 : 0;
}

// A synthetic roll-out, timed against the floors it cannot beat.
//
// Makes a 4 KB template (2.5 KB for rc4, whose files hold at most 3000 bytes)
// and comma lists of N telephones, times `tollvane-cli generate` for each
// method, synced (the default) and with --no-sync, and beside it six floors,
// built into this program and run in the same way, each writing files of the
// same names and sizes into the same kind of folder (and for des and rc4
// encrypting each file's bytes with OpenSSL first, the peer's cost of the
// cipher):
//
//   excl      one thread: open(O_CREAT | O_EXCL), write, close
//   atomic    one thread: the path of a file that is complete or absent,
//             open(O_TMPFILE), write, linkat, close
//   atomic2   the same on two threads, the list shared out between them
//
// each without and with one syncfs of the folder's file system at the end
// ("+sync"). Prints each run's time, its ratio to every floor (below 1:
// faster than the floor) and its peak memory; then the peak memory of runs
// over long lists, most of whose lines are rejected.
//
//   rollout_bench CLI [COUNTS] [REPEATS] [LONG_LIST_LINES] [METHODS]
//
// COUNTS is a comma-separated list of telephone counts (10000,100000);
// METHODS one of the methods (none,des,rc4), for a long list in less time.
#include <openssl/des.h>
#include <openssl/rc4.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "Hv9-Tq2z";  // 8 characters, as the telephones take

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

// RunChild after a sync of everything, so that no run pays for the
// write-back of the one before it.
TRunResult RunTimed(const std::vector<std::string>& argv) {
  sync();
  return RunChild(argv);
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

// ---- The floors ---------------------------------------------------------

struct TFloorFile {
  std::string name;
  std::size_t size;
};

// Encrypts `buffer` in place as the peer would: DES ECB block by block, or
// RC4 after the 4-byte header.
void EncryptLikeThePeer(const std::string& method, std::vector<unsigned char>& buffer) {
  DES_cblock keyBlock;
  std::memcpy(keyBlock, kKey, 8);
  if (method == "des") {
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);
    for (std::size_t i = 0; i + 8 <= buffer.size(); i += 8) {
      auto* block = reinterpret_cast<DES_cblock*>(buffer.data() + i);
      DES_ecb_encrypt(block, block, &schedule, DES_ENCRYPT);
    }
  } else if (method == "rc4" && buffer.size() > 4) {
    RC4_KEY key;
    RC4_set_key(&key, 8, keyBlock);
    RC4(&key, buffer.size() - 4, buffer.data() + 4, buffer.data() + 4);
  }
}

// One file of the floor `kind` ("excl" or "atomic"); false when it failed.
bool CreateFloorFile(const std::string& kind, const std::string& folder, const std::string& path,
                     const std::vector<unsigned char>& bytes) {
  const int fd = kind == "excl" ? open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)
                                : open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (ok && kind != "excl") {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    ok = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  }
  return close(fd) == 0 && ok;
}

// rollout_bench --floor METHOD KIND SYNC SIZES FOLDER: writes the files that
// SIZES names ("name size" a line) into FOLDER, by KIND ("excl", "atomic",
// "atomic2": atomic on two threads), then with SYNC 1 syncs its file system.
int RunFloor(const std::string& method, const std::string& kind, bool sync,
             const std::string& sizesFile, const std::string& folder) {
  std::vector<TFloorFile> files;
  std::ifstream sizes(sizesFile);
  for (TFloorFile f; sizes >> f.name >> f.size;) files.push_back(f);
  const std::string how = kind == "atomic2" ? "atomic" : kind;
  const auto work = [&](std::size_t first, std::size_t step) {
    std::vector<unsigned char> buffer;
    bool ok = true;
    for (std::size_t i = first; i < files.size() && ok; i += step) {
      buffer.assign(files[i].size, 'x');
      EncryptLikeThePeer(method, buffer);
      ok = CreateFloorFile(how, folder, folder + "/" + files[i].name, buffer);
    }
    return ok;
  };
  bool ok = true;
  if (kind == "atomic2") {
    bool other = true;
    std::thread second([&] { other = work(1, 2); });
    ok = work(0, 2);
    second.join();
    ok = ok && other;
  } else {
    ok = work(0, 1);
  }
  if (sync) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ok = ok && fd >= 0 && syncfs(fd) == 0;
    if (fd >= 0) close(fd);
  }
  return ok ? 0 : 1;
}

// ---- The comparison -----------------------------------------------------

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string FileSystemOf(const fs::path& folder) {
  struct statfs info {};
  if (statfs(folder.c_str(), &info) != 0) return "unknown";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53:
      return "ext2/3/4";
    case 0x58465342:
      return "xfs";
    case 0x9123683E:
      return "btrfs";
    case 0x01021994:
      return "tmpfs";
    case 0x794C7630:
      return "overlayfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
      return hex;
    }
  }
}

std::vector<long> ParseCounts(const std::string& text) {
  std::vector<long> counts;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) counts.push_back(std::atol(item.c_str()));
  return counts;
}

const char* const kFloors[] = {"excl", "atomic", "atomic2"};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--floor") == 0) {
    return RunFloor(argv[2], argv[3], std::strcmp(argv[4], "1") == 0, argv[5], argv[6]);
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: rollout_bench CLI [COUNTS] [REPEATS] [LONG_LIST_LINES] [METHODS]\n");
    return 64;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::vector<long> counts = ParseCounts(argc > 2 ? argv[2] : "10000,100000");
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const long longLines = argc > 4 ? std::atol(argv[4]) : 1000000;
  std::vector<std::string> methods;
  std::istringstream methodList(argc > 5 ? argv[5] : "none,des,rc4");
  for (std::string method; std::getline(methodList, method, ',');) methods.push_back(method);

  char pattern[] = "/tmp/tollvane-bench-XXXXXX";
  const fs::path work = mkdtemp(pattern);
  WriteText(work / "std.cfg", MakeTemplate(4096));
  WriteText(work / "rc4.cfg", MakeTemplate(2560));
  WriteText(work / "key", std::string(kKey) + "\n");
  utsname system{};
  uname(&system);
  std::printf("%u cores, %s on %s, Linux %s; median of %d runs\n",
              std::thread::hardware_concurrency(), FileSystemOf(work).c_str(), work.c_str(),
              system.release, repeats);

  bool failed = false;
  for (const long phones : counts) {
    WriteText(work / "comma.txt", MakeCommaList(phones));
    std::printf("\n%ld telephones, 4 KB template (2.5 KB for rc4)\n", phones);
    std::printf("%-13s %9s %9s", "run", "ms", "peak KiB");
    for (const char* floor : kFloors) std::printf(" %8s %8s", floor, "+sync");
    std::printf("\n");
    for (const std::string& method : methods) {
      // Times in ms: [0] synced, [1] --no-sync; floors [kind][sync].
      std::vector<double> runs[2], floors[3][2];
      long peak[2] = {0, 0};
      for (int r = 0; r < repeats; ++r) {
        for (int noSync = 0; noSync < 2; ++noSync) {
          const fs::path out = work / "out";
          fs::remove_all(out);
          fs::create_directory(out);
          fs::copy_file(work / (method == "rc4" ? "rc4.cfg" : "std.cfg"), out / "std.cfg");
          std::vector<std::string> args{cli,          "generate",
                                        "--template", (out / "std.cfg").string(),
                                        "--maclist",  (work / "comma.txt").string(),
                                        "--method",   method,
                                        "--key-file", (work / "key").string()};
          if (noSync == 1) args.push_back("--no-sync");
          const TRunResult g = RunTimed(args);
          failed |= g.status != 0;
          runs[noSync].push_back(g.seconds * 1000);
          peak[noSync] = std::max(peak[noSync], g.peakKiB);
        }
        // The floors write files of the same names and sizes.
        {
          std::ofstream sizes(work / "sizes.txt");
          for (const auto& e : fs::directory_iterator(work / "out")) {
            if (e.path().extension() == ".dat") {
              sizes << e.path().filename().string() << " " << e.file_size() << "\n";
            }
          }
        }
        for (int kind = 0; kind < 3; ++kind) {
          for (int sync = 0; sync < 2; ++sync) {
            const fs::path floorOut = work / "floor";
            fs::remove_all(floorOut);
            fs::create_directory(floorOut);
            const TRunResult f =
                RunTimed({self, "--floor", method, kFloors[kind], sync == 1 ? "1" : "0",
                          (work / "sizes.txt").string(), floorOut.string()});
            failed |= f.status != 0;
            floors[kind][sync].push_back(f.seconds * 1000);
          }
        }
      }
      std::printf("%-13s %9s %9s", ("floor " + method).c_str(), "", "");
      for (auto& floor : floors) std::printf(" %8.0f %8.0f", Median(floor[0]), Median(floor[1]));
      std::printf("  (ms)\n");
      for (int noSync = 0; noSync < 2; ++noSync) {
        const double ms = Median(runs[noSync]);
        std::printf("%-13s %9.0f %9ld", (method + (noSync ? " no-sync" : " sync")).c_str(), ms,
                    peak[noSync]);
        for (auto& floor : floors) {
          std::printf(" %8.2f %8.2f", ms / Median(floor[0]), ms / Median(floor[1]));
        }
        std::printf("\n");
      }
    }
  }

  // Peak memory must not grow with the list: a short and a long list, mostly rejected.
  std::printf("\n");
  for (const long lines : {10000L, longLines / 10, longLines}) {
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

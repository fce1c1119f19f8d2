// A synthetic roll-out, timed against the floors it cannot beat.
//
// Makes a 4 KB template (2.5 KB for rc4, whose files hold at most 3000 bytes)
// and comma lists of N telephones, times `tollvane-cli generate` for each
// method, synced (the default) and with --no-sync, and beside it floors of
// three kinds, built into this program and run in the same way, each writing
// files of the same names and sizes into the same kind of folder (and for
// des and rc4 encrypting each file's bytes with OpenSSL first, the peer's
// cost of the cipher):
//
//   excl        one thread: open(O_CREAT | O_EXCL), write, close
//   atomic xN   N threads, the list shared out between them, each file by
//               the path of a file that is complete or absent:
//               open(O_TMPFILE), write, linkat, close; named in any order
//   ordered xN  the tool's promise: N threads stage the files unnamed
//               (open(O_TMPFILE), write), one thread names them in list
//               order (linkat, close)
//
// for N = 1, 2, 4, 8 and the processors this process may run on (THREADS
// replaces that list), each without and with one syncfs of the folder's file
// system at the end. Prints the core count, each floor's time, and each
// run's time, peak memory and ratio to the best floor of each kind (below 1:
// faster than that floor; a synced run against the floors with their
// syncfs), and its ratio to the best ordered floor repeat by repeat (the
// tool first and the floors first by turns), whose spread tells a change
// from the noise of the disk; then the peak memory of runs over long lists,
// most of whose lines are rejected. `taskset -c 0,1 rollout_bench ...`
// measures two cores.
//
//   rollout_bench CLI [COUNTS] [REPEATS] [LONG_LIST_LINES] [METHODS] [THREADS]
//                 [KINDS]
//
// COUNTS is a comma-separated list of telephone counts (10000,100000);
// METHODS one of the methods (none,des,rc4), for a long list in less time;
// KINDS the floors to run (excl,atomic,ordered), for the same: on a virtual
// disk the removal of a folder of 100,000 files between runs takes longer
// than a run.
#include <openssl/des.h>
#include <openssl/rc4.h>

#include <fcntl.h>
#include <linux/futex.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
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

// rollout_bench --measure FD ARGV...: RunChild(ARGV), its result written to
// descriptor FD. A child's peak memory counts what it held before its exec,
// which for a child of the benchmark is a copy of the benchmark's own memory
// (up to 9 MiB after the long lists): run from this small process instead,
// the peak is the tool's own.
int Measure(int fd, const std::vector<std::string>& argv) {
  fcntl(fd, F_SETFD, FD_CLOEXEC);  // not the tool's
  const TRunResult r = RunChild(argv);
  const std::string report =
      std::to_string(r.seconds) + " " + std::to_string(r.peakKiB) + " " + std::to_string(r.status);
  const bool ok = write(fd, report.data(), report.size()) == static_cast<ssize_t>(report.size());
  return ok ? 0 : 1;
}

// RunChild through `self --measure`, for a true peak of memory.
TRunResult RunMeasured(const std::string& self, const std::vector<std::string>& argv) {
  int ends[2];
  if (pipe(ends) != 0) return {};
  std::vector<std::string> measure{self, "--measure", std::to_string(ends[1])};
  measure.insert(measure.end(), argv.begin(), argv.end());
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    std::vector<char*> args;
    for (const std::string& a : measure) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(ends[1]);
  std::string report;
  char buffer[128];
  for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;) report.append(buffer, n);
  close(ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  TRunResult r;
  std::istringstream in(report);
  if (!(in >> r.seconds >> r.peakKiB >> r.status)) r = {};
  return r;
}

// RunChild, or RunMeasured where `self` is given, after a sync of
// everything, so that no run pays for the write-back of the one before it.
TRunResult RunTimed(const std::vector<std::string>& argv, const std::string& self = {}) {
  sync();
  return self.empty() ? RunChild(argv) : RunMeasured(self, argv);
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

// Creates the file `path` by `kind`: "excl" open(O_CREAT | O_EXCL), write,
// close; otherwise the atomic path, open(O_TMPFILE) and write, its name then
// given by NameUnnamed. The descriptor to name, or -1 when it failed (for
// "excl" 0 on success, the file being closed).
int StageFloorFile(const std::string& kind, const std::string& folder, const std::string& path,
                   const std::vector<unsigned char>& bytes) {
  const int fd = kind == "excl" ? open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)
                                : open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  const bool ok = write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  if (kind == "excl") return close(fd) == 0 && ok ? 0 : -1;
  if (!ok) close(fd);
  return ok ? fd : -1;
}

bool NameUnnamed(int fd, const std::string& path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  const bool ok = linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
  return close(fd) == 0 && ok;
}

// A number one thread sets and others wait for. C++20's atomic wait was
// not used: the libstdc++ of GCC 12 lost a wake-up now and then, and the
// floor hung with every thread asleep. Here a waiter says that it waits
// before it looks again, and a setter that sees no waiter makes no system
// call (both in the one sequentially consistent order, so that one of them
// always sees the other).
struct TSignal {
  std::atomic<unsigned> value{0};
  std::atomic<unsigned> waiters{0};

  void Set(unsigned v) {
    value.store(v);
    if (waiters.load() != 0) {
      syscall(SYS_futex, &value, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
    }
  }
  // Waits until it holds `want`: looking again a few times, yielding in
  // between, then on its futex.
  void WaitFor(unsigned want) {
    for (int tries = 0; tries < 64; ++tries) {
      if (value.load(std::memory_order_acquire) == want) return;
      std::this_thread::yield();
    }
    waiters.fetch_add(1);
    for (unsigned v; (v = value.load()) != want;) {
      syscall(SYS_futex, &value, FUTEX_WAIT_PRIVATE, v, nullptr, nullptr, 0);
    }
    waiters.fetch_sub(1);
  }
};

// The ordered floor: `threads` threads build and stage the files without a
// name, taking them in list order, at most `window` ahead of the naming; the
// program's own thread names them one by one in list order, as the tool
// promises. Each slot of the window says by the number of its file (plus 1)
// that the file is staged, and the naming thread hands the slot on by the
// number of the file that may take it next. Both wait as the tool's queue
// does (TSignal): looking again a few times, yielding in between, then on
// the slot's futex, whose wake-up costs no system call while no one waits.
bool RunOrderedFloor(const std::string& method, unsigned threads, const std::string& folder,
                     const std::vector<TFloorFile>& files) {
  constexpr std::size_t window = 64;
  std::vector<TSignal> ready(window), free(window);
  std::vector<int> fds(window, -1);
  for (std::size_t s = 0; s < window; ++s) free[s].value.store(static_cast<unsigned>(s));
  std::atomic<std::size_t> next{0};
  const auto stage = [&] {
    std::vector<unsigned char> buffer;
    for (std::size_t i; (i = next.fetch_add(1)) < files.size();) {
      const std::size_t s = i % window;
      free[s].WaitFor(static_cast<unsigned>(i));
      buffer.assign(files[i].size, 'x');
      EncryptLikeThePeer(method, buffer);
      fds[s] = StageFloorFile("atomic", folder, folder + "/" + files[i].name, buffer);
      ready[s].Set(static_cast<unsigned>(i + 1));
    }
  };
  std::vector<std::thread> stagers;
  for (unsigned t = 0; t < threads; ++t) stagers.emplace_back(stage);
  bool ok = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::size_t s = i % window;
    ready[s].WaitFor(static_cast<unsigned>(i + 1));
    ok = fds[s] >= 0 && NameUnnamed(fds[s], folder + "/" + files[i].name) && ok;
    free[s].Set(static_cast<unsigned>(i + window));
  }
  for (std::thread& t : stagers) t.join();
  return ok;
}

// rollout_bench --floor METHOD KIND THREADS SYNC SIZES FOLDER: writes the
// files that SIZES names ("name size" a line) into FOLDER, by KIND: "excl"
// (one thread), "atomic" (THREADS threads, the list shared out between them,
// each naming its own files in any order) or "ordered" (RunOrderedFloor);
// then with SYNC 1 syncs its file system.
int RunFloor(const std::string& method, const std::string& kind, unsigned threads, bool sync,
             const std::string& sizesFile, const std::string& folder) {
  std::vector<TFloorFile> files;
  std::ifstream sizes(sizesFile);
  for (TFloorFile f; sizes >> f.name >> f.size;) files.push_back(f);
  bool ok = true;
  if (kind == "ordered") {
    ok = RunOrderedFloor(method, threads, folder, files);
  } else {
    const unsigned step = kind == "excl" ? 1 : threads;
    std::vector<char> done(step, 1);
    const auto work = [&](unsigned first) {
      std::vector<unsigned char> buffer;
      for (std::size_t i = first; i < files.size() && done[first]; i += step) {
        buffer.assign(files[i].size, 'x');
        EncryptLikeThePeer(method, buffer);
        const std::string path = folder + "/" + files[i].name;
        const int fd = StageFloorFile(kind, folder, path, buffer);
        done[first] = fd >= 0 && (kind == "excl" || NameUnnamed(fd, path));
      }
    };
    std::vector<std::thread> others;
    for (unsigned t = 1; t < step; ++t) others.emplace_back(work, t);
    work(0);
    for (std::thread& t : others) t.join();
    ok = std::all_of(done.begin(), done.end(), [](char d) { return d != 0; });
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

// The items of a comma-separated list.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::stringstream in(text);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  return items;
}

std::vector<long> ParseCounts(const std::string& text) {
  std::vector<long> counts;
  for (const std::string& item : SplitList(text)) counts.push_back(std::atol(item.c_str()));
  return counts;
}

// The processors this process may run on (taskset and cgroup cpusets
// included), as the tool counts them.
unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

// A floor as run: its kind and number of threads; the times of its runs in
// ms without [0] and with [1] the final syncfs.
struct TFloor {
  std::string kind;
  unsigned threads = 1;
  std::vector<double> ms[2];
  std::string Name() const { return kind == "excl" ? kind : kind + "x" + std::to_string(threads); }
};

// The fastest floor of `kind` (the median of its runs), with or without sync.
const TFloor& BestOf(const std::vector<TFloor>& floors, const std::string& kind, int sync) {
  const TFloor* best = nullptr;
  for (const TFloor& f : floors) {
    if (f.kind == kind && (best == nullptr || Median(f.ms[sync]) < Median(best->ms[sync]))) {
      best = &f;
    }
  }
  return *best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::strcmp(argv[1], "--measure") == 0) {
    return Measure(std::atoi(argv[2]), std::vector<std::string>(argv + 3, argv + argc));
  }
  if (argc == 8 && std::strcmp(argv[1], "--floor") == 0) {
    return RunFloor(argv[2], argv[3], static_cast<unsigned>(std::atoi(argv[4])),
                    std::strcmp(argv[5], "1") == 0, argv[6], argv[7]);
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: rollout_bench CLI [COUNTS] [REPEATS] [LONG_LIST_LINES] [METHODS] "
                 "[THREADS] [KINDS]\n");
    return 64;
  }
  const std::string cli = fs::absolute(argv[1]).string();
  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::vector<long> counts = ParseCounts(argc > 2 ? argv[2] : "10000,100000");
  const int repeats = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  const long longLines = argc > 4 ? std::atol(argv[4]) : 1000000;
  // Argument `index`, or `otherwise` where it is missing or empty.
  const auto given = [&](int index, const char* otherwise) -> std::string {
    return argc > index && argv[index][0] != '\0' ? argv[index] : otherwise;
  };
  const std::vector<std::string> methods = SplitList(given(5, "none,des,rc4"));
  const std::vector<std::string> kinds = SplitList(given(7, "excl,atomic,ordered"));
  for (const std::string& kind : kinds) {
    if (kind != "excl" && kind != "atomic" && kind != "ordered") {
      std::fprintf(stderr, "rollout_bench: no floor of kind '%s'\n", kind.c_str());
      return 64;
    }
  }
  const bool ordered = std::find(kinds.begin(), kinds.end(), "ordered") != kinds.end();
  const unsigned cores = UsableCores();
  std::vector<long> threads = ParseCounts(given(6, "1,2,4,8"));
  if (given(6, "").empty()) threads.push_back(cores);
  std::sort(threads.begin(), threads.end());
  threads.erase(std::unique(threads.begin(), threads.end()), threads.end());

  char pattern[] = "/tmp/tollvane-bench-XXXXXX";
  const fs::path work = mkdtemp(pattern);
  WriteText(work / "std.cfg", MakeTemplate(4096));
  WriteText(work / "rc4.cfg", MakeTemplate(2560));
  WriteText(work / "key", std::string(kKey) + "\n");
  utsname system{};
  uname(&system);
  std::printf("%u cores, %s on %s, Linux %s; median of %d runs\n", cores,
              FileSystemOf(work).c_str(), work.c_str(), system.release, repeats);

  bool failed = false;
  for (const long phones : counts) {
    WriteText(work / "comma.txt", MakeCommaList(phones));
    std::printf("\n%ld telephones, 4 KB template (2.5 KB for rc4); %u cores\n", phones, cores);
    for (const std::string& method : methods) {
      std::vector<TFloor> floors;
      for (const std::string& kind : kinds) {
        if (kind == "excl") {
          floors.push_back({kind, 1, {}});
        } else {
          for (const long n : threads) floors.push_back({kind, static_cast<unsigned>(n), {}});
        }
      }
      // Times in ms: [0] --no-sync, [1] synced.
      std::vector<double> runs[2];
      long peak[2] = {0, 0};
      const auto runTool = [&](bool timed) {
        for (int sync = 0; sync < 2; ++sync) {
          const fs::path out = work / "out";
          fs::remove_all(out);
          fs::create_directory(out);
          fs::copy_file(work / (method == "rc4" ? "rc4.cfg" : "std.cfg"), out / "std.cfg");
          std::vector<std::string> args{cli,          "generate",
                                        "--template", (out / "std.cfg").string(),
                                        "--maclist",  (work / "comma.txt").string(),
                                        "--method",   method,
                                        "--key-file", (work / "key").string()};
          if (sync == 0) args.push_back("--no-sync");
          const TRunResult g = RunTimed(args, self);
          failed |= g.status != 0;
          if (!timed) break;
          runs[sync].push_back(g.seconds * 1000);
          peak[sync] = std::max(peak[sync], g.peakKiB);
        }
      };
      const auto runFloors = [&] {
        for (TFloor& floor : floors) {
          for (int sync = 0; sync < 2; ++sync) {
            const fs::path floorOut = work / "floor";
            fs::remove_all(floorOut);
            fs::create_directory(floorOut);
            const TRunResult f =
                RunTimed({self, "--floor", method, floor.kind, std::to_string(floor.threads),
                          sync == 1 ? "1" : "0", (work / "sizes.txt").string(), floorOut.string()});
            failed |= f.status != 0;
            floor.ms[sync].push_back(f.seconds * 1000);
          }
        }
      };
      // A first run, untimed, warms the caches (the first run after building
      // the list took up to six times as long) and gives the names and sizes
      // of the files the floors write.
      runTool(false);
      {
        std::ofstream sizes(work / "sizes.txt");
        for (const auto& e : fs::directory_iterator(work / "out")) {
          if (e.path().extension() == ".dat") {
            sizes << e.path().filename().string() << " " << e.file_size() << "\n";
          }
        }
      }
      // Then the tool first and the floors first by turns, so that a drift of
      // the disk's speed over the repeats weighs on both alike.
      for (int r = 0; r < repeats; ++r) {
        if (r % 2 == 0) {
          runTool(true);
          runFloors();
        } else {
          runFloors();
          runTool(true);
        }
      }
      std::printf("floors %s (ms, without / with the final syncfs):", method.c_str());
      for (const TFloor& floor : floors) {
        std::printf(" %s %.0f/%.0f", floor.Name().c_str(), Median(floor.ms[0]),
                    Median(floor.ms[1]));
      }
      std::printf("\n%-13s %9s %9s", "run", "ms", "peak KiB");
      for (const std::string& kind : kinds) std::printf("  /best %-8s", kind.c_str());
      std::printf("\n");
      for (int sync = 0; sync < 2; ++sync) {
        const double ms = Median(runs[sync]);
        std::printf("%-13s %9.0f %9ld", (method + (sync ? " sync" : " no-sync")).c_str(), ms,
                    peak[sync]);
        for (const std::string& kind : kinds) {
          const TFloor& best = BestOf(floors, kind, sync);
          const std::string name = best.Name();
          std::printf(" %5.2f (%s)%*s", ms / Median(best.ms[sync]), name.c_str(),
                      static_cast<int>(std::max<std::size_t>(name.size(), 7) - name.size()), "");
        }
        std::printf("\n");
      }
      // Each run beside the best ordered floor's run of the same repeat: the
      // spread of these ratios says how far the medians above can be trusted.
      for (int sync = 0; sync < 2 && repeats > 1 && ordered; ++sync) {
        const TFloor& best = BestOf(floors, "ordered", sync);
        std::vector<double> ratios;
        std::printf("%-13s by repeat /%s:", (method + (sync ? " sync" : " no-sync")).c_str(),
                    best.Name().c_str());
        for (int r = 0; r < repeats; ++r) {
          ratios.push_back(runs[sync][r] / best.ms[sync][r]);
          std::printf(" %.2f", ratios.back());
        }
        std::printf("; median %.2f\n", Median(ratios));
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
        RunMeasured(self, {cli, "generate", "--template", (out / "std.cfg").string(), "--maclist",
                           (work / "rejected.txt").string(), "--method", "none"});
    failed |= g.status != 1;
    std::printf("%ld lines, most rejected: %.1f ms, peak %ld KiB\n", lines, g.seconds * 1000,
                g.peakKiB);
  }
  fs::remove_all(work);
  if (failed) std::fprintf(stderr, "some runs failed\n");
  return failed ? 1 : 0;
}

// The window after a long roll-out: how soon it answers again.
//
// In a scratch working directory, writes a template and a comma-format MAC
// list of PHONES telephones, starts the window there and clicks Start once
// with the chosen method, so that every device file lands in the folder the
// window was started in. Prints the run's own time and how soon the window
// answers after it: when a zero-timer posted as Start's handler returns
// fires, and the longest gap between 10 ms pings over the next SETTLE seconds
// (work queued behind the zero-timer would show there) with the CPU time the
// process used within that gap, which tells a busy window from a busy
// machine; then the CPU time the process spends in the whole span.
//
//   window_bench none|des|rc4 [PHONES] [SETTLE]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include "app/application.h"
#include "app/log_box.h"
#include "app/main_form.h"

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

namespace {

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto toSeconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
}

// About 4 KB of settings, one of them the line the writer keys on.
void WriteInputs(long phones) {
  std::ofstream templ("Standardcfg.dat", std::ios::binary);
  templ << "# roll-out template\r\nph1Realm1Active=1\r\n";
  for (int i = 0; i < 160; ++i) templ << "option" << i << "=setting-" << i * 31 << "\r\n";
  std::ofstream list("MACLIST.TXT", std::ios::binary);
  char line[128];
  for (long i = 0; i < phones; ++i) {
    std::snprintf(line, sizeof line, "%012lX,Desk %ld,%ld,%ld,pw%ld\r\n", 0x00A0C8000000L + i, i,
                  20000 + i, 20000 + i, i * 7);
    list << line;
  }
}

long CountDeviceFiles() {
  long count = 0;
  for (const auto& entry : fs::directory_iterator(".")) {
    count += entry.path().extension() == ".dat" && entry.path().filename() != "Standardcfg.dat";
  }
  return count;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string method = argc > 1 ? argv[1] : "";
  if (method != "none" && method != "des" && method != "rc4") {
    std::fprintf(stderr, "usage: window_bench none|des|rc4 [PHONES] [SETTLE]\n");
    return 64;
  }
  const long phones = argc > 2 ? std::atol(argv[2]) : 100000;
  const double settle = argc > 3 ? std::atof(argv[3]) : 5.0;

  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tollvane-window-bench-XXXXXX";
  const fs::path work = mkdtemp(pattern.data());
  fs::current_path(work);
  WriteInputs(phones);

  int appArgc = 1;
  tollvane::TApplication application(appArgc, argv);
  tollvane::TForm1 form;
  tollvane::Form1 = &form;
  form.show();

  TClock::time_point runStart, runEnd, handlerEnd, answered, lastPing;
  double cpuAtEnd = 0, longestGap = 0, lastPingCpu = 0, longestGapCpu = 0;
  const auto realRun = form.RunGeneration;
  form.RunGeneration = [&](const tollvane::TRunRequest& request, tollvane::TGenerationLog& log,
                           tollvane::TGenerationObserver& observer) {
    runStart = TClock::now();
    const tollvane::TGenerationSummary summary = realRun(request, log, observer);
    runEnd = TClock::now();
    cpuAtEnd = CpuSeconds();
    return summary;
  };

  QTimer pings;
  pings.setTimerType(Qt::PreciseTimer);
  pings.setInterval(10);
  QObject::connect(&pings, &QTimer::timeout, [&] {
    const TClock::time_point now = TClock::now();
    const double cpuNow = CpuSeconds();
    if (Seconds(now - lastPing) > longestGap) {
      longestGap = Seconds(now - lastPing);
      longestGapCpu = cpuNow - lastPingCpu;
    }
    lastPing = now;
    lastPingCpu = cpuNow;
    if (Seconds(now - runEnd) >= settle) application.quit();
  });

  // Start once the window has settled in its folder, as a user would.
  QTimer::singleShot(1000, [&] {
    QRadioButton* option = method == "des"   ? form.RadioButton1
                           : method == "rc4" ? form.RadioButton2
                                             : form.RadioButton3;
    option->setChecked(true);
    form.Button3->click();
    handlerEnd = TClock::now();
    QTimer::singleShot(0, [&] {
      answered = lastPing = TClock::now();
      lastPingCpu = CpuSeconds();
      pings.start();
    });
  });
  application.exec();

  const double cpu = CpuSeconds() - cpuAtEnd;
  const bool done = form.Memo1->LogBytes() == "# Done ! \r\n";
  const long files = CountDeviceFiles();
  // The window answers within the later of the first zero-timer and the
  // longest wait for a ping.
  const double answersWithin = std::max(Seconds(answered - runEnd), longestGap);
  std::printf(
      "%-4s %ld phones: run %.3f s | answers within %.3f s of its end (zero-timer %.4f s, "
      "handler back %.4f s, longest gap between 10 ms pings over %.0f s %.4f s, of which the "
      "process ran %.4f s) | CPU after the run %.2f s%s\n",
      method.c_str(), phones, Seconds(runEnd - runStart), answersWithin, Seconds(answered - runEnd),
      Seconds(handlerEnd - runEnd), settle, longestGap, longestGapCpu, cpu,
      done && files == phones ? "" : "  [RUN DID NOT WRITE EVERY FILE]");
  std::fflush(stdout);
  fs::current_path("/");
  fs::remove_all(work);
  return done && files == phones ? 0 : 1;
}

// The window over a roll-out of PHONES telephones (100,000 by default), on a
// real display (bench/window_bench runs it on Xvfb):
//
//   1. a whole run: how soon the window is drawn again when a window that
//      covers it goes away during the run (its expose handled), against the
//      same when no run is on (the floor, measured in the same process), and
//      how often the progress bar moves;
//   2. a rerun with "Update changed files" after one line of the template
//      changed: every file replaced, and the counts line says so;
//   3. a run stopped half-way: how soon Stop ends it (goal: 0.5 s), with the
//      part that the sync of the files written takes (which the disk sets:
//      the goal is checked without it), and that only whole files of the
//      lines before the stop line are on disk.
//
// The runs go through the window's own stores, wrapped to time their sync.
//
// Prints each figure with its goal (repaint within 0.1 s, ten moves of the
// bar, Stop within 0.5 s) and ends with status 1 when a run went wrong.
//
//   window_bench none|des|rc4 [PHONES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

#include "app/application.h"
#include "app/log_box.h"
#include "app/main_form.h"
#include "generator/device_file_store.h"
#include "generator/updating_store.h"

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

namespace {

double Seconds(TClock::duration d) { return std::chrono::duration<double>(d).count(); }

std::string Mac(long i) {
  char mac[17];
  std::snprintf(mac, sizeof mac, "%012lX", 0x00A0C8000000L + i);
  return mac;
}

// About 4 KB of settings, one of them the line the writer keys on; `version`
// changes one line.
std::string TemplateText(int version) {
  std::string text =
      "# roll-out template\r\nph1Realm1Active=1\r\nfirmware=" + std::to_string(version) + "\r\n";
  for (int i = 0; i < 160; ++i) {
    text += "option" + std::to_string(i) + "=setting-" + std::to_string(i * 31) + "\r\n";
  }
  return text;
}

void WriteInputs(long phones) {
  std::ofstream("Standardcfg.dat", std::ios::binary) << TemplateText(1);
  std::ofstream list("MACLIST.TXT", std::ios::binary);
  for (long i = 0; i < phones; ++i) {
    list << Mac(i) << ",Desk " << i << "," << 20000 + i << "," << 20000 + i << ",pw" << i * 7
         << "\r\n";
  }
}

// The bytes of phone i's plain device file over template `version`.
std::string PlainDeviceText(long i, int version) {
  std::string text = TemplateText(version);
  const std::string realm = "ph1Realm1Active=1\r\n";
  const std::size_t at = text.find(realm) + realm.size();
  text.insert(at, "ph1Realm1DisplayName=Desk " + std::to_string(i) +
                      "\r\nph1Realm1UserName=" + std::to_string(20000 + i) +
                      "\r\nph1Realm1RegisterName=" + std::to_string(20000 + i) +
                      "\r\nph1Realm1RegisterPass=pw" + std::to_string(i * 7) + "\r\n");
  return text;
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The device files in the folder, by the index of their phone; -1 for a
// name that belongs to no phone.
std::vector<long> DeviceFiles(long phones) {
  std::vector<long> found;
  for (const auto& entry : fs::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name == "Standardcfg.dat" || name == "MACLIST.TXT") continue;
    const long i = name.size() == 16 && name.ends_with(".dat")
                       ? std::strtol(name.substr(0, 12).c_str(), nullptr, 16) - 0x00A0C8000000L
                       : -1;
    found.push_back(i >= 0 && i < phones && Mac(i) + ".dat" == name ? i : -1);
  }
  std::sort(found.begin(), found.end());
  return found;
}

// Handles events until `done` holds or `seconds` pass.
bool WaitUntil(const std::function<bool()>& done, double seconds = 600) {
  const TClock::time_point end = TClock::now() + std::chrono::duration_cast<TClock::duration>(
                                                     std::chrono::duration<double>(seconds));
  while (!done()) {
    if (TClock::now() > end) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// The first expose of the window after a point in time: when the window's
// thread takes the system's word that it is uncovered, and draws it again
// (from its backing store, or by painting the parts it lacks).
class TPaintWatch : public QObject {
 public:
  explicit TPaintWatch(QWindow* window) : window_(window) { window->installEventFilter(this); }
  void Arm() { painted_ = false; }
  bool Painted() const { return painted_; }
  TClock::time_point PaintedAt() const { return paintedAt_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && event->type() == QEvent::Expose && !painted_ &&
        window_->isExposed()) {
      painted_ = true;
      paintedAt_ = TClock::now();
    }
    return false;
  }

 private:
  QWindow* window_;
  bool painted_ = true;
  TClock::time_point paintedAt_;
};

// Covers the window with another one, then takes that away: how long until
// the window has painted itself again.
double UncoverOnce(QWidget& form, QWidget& cover, TPaintWatch& watch) {
  cover.setGeometry(form.geometry());
  cover.show();
  cover.raise();
  WaitUntil([] { return false; }, 0.05);  // shown and drawn
  watch.Arm();
  const TClock::time_point uncovered = TClock::now();
  cover.hide();
  if (!WaitUntil([&] { return watch.Painted(); }, 5)) return 5;
  return Seconds(watch.PaintedAt() - uncovered);
}

// The window's own stores, with the time their sync takes: the part of a
// stop that the disk sets.
class TTimedStore final : public tollvane::TDeviceFileStore {
 public:
  TTimedStore(tollvane::TDeviceFileStore& store, double& syncSeconds)
      : store_(store), syncSeconds_(syncSeconds) {}
  bool Exists(const tollvane::TDeviceFileName& name) override { return store_.Exists(name); }
  tollvane::TWriteOutcome Publish(const tollvane::TDeviceFileName& name,
                                  std::string_view bytes) override {
    return store_.Publish(name, bytes);
  }
  std::unique_ptr<tollvane::TStagedFile> Stage(const tollvane::TDeviceFileName& name,
                                               std::string_view bytes) override {
    return store_.Stage(name, bytes);
  }
  bool PublishFindsExisting() const override { return store_.PublishFindsExisting(); }
  void SetFilePermissions(unsigned permissions, long group) override {
    store_.SetFilePermissions(permissions, group);
  }
  int Sync() override {
    const TClock::time_point start = TClock::now();
    const int error = store_.Sync();
    syncSeconds_ = Seconds(TClock::now() - start);
    return error;
  }

 private:
  tollvane::TDeviceFileStore& store_;
  double& syncSeconds_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string method = argc > 1 ? argv[1] : "";
  if (method != "none" && method != "des" && method != "rc4") {
    std::fprintf(stderr, "usage: window_bench none|des|rc4 [PHONES]\n");
    return 64;
  }
  const long phones = argc > 2 ? std::atol(argv[2]) : 100000;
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
  QWidget cover;
  cover.setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  cover.setStyleSheet(QStringLiteral("background: black"));
  TPaintWatch watch(form.windowHandle());
  double syncSeconds = 0;
  form.RunGeneration = [&syncSeconds](const tollvane::TRunRequest& request,
                                      tollvane::TGenerationLog& log,
                                      tollvane::TGenerationObserver& observer) {
    tollvane::TDiskDeviceFileStore disk;
    tollvane::TUpdatingDeviceFileStore updating;
    TTimedStore store(
        request.UpdateChanged ? static_cast<tollvane::TDeviceFileStore&>(updating) : disk,
        syncSeconds);
    return tollvane::GenerateConfigurations(request.Settings, log, store, &observer);
  };
  WaitUntil([] { return false; }, 1);  // settled, as a user would start
  (method == "des"   ? form.RadioButton1
   : method == "rc4" ? form.RadioButton2
                     : form.RadioButton3)
      ->setChecked(true);
  int failures = 0;
  const auto expect = [&](bool holds, const char* what) {
    if (!holds) {
      std::printf("  [FAILED] %s\n", what);
      ++failures;
    }
  };
  const auto busy = [&] { return form.RunState().Busy(); };

  // The floor: the same uncovering with no run on.
  std::vector<double> idle;
  for (int i = 0; i < 5; ++i) idle.push_back(UncoverOnce(form, cover, watch));

  // 1. The whole run, uncovered every 0.3 s.
  int barMoves = 0;
  QObject::connect(form.ProgressBar1, &QProgressBar::valueChanged, [&] { ++barMoves; });
  std::vector<double> during;
  const TClock::time_point start = TClock::now();
  form.Button3->click();
  while (busy()) {
    during.push_back(UncoverOnce(form, cover, watch));
    WaitUntil([&] { return !busy(); }, 0.25);
  }
  const double runSeconds = Seconds(TClock::now() - start);
  expect(form.Memo1->LogBytes() == "# Done ! \r\n", "the run ends with \"# Done ! \"");
  expect(static_cast<long>(DeviceFiles(phones).size()) == phones, "a file for every phone");
  const double idleWorst = *std::max_element(idle.begin(), idle.end());
  const double duringWorst = during.empty() ? 0 : *std::max_element(during.begin(), during.end());
  std::printf(
      "%-4s %ld phones: run %.2f s | repaint when uncovered during the run: worst %.4f s "
      "of %zu (goal 0.1 s), %.1f x the idle window's %.4f s | progress bar moved %d "
      "times (goal 10)\n",
      method.c_str(), phones, runSeconds, duringWorst, during.size(),
      idleWorst > 0 ? duringWorst / idleWorst : 0.0, idleWorst, barMoves);
  expect(duringWorst <= 0.1, "repaint within 0.1 s");
  expect(barMoves >= 10, "the bar moves ten times");

  // 2. One line of the template changed, rerun with "Update changed files".
  std::ofstream("Standardcfg.dat", std::ios::binary) << TemplateText(2);
  form.CheckBox1->setChecked(true);
  const TClock::time_point update = TClock::now();
  form.Button3->click();
  WaitUntil([&] { return !busy(); });
  const double updateSeconds = Seconds(TClock::now() - update);
  const std::string counts = form.Label6->text().toStdString();
  const std::string expected = "0 files written, " + std::to_string(phones) +
                               " updated, 0 unchanged, 0 lines rejected, 0 files not written, "
                               "0 files existed";
  long replaced = 0;
  if (method == "none") {
    for (long i = 0; i < phones; ++i) replaced += ReadAll(Mac(i) + ".dat") == PlainDeviceText(i, 2);
  }
  std::printf("     update after one template line changed: %.2f s | counts line \"%s\"%s\n",
              updateSeconds, counts.c_str(),
              method == "none"
                  ? (" | " + std::to_string(replaced) + " files hold the new text").c_str()
                  : "");
  expect(counts == expected, "the counts line says every file was updated");
  expect(method != "none" || replaced == phones, "every file replaced");
  expect(form.Memo1->LogBytes() == "# Done ! \r\n# Done ! \r\n", "the update logs \"# Done ! \"");

  // 3. A fresh run, stopped half-way.
  for (const auto& entry : fs::directory_iterator(".")) {
    if (entry.path().filename() != "Standardcfg.dat" && entry.path().filename() != "MACLIST.TXT") {
      fs::remove(entry.path());
    }
  }
  form.CheckBox1->setChecked(false);
  form.Button3->click();
  WaitUntil([&] { return !busy() || form.ProgressBar1->value() >= 500; });
  const TClock::time_point stop = TClock::now();
  form.Button3->click();  // Stop
  WaitUntil([&] { return !busy(); });
  const double stopSeconds = Seconds(TClock::now() - stop);
  const std::string log = form.Memo1->LogBytes();
  const std::string head = "# Done ! \r\n# Done ! \r\n# Stopped after line ";
  const long after = log.starts_with(head) ? std::atol(log.c_str() + head.size()) : -1;
  const std::vector<long> files = DeviceFiles(phones);
  bool whole = static_cast<long>(files.size()) == after;
  for (long i = 0; whole && i < after; ++i) {
    whole =
        files[i] == i && (method != "none" || ReadAll(Mac(i) + ".dat") == PlainDeviceText(i, 2));
  }
  std::printf(
      "     Stop at half-way: ended in %.3f s (goal 0.5 s, %.2f of it), of which the sync "
      "of the files written took %.3f s, %.3f s without it (%.2f of the goal) after line "
      "%ld | %zu files on disk, %s | counts line \"%s\"\n",
      stopSeconds, stopSeconds / 0.5, syncSeconds, stopSeconds - syncSeconds,
      (stopSeconds - syncSeconds) / 0.5, after, files.size(),
      whole ? "exactly the lines before the stop, whole" : "NOT the lines before the stop",
      form.Label6->text().toStdString().c_str());
  expect(log == head + std::to_string(after) + " ! \r\n", "the log ends with the stop line");
  expect(after > 0 && after < phones, "the stop came in the middle");
  expect(whole, "only whole files of the lines before the stop");
  // The disk sets the time of the sync, whatever the window does.
  expect(stopSeconds - syncSeconds <= 0.5, "Stop within 0.5 s, the disk's sync aside");
  std::fflush(stdout);

  fs::current_path("/");
  fs::remove_all(work);
  return failures == 0 ? 0 : 1;
}

// The generation run on a thread of its own, beside the window's.
//
// `Begin` starts the run function on the worker's thread with a log and an
// observer of the worker's own. What the run logs is kept until the window
// takes it (`TakeLog`); `LogGrew` is posted when there is something to take,
// once until it is taken, so a window that is busy takes many messages at
// once. Progress (`Progress`) is kept as the run reports it and `ProgressMade`
// posted a few times a second (kProgressInterval), and at the end of the
// list. `RequestStop` sets the flag the run asks between its entries. When the run function has
// returned (or thrown) the result is kept (`Result`) and `RunEnded` posted, after the last
// `LogGrew`. The window only shows: it never waits for the run, except when the worker is
// destroyed, which asks the run to stop and waits for it.
//
// The worker's log follows the rules of TGenerationLog over the window's log
// as it stood at `Begin` (its last two bytes are all `AddLine` needs), so the
// window must not change its log box during a run.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include <QThread>

#include "generator/generation_run.h"
#include "generator/generation_settings.h"
#include "generator/progress_pace.h"

namespace tollvane {

// What Start hands to the run: the settings, and whether to bring the device
// files up to date (replace changed ones, leave equal ones) as
// `tollvane-cli generate --update` does.
struct TRunRequest {
  TGenerationSettings Settings;
  bool UpdateChanged = false;
};

using TRunFunction =
    std::function<TGenerationSummary(const TRunRequest&, TGenerationLog&, TGenerationObserver&)>;

// The end of a run: its summary, or the message of what it threw.
struct TRunResult {
  TGenerationSummary Summary;
  bool Failed = false;
  std::string FailureMessage;
};

class TGenerationWorker : public QThread, private TGenerationLog, private TGenerationObserver {
  Q_OBJECT

 public:
  explicit TGenerationWorker(QObject* parent = nullptr);
  ~TGenerationWorker() override;

  // Runs `run` on the worker's thread; `logTail`: the last two bytes (or
  // fewer) of the log the run continues. Not while a run is on.
  void Begin(TRunFunction run, TRunRequest request, std::string logTail);
  void RequestStop() { stop_ = true; }

  std::string TakeLog();
  TRunProgress Progress() const;
  TRunResult Result() const;

 signals:
  void LogGrew();
  void ProgressMade();
  void RunEnded();

 protected:
  void run() override;

 private:
  // TGenerationLog, on the worker's thread.
  void Append(std::string_view message) override;
  void AddLine(std::string_view line) override;
  // TGenerationObserver, on the worker's thread.
  void OnEvent(const TRunEvent&) override {}
  void OnProgress(const TRunProgress& progress) override;
  bool StopRequested() override { return stop_; }

  TRunFunction run_;
  TRunRequest request_;
  std::atomic<bool> stop_{false};
  // The progress is posted five times a second at most.
  static constexpr std::chrono::milliseconds kProgressInterval{200};
  TProgressPace pace_{kProgressInterval};
  std::string tail_;  // the log's last two bytes (the worker's thread)

  mutable std::mutex mutex_;  // guards the members below
  std::string pendingLog_;
  TRunProgress progress_;
  TRunResult result_;
};

}  // namespace tollvane

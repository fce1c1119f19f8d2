/*
 * Runs the generation on its own thread and hands log, progress and result to the window through
 * members guarded by one mutex. The run calls back into this object as its log and observer; each
 * callback stores its data under the lock, then emits a signal that tells the window to fetch it.
 */
#include "app/generation_worker.h"

#include <utility>

#include "app/application.h"

namespace tollvane {

TGenerationWorker::TGenerationWorker(QObject* parent) : QThread(parent) {}

TGenerationWorker::~TGenerationWorker() {
  // The thread uses this object's members, so it must have ended before they are destroyed.
  RequestStop();
  wait();
}

void TGenerationWorker::Begin(TRunFunction run, TRunRequest request, std::string logTail) {
  wait();  // the last run's thread has returned already; this joins it
  run_ = std::move(run);
  request_ = std::move(request);
  tail_ = std::move(logTail);
  // Reset before start(), or a stop asked of the last run would end this one too.
  stop_ = false;
  pace_ = TProgressPace(kProgressInterval);
  {
    const std::lock_guard lock(mutex_);
    pendingLog_.clear();
    progress_ = {};
    result_ = {};
  }
  start();
}

std::string TGenerationWorker::TakeLog() {
  const std::lock_guard lock(mutex_);
  return std::exchange(pendingLog_, {});
}

TRunProgress TGenerationWorker::Progress() const {
  const std::lock_guard lock(mutex_);
  return progress_;
}

TRunResult TGenerationWorker::Result() const {
  const std::lock_guard lock(mutex_);
  return result_;
}

void TGenerationWorker::run() {
  TRunResult result;
  try {
    result.Summary = run_(request_, *this, *this);
  } catch (...) {
    result.Failed = true;
    result.FailureMessage = CurrentExceptionMessage();
  }
  {
    const std::lock_guard lock(mutex_);
    result_ = std::move(result);
    // The pace may have held back the last report, so a successful run's counts come from its
    // summary.
    if (!result_.Failed) progress_.Counts = result_.Summary;
  }
  // Emitted after the lock is released, since a directly connected slot calling Result() would
  // otherwise deadlock.
  emit RunEnded();
}

void TGenerationWorker::Append(std::string_view message) {
  if (message.empty()) return;
  // With tail "ab", the message "c" gives "abc", cut to "bc".
  tail_.append(message.substr(message.size() >= 2 ? message.size() - 2 : 0));
  tail_.erase(0, tail_.size() > 2 ? tail_.size() - 2 : 0);
  bool first = false;
  {
    const std::lock_guard lock(mutex_);
    first = pendingLog_.empty();
    pendingLog_.append(message);
  }
  if (first) emit LogGrew();
}

void TGenerationWorker::AddLine(std::string_view line) { Append(AddLineSuffix(tail_, line)); }

void TGenerationWorker::OnProgress(const TRunProgress& progress) {
  // The end of the list is shown whenever it comes.
  const bool end = progress.ListSize != 0 && progress.ListBytesRead == progress.ListSize;
  // A report that is not due is not stored either. An empty list, size 0, does not count as ended.
  if (!pace_.Due() && !end) return;
  {
    const std::lock_guard lock(mutex_);
    progress_ = progress;
  }
  emit ProgressMade();
}

}  // namespace tollvane

// Device files staged on worker threads and named in list order.
//
// The run hands each entry to write, in list order, to the queue (`Next`,
// filled in, then `Submit`); the workers build, encode and stage the device
// files as they come (the queue's stage routine: StageDeviceFile), and the run
// takes the jobs back in the order it handed them in (`Oldest`, `Pop`) to
// name the files and report them; while it waits for the oldest, it stages
// jobs no worker has taken yet itself. So every name is given, and every line
// logged, in the order of the list, as by a run on one thread; only the
// building, the encryption and the writing of the bytes overlap.
//
// At most `depth` jobs are on their way at a time, so memory stays flat
// whatever the length of the list. Without threads a job is staged in
// `Submit`, on the caller's thread. `Stop` (and destroying the queue) stops
// the workers after the jobs they are staging; a job not taken by then is
// never staged, and the staged files of jobs not popped are dropped unnamed
// with the queue.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "generator/device_file_store.h"
#include "generator/mac_list_parser.h"
#include "generator/thread_annotations.h"

namespace tollvane {

struct TWriteJob {
  // Set by the run before Submit.
  TDeviceEntry Entry;
  int LineNumber = 0;
  bool RepeatsEntry = false;
  TDeviceFileName Name;   // its device file
  bool Settled = false;   // the outcome is known without staging (the file exists)
  std::size_t Bytes = 0;  // the memory its entry and text may take, for the run's budget
  // Set by the stage routine, or by the run where Settled.
  TWriteOutcome Outcome;
  std::unique_ptr<TStagedFile> Staged;  // waiting for its name
  std::exception_ptr Failure;           // what the stage routine raised
  std::string Text;                     // the text buffer, kept from job to job
};

class TStagingQueue {
 public:
  using TStage = std::function<void(TWriteJob&)>;

  // `threads` workers (0: none), at most `depth` (at least 1) jobs on their way.
  TStagingQueue(unsigned threads, std::size_t depth, TStage stage);
  ~TStagingQueue();
  TStagingQueue(const TStagingQueue&) = delete;
  TStagingQueue& operator=(const TStagingQueue&) = delete;

  bool Empty() const { return Submitted() == popped_; }
  bool Full() const { return Submitted() - popped_ == depth_; }
  // The job to fill in next, its staged file and failure those of the job
  // before it in its slot until it is staged (a stager clears them first).
  // Not when Full.
  TWriteJob& Next();
  void Submit();
  // The oldest job not popped, once it is staged. Not when Empty.
  TWriteJob& Oldest();
  void Pop();
  // No job that no one has taken yet is staged from now on; returns at once.
  // Only the destructor may follow.
  void Stop();

 private:
  // How the threads meet. A job's number n counts the jobs submitted before
  // it; it goes in slot n % depth_. The run's thread fills the slot and
  // publishes it by `submitted_`; a stager (a worker, or the run's thread
  // while it waits) claims it by moving `taken_` past n, stages it and
  // publishes that by the slot's `staged` (n + 1); the run's thread pops it
  // and only then fills the slot again. A thread that finds nothing to do
  // tries again a few times, yielding, before it sleeps on a condition
  // variable, and the other side takes the mutex to wake it only when it
  // says it sleeps (and the run's thread only once a few jobs wait): while
  // the queue is busy a job changes hands without a system call.
  struct TSlot {
    TWriteJob job;
    std::atomic<std::size_t> staged{0};  // 1 + the number of the last job staged here
  };

  std::size_t Submitted() const { return submitted_.load(std::memory_order_relaxed); }
  // Claims the oldest job no one has taken: false when there is none.
  bool Take(std::size_t& number);
  // Stages the claimed job `number` and says so.
  void Stage(std::size_t number);
  // Wakes a sleeping worker if there is one and no worker is awake to take
  // a job. Submit calls it once a few jobs wait; a worker that takes a job
  // while others wait, at once.
  void WakeWorker();
  void Work();

  TStage stage_;
  const std::size_t depth_;
  std::unique_ptr<TSlot[]> slots_;
  const std::size_t wakeAt_;  // untaken jobs at which Submit wakes a worker
  std::size_t popped_ = 0;    // jobs taken back (the run's thread only)
  alignas(64) std::atomic<std::size_t> submitted_{0};  // jobs handed in (by the run's thread)
  alignas(64) std::atomic<std::size_t> taken_{0};      // jobs claimed by a stager
  alignas(64) std::atomic<unsigned> searching_{0};     // workers awake without a job
  std::atomic<unsigned> sleeping_{0};                  // workers asleep on work_, or about to be
  std::atomic<std::size_t> awaited_{0};  // 1 + the job the run's thread sleeps for, or 0
  TMutex mutex_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  unsigned wakeUps_ GUARDED_BY(mutex_) = 0;  // workers woken, not yet up
  TCondVar work_;                            // a job to take, or stopping
  TCondVar done_;                            // the awaited job staged
  std::vector<std::thread> workers_;
};

}  // namespace tollvane

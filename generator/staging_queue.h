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

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "generator/device_file_store.h"
#include "generator/mac_list_parser.h"

namespace tollvane {

struct TWriteJob {
  // Set by the run before Submit.
  TDeviceEntry Entry;
  int LineNumber = 0;
  bool RepeatsEntry = false;
  std::string Path;
  bool Settled = false;  // the outcome is known without staging (the file exists)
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

  bool Empty() const { return submitted_ == popped_; }
  bool Full() const { return submitted_ - popped_ == jobs_.size(); }
  // The job to fill in next, with no staged file or failure (Pop clears
  // them). Not when Full.
  TWriteJob& Next();
  void Submit();
  // The oldest job not popped, once it is staged. Not when Empty.
  TWriteJob& Oldest();
  void Pop();
  // No job that no one has taken yet is staged from now on; returns at once.
  // Only the destructor may follow.
  void Stop();

 private:
  void Work();
  // Takes the next job no one has taken and stages it; `lock` holds mutex_.
  void StageNext(std::unique_lock<std::mutex>& lock);

  TStage stage_;
  std::vector<TWriteJob> jobs_;          // a ring: job n is jobs_[n % size]
  std::unique_ptr<bool[]> staged_;       // per slot: its job is staged (guarded by mutex_)
  std::size_t submitted_ = 0;            // jobs handed in (written by the run's thread only)
  std::size_t popped_ = 0;               // jobs taken back (the run's thread only)
  std::size_t taken_ = 0;                // jobs taken by a worker (guarded by mutex_)
  std::size_t handedOver_ = 0;           // submitted_ as the workers see it (guarded by mutex_)
  bool stopping_ = false;                // guarded by mutex_
  std::mutex mutex_;
  std::condition_variable work_;         // a job to take, or stopping
  std::condition_variable done_;         // a job staged
  std::vector<std::thread> workers_;
};

}  // namespace tollvane

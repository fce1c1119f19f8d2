#include "generator/staging_queue.h"

#include <algorithm>
#include <utility>

namespace tollvane {

namespace {

// How often a thread without work looks again, yielding its core in
// between, before it sleeps: about as long as a device file takes to stage,
// so that while the queue is busy no one sleeps between two jobs.
constexpr int kTries = 64;
// Jobs waiting untaken before Submit wakes a worker, at most: well below the
// depth, so that the workers take them before the run needs them named.
constexpr std::size_t kWakeBatch = 4;

// Drops what the job before in the slot left, on the thread that stages
// the next: the staged file it named (closing its descriptor, and freeing
// it, costs the thread that names every file as much as a tenth of a name).
void Clear(TWriteJob& job) {
  job.Staged.reset();
  job.Failure = nullptr;
}

void StageCatching(const TStagingQueue::TStage& stage, TWriteJob& job) {
  try {
    stage(job);
  } catch (...) {
    job.Failure = std::current_exception();
  }
}

}  // namespace

TStagingQueue::TStagingQueue(unsigned threads, std::size_t depth, TStage stage)
    : stage_(std::move(stage)),
      depth_(depth == 0 ? 1 : depth),
      slots_(std::make_unique<TSlot[]>(depth_)),
      wakeAt_(std::clamp<std::size_t>(depth_ / 4, 1, kWakeBatch)) {
  workers_.reserve(threads);
  searching_.store(threads);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

TStagingQueue::~TStagingQueue() {
  Stop();
  for (std::thread& worker : workers_) worker.join();
}

void TStagingQueue::Stop() {
  // Every job not taken is claimed here, never to be staged.
  std::size_t taken = taken_.load();
  while (taken < Submitted() && !taken_.compare_exchange_weak(taken, Submitted())) {
  }
  {
    const TMutexLock lock(mutex_);
    stopping_ = true;
  }
  work_.NotifyAll();
}

TWriteJob& TStagingQueue::Next() { return slots_[Submitted() % depth_].job; }

void TStagingQueue::Submit() {
  const std::size_t number = Submitted();
  if (workers_.empty()) {
    TSlot& slot = slots_[number % depth_];
    Clear(slot.job);
    if (!slot.job.Settled) StageCatching(stage_, slot.job);
    slot.staged.store(number + 1, std::memory_order_relaxed);
    submitted_.store(number + 1, std::memory_order_relaxed);
    return;
  }
  submitted_.store(number + 1);
  // A sleeping worker is woken only once a few jobs wait for one: a
  // wake-up costs this thread, which names every file, as much as a name.
  if (number + 1 - taken_.load() >= wakeAt_) WakeWorker();
}

TWriteJob& TStagingQueue::Oldest() {
  TSlot& slot = slots_[popped_ % depth_];
  const std::size_t want = popped_ + 1;
  int tries = 0;
  while (slot.staged.load(std::memory_order_acquire) != want) {
    // Rather than wait, the caller stages the jobs no worker has taken yet,
    // the oldest first.
    if (std::size_t number; Take(number)) {
      Stage(number);
      tries = 0;
    } else if (++tries < kTries) {
      std::this_thread::yield();
    } else {
      const TMutexLock lock(mutex_);
      awaited_.store(want);
      while (slot.staged.load() != want) done_.Wait(mutex_);
      awaited_.store(0);
    }
  }
  return slot.job;
}

void TStagingQueue::Pop() { ++popped_; }

bool TStagingQueue::Take(std::size_t& number) {
  std::size_t taken = taken_.load(std::memory_order_relaxed);
  for (;;) {
    if (taken >= submitted_.load()) return false;
    if (taken_.compare_exchange_weak(taken, taken + 1, std::memory_order_relaxed)) {
      number = taken;
      return true;
    }
  }
}

void TStagingQueue::Stage(std::size_t number) {
  TSlot& slot = slots_[number % depth_];
  Clear(slot.job);
  if (!slot.job.Settled) StageCatching(stage_, slot.job);
  slot.staged.store(number + 1);
  if (awaited_.load() == number + 1) {
    const TMutexLock lock(mutex_);
    done_.NotifyOne();
  }
}

void TStagingQueue::WakeWorker() {
  if (searching_.load() != 0 || sleeping_.load() == 0) return;
  const TMutexLock lock(mutex_);
  if (searching_.load() != 0 || sleeping_.load() == 0) return;
  // The worker woken counts as searching from now on, so that the next job
  // handed in before it runs wakes no other.
  sleeping_.fetch_sub(1);
  searching_.fetch_add(1);
  ++wakeUps_;
  work_.NotifyOne();
}

void TStagingQueue::Work() {
  for (;;) {
    // Searching: counted in searching_.
    std::size_t number = 0;
    bool found = false;
    for (int tries = 0; !(found = Take(number)) && tries < kTries; ++tries) {
      std::this_thread::yield();
    }
    if (!found) {
      const TMutexLock lock(mutex_);
      sleeping_.fetch_add(1);
      searching_.fetch_sub(1);
      // A job handed in meanwhile may have been left to this worker.
      found = Take(number);
      if (!found) {
        while (!stopping_ && wakeUps_ == 0) work_.Wait(mutex_);
        if (stopping_) return;
        --wakeUps_;  // WakeWorker counted this worker as searching again
        continue;
      }
      sleeping_.fetch_sub(1);
    } else {
      searching_.fetch_sub(1);
    }
    // More jobs to take: make sure someone is awake to take them.
    if (taken_.load() < submitted_.load()) WakeWorker();
    Stage(number);
    searching_.fetch_add(1);
  }
}

}  // namespace tollvane

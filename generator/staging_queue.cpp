#include "generator/staging_queue.h"

#include <utility>

namespace tollvane {

namespace {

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
      jobs_(depth == 0 ? 1 : depth),
      staged_(std::make_unique<bool[]>(jobs_.size())) {
  workers_.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

TStagingQueue::~TStagingQueue() {
  Stop();
  for (std::thread& worker : workers_) worker.join();
}

void TStagingQueue::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
}

TWriteJob& TStagingQueue::Next() { return jobs_[submitted_ % jobs_.size()]; }

void TStagingQueue::Submit() {
  const std::size_t slot = submitted_ % jobs_.size();
  ++submitted_;
  if (workers_.empty()) {
    if (!jobs_[slot].Settled) StageCatching(stage_, jobs_[slot]);
    staged_[slot] = true;
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    handedOver_ = submitted_;
  }
  work_.notify_one();
}

TWriteJob& TStagingQueue::Oldest() {
  const std::size_t slot = popped_ % jobs_.size();
  if (!workers_.empty()) {
    std::unique_lock lock(mutex_);
    // Rather than wait, the caller stages the jobs no worker has taken yet,
    // the oldest first.
    while (!staged_[slot]) {
      if (taken_ < handedOver_) {
        StageNext(lock);
      } else {
        done_.wait(lock);
      }
    }
  }
  return jobs_[slot];
}

void TStagingQueue::StageNext(std::unique_lock<std::mutex>& lock) {
  const std::size_t slot = taken_++ % jobs_.size();
  lock.unlock();
  if (!jobs_[slot].Settled) StageCatching(stage_, jobs_[slot]);
  lock.lock();
  staged_[slot] = true;
}

void TStagingQueue::Pop() {
  const std::size_t slot = popped_ % jobs_.size();
  {
    const std::lock_guard lock(mutex_);
    staged_[slot] = false;
  }
  jobs_[slot].Staged.reset();
  jobs_[slot].Failure = nullptr;
  ++popped_;
}

void TStagingQueue::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    work_.wait(lock, [&] { return stopping_ || taken_ < handedOver_; });
    if (stopping_) return;
    StageNext(lock);
    done_.notify_one();
  }
}

}  // namespace tollvane

// The staging queue's contract: jobs come back in the order they were handed
// in, whatever order they were staged in; no more than its depth are on their
// way; a stopped queue stages no job it has not taken; what a stage raises
// reaches the run; and a caller waiting for the oldest job stages the jobs no
// worker has taken.
#include "generator/staging_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace tollvane {
namespace {

// A gate that stages wait at, and the record of what was staged where.
struct TStageLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<int> staged;  // line numbers, in the order staging began
  std::vector<std::thread::id> threads;
  bool open = true;

  void Enter(const TWriteJob& job) {
    std::unique_lock lock(mutex);
    staged.push_back(job.LineNumber);
    threads.push_back(std::this_thread::get_id());
    changed.notify_all();
  }
  // Waits, for at most a minute (a hang is a failure, not a timing), until `ready`.
  template <class TPredicate>
  bool WaitFor(std::unique_lock<std::mutex>& lock, TPredicate ready) {
    return changed.wait_for(lock, std::chrono::minutes(1), ready);
  }
};

void SubmitLine(TStagingQueue& queue, int line) {
  TWriteJob& job = queue.Next();
  job.LineNumber = line;
  queue.Submit();
}

TEST(StagingQueueTest, JobsComeBackInTheOrderHandedIn) {
  for (const unsigned workers : {0u, 1u, 3u, 16u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    TStageLog log;
    TStagingQueue queue(workers, 5, [&](TWriteJob& job) {
      thread_local std::minstd_rand random(job.LineNumber);
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
      log.Enter(job);
      job.Outcome.Limit = static_cast<std::size_t>(job.LineNumber);  // staged for this job
    });
    std::vector<int> back;
    for (int line = 1; line <= 200; ++line) {
      if (queue.Full()) {
        const TWriteJob& oldest = queue.Oldest();
        EXPECT_EQ(oldest.Outcome.Limit, static_cast<std::size_t>(oldest.LineNumber));
        back.push_back(oldest.LineNumber);
        queue.Pop();
      }
      EXPECT_FALSE(queue.Full());
      SubmitLine(queue, line);
    }
    while (!queue.Empty()) {
      back.push_back(queue.Oldest().LineNumber);
      queue.Pop();
    }
    std::vector<int> expected(200);
    for (int i = 0; i < 200; ++i) expected[static_cast<std::size_t>(i)] = i + 1;
    EXPECT_EQ(back, expected);
    const std::lock_guard lock(log.mutex);
    EXPECT_EQ(std::set<int>(log.staged.begin(), log.staged.end()).size(), 200u);  // each once
  }
}

TEST(StagingQueueTest, DepthBoundsTheJobsOnTheirWay) {
  TStagingQueue queue(2, 3, [](TWriteJob&) {});
  EXPECT_TRUE(queue.Empty());
  for (int line = 1; line <= 3; ++line) {
    EXPECT_FALSE(queue.Full());
    SubmitLine(queue, line);
  }
  EXPECT_TRUE(queue.Full());
  EXPECT_EQ(queue.Oldest().LineNumber, 1);
  queue.Pop();
  EXPECT_FALSE(queue.Full());
}

// A worker busy with the first job when the queue stops stages nothing more:
// the other two jobs are dropped, never staged.
TEST(StagingQueueTest, AStoppedQueueStagesNoJobNotTaken) {
  TStageLog log;
  log.open = false;
  auto queue = std::make_unique<TStagingQueue>(1, 3, [&](TWriteJob& job) {
    log.Enter(job);
    std::unique_lock lock(log.mutex);
    log.WaitFor(lock, [&] { return log.open; });
  });
  for (int line = 1; line <= 3; ++line) SubmitLine(*queue, line);
  {
    std::unique_lock lock(log.mutex);
    ASSERT_TRUE(log.WaitFor(lock, [&] { return !log.staged.empty(); }));
  }
  queue->Stop();
  {
    const std::lock_guard lock(log.mutex);
    log.open = true;
  }
  log.changed.notify_all();
  queue.reset();
  EXPECT_EQ(log.staged, std::vector<int>{1});
}

// Whatever a stage raises (here: memory ran out) is kept on its job for the
// run, which raises it again when it comes to that job.
TEST(StagingQueueTest, WhatAStageRaisesReachesItsJob) {
  for (const unsigned workers : {0u, 3u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    TStagingQueue queue(workers, 4, [](TWriteJob& job) {
      if (job.LineNumber == 2) throw std::bad_alloc();
    });
    for (int line = 1; line <= 3; ++line) SubmitLine(queue, line);
    EXPECT_EQ(queue.Oldest().Failure, nullptr);
    queue.Pop();
    TWriteJob& failed = queue.Oldest();
    ASSERT_NE(failed.Failure, nullptr);
    EXPECT_THROW(std::rethrow_exception(failed.Failure), std::bad_alloc);
    queue.Pop();
    EXPECT_EQ(queue.Oldest().Failure, nullptr);
  }
}

// The one worker is held in the first job until the other two are staged:
// only the caller, waiting for the first, can stage them.
TEST(StagingQueueTest, ACallerWaitingForTheOldestStagesJobsNotTaken) {
  TStageLog log;
  TStagingQueue queue(1, 3, [&](TWriteJob& job) {
    log.Enter(job);
    if (job.LineNumber != 1) return;
    std::unique_lock lock(log.mutex);
    log.WaitFor(lock, [&] { return log.staged.size() == 3; });
  });
  for (int line = 1; line <= 3; ++line) SubmitLine(queue, line);
  {
    std::unique_lock lock(log.mutex);  // the worker has the first job
    ASSERT_TRUE(log.WaitFor(lock, [&] { return !log.staged.empty(); }));
  }
  EXPECT_EQ(queue.Oldest().LineNumber, 1);
  const std::lock_guard lock(log.mutex);
  ASSERT_EQ(log.staged.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const bool byCaller = log.threads[i] == std::this_thread::get_id();
    EXPECT_EQ(byCaller, log.staged[i] != 1) << "line " << log.staged[i];
  }
}

}  // namespace
}  // namespace tollvane

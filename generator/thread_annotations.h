// Clang's thread safety annotations (checked with -Wthread-safety, which the
// build turns on for clang), after leveldb's port/thread_annotations.h, and a
// mutex and condition variable that carry them: state marked GUARDED_BY a
// TMutex is touched only with that mutex held, and clang says where not.
// Other compilers see plain std::mutex and std::condition_variable.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define TOLLVANE_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define TOLLVANE_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) TOLLVANE_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY TOLLVANE_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) TOLLVANE_THREAD_ANNOTATION(guarded_by(x))
#define REQUIRES(...) TOLLVANE_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) TOLLVANE_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) TOLLVANE_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) TOLLVANE_THREAD_ANNOTATION(release_capability(__VA_ARGS__))

namespace tollvane {

class CAPABILITY("mutex") TMutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class TCondVar;
  std::mutex mutex_;
};

// Holds `mutex` from its construction to its end.
class SCOPED_CAPABILITY TMutexLock {
 public:
  explicit TMutexLock(TMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~TMutexLock() RELEASE() { mutex_.Unlock(); }
  TMutexLock(const TMutexLock&) = delete;
  TMutexLock& operator=(const TMutexLock&) = delete;

 private:
  TMutex& mutex_;
};

// A condition variable waited on with its mutex held.
class TCondVar {
 public:
  // Releases `mutex` while it waits, and holds it again when it returns,
  // also on a spurious wake-up: the caller checks its condition again.
  void Wait(TMutex& mutex) REQUIRES(mutex) {
    std::unique_lock<std::mutex> lock(mutex.mutex_, std::adopt_lock);
    cond_.wait(lock);
    lock.release();
  }
  void NotifyOne() { cond_.notify_one(); }
  void NotifyAll() { cond_.notify_all(); }

 private:
  std::condition_variable cond_;
};

}  // namespace tollvane

// How often a progress display is brought up to date: a few times a second,
// however often the run reports.
//
// `Due` answers true at its first call and then whenever `interval` has
// passed since it last answered true. One display, one thread.
#pragma once

#include <chrono>

namespace tollvane {

class TProgressPace {
 public:
  using TClock = std::chrono::steady_clock;

  explicit TProgressPace(TClock::duration interval) : interval_(interval) {}

  bool Due(TClock::time_point now = TClock::now()) {
    if (started_ && now - last_ < interval_) return false;
    started_ = true;
    last_ = now;
    return true;
  }

 private:
  TClock::duration interval_;
  TClock::time_point last_{};
  bool started_ = false;
};

}  // namespace tollvane

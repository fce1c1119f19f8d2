#include "platform/stop_signals.h"

#include <signal.h>

#include <atomic>
#include <iterator>

namespace tollvane {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the flag is set in a signal handler");

struct sigaction previous[std::size(kSignals)];

void NoteSignal(int signal) {
  int none = 0;
  received.compare_exchange_strong(none, signal);
}

}  // namespace

TStopSignals::TStopSignals() {
  received = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  // Reads and writes go on after the handler (file_access.h retries them);
  // the second signal of a kind meets the system's own action.
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  for (std::size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], &action, &previous[i]);
  }
}

TStopSignals::~TStopSignals() {
  for (std::size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i], &previous[i], nullptr);
}

int TStopSignals::Received() { return received.load(); }

}  // namespace tollvane

#include "platform/stop_signals.h"

#include <windows.h>

#include <atomic>

namespace tollvane {

namespace {

constexpr int kInterrupt = 2;  // SIGINT

std::atomic<int> received{0};

// Runs on a thread of its own that the console starts.
BOOL WINAPI NoteControl(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  int none = 0;
  // The second one goes on to the system's own handler, which ends the process.
  return received.compare_exchange_strong(none, kInterrupt) ? TRUE : FALSE;
}

}  // namespace

TStopSignals::TStopSignals() {
  received = 0;
  SetConsoleCtrlHandler(NoteControl, TRUE);
}

TStopSignals::~TStopSignals() { SetConsoleCtrlHandler(NoteControl, FALSE); }

int TStopSignals::Received() { return received.load(); }

}  // namespace tollvane

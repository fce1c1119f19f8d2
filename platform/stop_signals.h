// The signals that ask a command-line run to stop where it stands: SIGINT
// (Ctrl-C), SIGTERM and SIGHUP; on Windows Ctrl-C and Ctrl-Break.
//
// While a TStopSignals lives, the first such signal does not end the process:
// it is noted, and the run, which asks `Received` between its entries, ends
// in good order (generator/generation_run.h). A second signal of the same kind
// ends the process as the system would have ended it, for a run that cannot
// stop (one waiting on a pipe). When it ends the handlers are what they were.
// One at a time.
#pragma once

namespace tollvane {

class TStopSignals {
 public:
  TStopSignals();
  ~TStopSignals();
  TStopSignals(const TStopSignals&) = delete;
  TStopSignals& operator=(const TStopSignals&) = delete;

  // The number of the first signal received (SIGINT 2, SIGTERM 15, SIGHUP 1;
  // Ctrl-C and Ctrl-Break count as SIGINT), 0 while none has come. Safe from
  // any thread.
  static int Received();
};

}  // namespace tollvane

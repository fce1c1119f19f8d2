// The window's run state: idle, running, or stopping (a stop was asked for
// and the run has not ended yet), and whether the window is to close once the
// run is over.
//
//   Start button pressed   idle: saStart, now running
//                          running: saStop, now stopping
//                          stopping: saNone (the stop is on its way)
//   Exit or close box      idle: close now
//                          running: saStop, now stopping; close when over
//                          stopping: close when over
//   run ended              idle; says whether to close now
//
// The Start button reads "Start" when idle and "Stop" otherwise, and stays
// enabled, so that the focus never leaves it during a run; the inputs of a
// run are locked while it is not idle.
#pragma once

namespace tollvane {

enum TRunPhase { rpIdle, rpRunning, rpStopping };

enum TStartAction {
  saNone,   // nothing to do
  saStart,  // start a run
  saStop,   // ask the run to stop
};

class TRunState {
 public:
  TRunPhase Phase() const { return phase_; }
  bool Busy() const { return phase_ != rpIdle; }
  const char* StartCaption() const { return phase_ == rpIdle ? "Start" : "Stop"; }

  TStartAction PressStart();
  // What a request to close the window means now; `closeNow` says whether to
  // let the window close at once.
  TStartAction RequestClose(bool& closeNow);
  // The run is over; true when the window is to close now.
  bool RunEnded();

 private:
  TRunPhase phase_ = rpIdle;
  bool closeWhenOver_ = false;
};

}  // namespace tollvane

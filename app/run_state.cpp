/*
 * Steps a run through idle, running and stopping; the returned action tells the caller what to do,
 * and a close requested during a run is kept until RunEnded.
 */
#include "app/run_state.h"

namespace tollvane {

TStartAction TRunState::PressStart() {
  switch (phase_) {
    case rpIdle:
      phase_ = rpRunning;
      return saStart;
    case rpRunning:
      phase_ = rpStopping;
      return saStop;
    case rpStopping:
      break;
  }
  return saNone;
}

TStartAction TRunState::RequestClose(bool& closeNow) {
  closeNow = phase_ == rpIdle;
  if (closeNow) return saNone;
  closeWhenOver_ = true;
  if (phase_ == rpStopping) return saNone;
  phase_ = rpStopping;
  return saStop;
}

bool TRunState::RunEnded() {
  phase_ = rpIdle;
  const bool close = closeWhenOver_;
  // Cleared so that the next run does not close the window.
  closeWhenOver_ = false;
  return close;
}

}  // namespace tollvane

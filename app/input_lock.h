// Holds a window still around work done on its own thread (a generation run).
//
// While it lives, the given controls are disabled, drawn so, and the busy
// cursor is shown; the focus is taken from whichever control had it, so that
// it does not pass on to a control left enabled. When it ends, the input that
// arrived in the meantime is delivered first, while those controls are still
// disabled: clicks on them are dropped, keys are dropped, and a click on a
// control left enabled (Exit) or the window's close box acts as the user
// asked. Then the controls are enabled again, the focus goes back and the
// cursor is restored.
#pragma once

#include <initializer_list>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace tollvane {

class TInputLock : public QObject {
  Q_OBJECT

 public:
  TInputLock(QWidget* window, std::initializer_list<QWidget*> controls);
  ~TInputLock() override;

  TInputLock(const TInputLock&) = delete;
  TInputLock& operator=(const TInputLock&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void DeliverQueuedInput();

  QPointer<QWidget> window_;
  std::vector<QPointer<QWidget>> locked_;
  QPointer<QWidget> focus_;  // the control that had the focus
};

}  // namespace tollvane

#include "app/input_lock.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QWindow>

#include "app/controls.h"

namespace tollvane {

namespace {

// Queued input is handled within a few passes; a source that keeps posting
// (an animation) must not hold the window here.
constexpr int kMaxDeliveryPasses = 100;

bool IsKeyboardInput(const QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
      return true;
    default:
      return false;
  }
}

}  // namespace

TInputLock::TInputLock(QWidget* window, std::initializer_list<QWidget*> controls)
    : window_(window), focus_(window->focusWidget()) {
  // Cleared first: a focused control that is disabled hands the focus on.
  if (focus_ != nullptr) focus_->clearFocus();
  for (QWidget* control : controls) {
    control->setEnabled(false);
    locked_.emplace_back(control);
  }
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  window->repaint();  // the work holds the thread: show the locked controls now
}

TInputLock::~TInputLock() {
  DeliverQueuedInput();
  for (const QPointer<QWidget>& control : locked_) {
    if (control != nullptr) control->setEnabled(true);
  }
  // Back to the control that had the focus, unless a click gave it to another.
  if (focus_ != nullptr && window_ != nullptr && window_->focusWidget() == nullptr) {
    focus_->setFocus();
  }
  QApplication::restoreOverrideCursor();
}

void TInputLock::DeliverQueuedInput() {
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr) return;
  qApp->installEventFilter(this);
  for (int pass = 0; pass < kMaxDeliveryPasses; ++pass) {
    QCoreApplication::sendPostedEvents();
    if (!dispatcher->processEvents(QEventLoop::AllEvents)) break;
  }
  qApp->removeEventFilter(this);
}

bool TInputLock::eventFilter(QObject* watched, QEvent* event) {
  if (!IsKeyboardInput(event) || window_ == nullptr) return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  const bool dropped =
      widget != nullptr ? widget->window() == window_ : watched == window_->windowHandle();
  // A key held through the run goes on repeating after it: its next press is
  // no new one.
  if (dropped && event->type() == QEvent::KeyRelease) {
    TButton::NoteKeyRelease(*static_cast<QKeyEvent*>(event));
  }
  return dropped;
}

}  // namespace tollvane

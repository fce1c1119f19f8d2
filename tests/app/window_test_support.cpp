/*
 * Supports tests that drive a real window from one thread. A test opens a fresh form through init,
 * triggers work, then either polls with WaitForRunEnd or lets a TModalWatch timer act on a dialog
 * while the dialog's own event loop blocks the caller. TGate holds back a worker thread until the
 * test lets it go.
 */
#include "tests/app/window_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTest>

#include "app/main_form.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/settings_folder.h"

namespace tollvane::testing {

QString EmptySettingsFolder() {
  // Statics are destroyed in reverse order, so the settings object goes before the folder it
  // points to.
  static const TScratchDir folder;
  static const TSettingsFolder settings(Utf8Text(folder.Path()));
  return QString::fromStdString(Utf8Text(folder.Path()));
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TFormTest::TFormTest() = default;
TFormTest::~TFormTest() = default;

void TFormTest::init() {
  form_ = std::make_unique<TForm1>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TFormTest::cleanup() { form_.reset(); }

bool WaitForRunEnd(const TForm1& form) {
  QElapsedTimer clock;
  clock.start();
  while (form.RunState().Busy() && clock.elapsed() < 60000) QTest::qWait(5);
  return !form.RunState().Busy();
}

void TGate::Open() {
  {
    const std::lock_guard lock(mutex_);
    open_ = true;
  }
  // Notified after the lock is released, so a woken waiter need not block on the mutex again.
  opened_.notify_all();
}

bool TGate::IsOpen() {
  const std::lock_guard lock(mutex_);
  return open_;
}

void TGate::Wait() {
  std::unique_lock lock(mutex_);
  opened_.wait(lock, [this] { return open_; });
}

void TModalWatch::WhenShown(std::function<void(QWidget*)> action) {
  timer_ = std::make_unique<QTimer>();
  timer_->setInterval(10);
  QTimer* timer = timer_.get();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return;
    // Stopped before the action runs, as the action may handle events and a further tick would run
    // it twice.
    timer->stop();
    action(modal);
  });
  timer->start();
}

TShownBox ExpectErrorBox(TModalWatch& watch, const std::function<void()>& trigger) {
  TShownBox shown;
  // Holds a reference to the local result, so trigger must return only after the box has closed.
  watch.WhenShown([&shown](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      modal->close();
      return;
    }
    shown = {box->windowTitle(), box->text(), box->icon(), box->standardButtons()};
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
  });
  trigger();
  return shown;
}

}  // namespace tollvane::testing

// Helpers shared by the window tests: scratch files, log bytes, and a watch
// that acts on the next modal dialog (the error box, the open dialog) while
// the code under test waits for it to close.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <QByteArray>
#include <QEvent>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace tollvane {
class TForm1;
}

namespace tollvane::testing {

// An empty scratch folder made the settings folder of the whole program (the
// platform's variable, tests/support/settings_folder.h) at the first call, so
// that the key box starts with the preset and the toolkit's records land
// there; its path. Called first thing in main, before the toolkit looks.
QString EmptySettingsFolder();

inline QByteArray Bytes(const std::string& text) { return QByteArray::fromStdString(text); }

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);  // "<missing>" when it cannot be read

// The base of a test class whose every test function starts with a new main
// window, shown and exposed, and leaves none behind.
class TFormTest : public QObject {
  Q_OBJECT

 public:
  TFormTest();
  ~TFormTest() override;

 protected:
  std::unique_ptr<TForm1> form_;

 protected slots:
  void init();
  void cleanup();
};

// Runs an action on the next modal widget once it is shown.
class TModalWatch {
 public:
  void WhenShown(std::function<void(QWidget*)> action);
  void Stop() { timer_.reset(); }

 private:
  std::unique_ptr<QTimer> timer_;
};

// What the error box showed.
struct TShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
};

// Runs `trigger`, and closes the error box it opens with OK.
TShownBox ExpectErrorBox(TModalWatch& watch, const std::function<void()>& trigger);

// Waits, handling events, until the window's run is over (at most a minute);
// false when it is not.
bool WaitForRunEnd(const TForm1& form);

// A gate between a test and a fake run on the worker's thread: the run waits
// at it until the test opens it.
class TGate {
 public:
  void Open();
  bool IsOpen();
  void Wait();

 private:
  std::mutex mutex_;
  std::condition_variable opened_;
  bool open_ = false;
};

// Counts the events of one type that reach `watched` while it lives.
class TEventCounter : public QObject {
 public:
  TEventCounter(QObject* watched, QEvent::Type type, int& count)
      : watched_(watched), type_(type), count_(count) {
    watched_->installEventFilter(this);
  }
  ~TEventCounter() override { watched_->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++count_;
    return false;
  }

 private:
  QObject* watched_;
  QEvent::Type type_;
  int& count_;
};

// The test classes of the window test program.
std::unique_ptr<QObject> MakeFormLayoutTest();
std::unique_ptr<QObject> MakeStartTest();
std::unique_ptr<QObject> MakeBrowseTest();
std::unique_ptr<QObject> MakeLogBoxTest();
std::unique_ptr<QObject> MakeRunTest();
std::unique_ptr<QObject> MakeRunStateTest();
std::unique_ptr<QObject> MakeAccessibilityTest();

}  // namespace tollvane::testing

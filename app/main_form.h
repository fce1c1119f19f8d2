// The main window: the two input paths, the key, the encryption method, the
// log box and four buttons. It holds no state of its own beyond the box the
// open dialog serves; every value of a run is read from a control at Start.
//
// Handlers: Browse (Button1, Button2) opens the shared dialog for Edit1 or
// Edit3, whose selection changes are copied into that box; Start (Button3)
// starts a generation on a thread of its own (generation_worker.h) and, while
// it runs, reads "Stop" and stops it; Exit (Button4) and the close box close
// the window, once a run on its way has stopped. An exception escaping a
// handler, or the run, is shown in the error box (application.h).
//
// During a run the window goes on painting and answering. The controls that
// a run reads are disabled, so input to them is dropped, and the log box is
// read-only; the run's messages appear in it as they are logged. Above the
// first row of controls a progress bar (the share of the MAC list read) and
// a counts line (run_counts.h) appear at the first Start; the counts line
// keeps the final counts until the next Start. The check box "Update changed
// files" (CheckBox1) makes Start bring the device files up to date as
// `tollvane-cli generate --update` does. The run state (idle, running,
// stopping) is a TRunState (run_state.h).
#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "app/application.h"
#include "app/generation_worker.h"
#include "app/run_state.h"
#include "generator/generation_run.h"

class QButtonGroup;
class QCheckBox;
class QProgressBar;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tollvane {

class TLogBox;
class TOpenDialog;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;  // stops a run on its way and waits for it

  QLabel* Label1;
  QLabel* Label2;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QLabel* Label3;
  QLineEdit* Edit3;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  TOpenDialog* OpenDialog1;
  TLogBox* Memo1;
  QLineEdit* Edit4;
  QLabel* Label4;
  QLabel* Label5;
  QGroupBox* RadioGroup1;
  QRadioButton* RadioButton1;
  QRadioButton* RadioButton2;
  QRadioButton* RadioButton3;
  // Makes the option buttons exclusive; the id of each is the method it
  // offers (TEncryptionMethod), in the order of the methods' rows.
  QButtonGroup* EncryptionGroup;
  QCheckBox* CheckBox1;        // "Update changed files"
  QProgressBar* ProgressBar1;  // the share of the MAC list read
  QLabel* Label6;              // the counts line

  // The box the open dialog serves: Edit1 or Edit3, none before the first Browse.
  QLineEdit* BrowseTarget = nullptr;

  // Why the settings file could not be used, as the error box said at start;
  // empty when it could. Until a key is typed, Start with a cipher shows it
  // again instead of running with the empty key box.
  std::string SettingsError;

  // Places the window for a screen whose free area is `available`. Where the
  // window fits it stays at its own place; otherwise it moves just enough to
  // fit, and grows no larger than the area. Where the controls do not fit
  // either, they move into the empty margin at the left and top, then the log
  // box (and the path boxes beside it) shrink, and the window's minimum size
  // never passes the area. Called once, before the window is first shown.
  void FitToScreen(const QRect& available);

  // What Start runs, on the worker's thread; tests may put a fake in its place.
  TRunFunction RunGeneration;

  const TRunState& RunState() const { return runState_; }
  // The worker of the runs, for tests that wait for its signals.
  const TGenerationWorker* Worker() const { return worker_; }

 public slots:
  void Button1Click();
  void OpenDialog1SelectionChange(const QString& path);
  void Button4Click();
  void Button2Click();
  void Button3Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  void SetTabOrder();
  void StartRun(TRunRequest request);
  void LockRunInputs(bool locked);
  void ShowLog();
  void ShowProgress();
  void RunOver();

  TRunState runState_;
  TGenerationWorker* worker_;
  bool updating_ = false;  // the run on its way brings files up to date

  // A slot that runs `handler` through RunHandler (application.h).
  template <typename... Args>
  auto Guarded(void (TForm1::*handler)(Args...)) {
    return [this, handler](Args... args) { RunHandler([&] { (this->*handler)(args...); }); };
  }
};

// The one main window, once the program has created it.
extern TForm1* Form1;

}  // namespace tollvane

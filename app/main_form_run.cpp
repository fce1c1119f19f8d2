// Start and Stop of the main window: the run on its worker's thread, and what
// the window shows of it (main_form.h).
#include <algorithm>
#include <stdexcept>
#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/log_box.h"
#include "app/main_form.h"
#include "app/run_counts.h"

namespace tollvane {

namespace {

// The progress bar counts in thousandths of the MAC list.
constexpr int kProgressSteps = 1000;

int ProgressStep(const TRunProgress& progress) {
  return static_cast<int>(std::min(progress.ListBytesRead, progress.ListSize) * kProgressSteps /
                          progress.ListSize);
}

}  // namespace

void TForm1::Button3Click() {
  if (runState_.Busy()) {
    if (runState_.PressStart() == saStop) worker_->RequestStop();
    return;
  }
  TRunRequest request;
  TGenerationSettings& settings = request.Settings;
  // The core takes paths as UTF-8 on every system (not in the ANSI code page
  // that QFile::encodeName gives on Windows).
  settings.TemplatePath = Edit3->text().toUtf8().toStdString();
  settings.MacListPath = Edit1->text().toUtf8().toStdString();
  settings.FilePrefix = Edit2->text().toUtf8().toStdString();
  settings.KeyText = Edit4->text().toLatin1().toStdString();
  settings.Method = static_cast<TEncryptionMethod>(EncryptionGroup->checkedId());
  // The key box is empty because the settings could not be read, not because
  // the user chose an empty key.
  if (MethodRow(settings.Method).HasCipher() && settings.KeyText.empty() &&
      !SettingsError.empty()) {
    throw std::runtime_error(SettingsError);
  }
  request.UpdateChanged = CheckBox1->isChecked();
  runState_.PressStart();
  StartRun(std::move(request));
}

void TForm1::StartRun(TRunRequest request) {
  updating_ = request.UpdateChanged;
  LockRunInputs(true);
  ProgressBar1->setRange(0, kProgressSteps);
  ProgressBar1->setValue(0);
  ProgressBar1->show();
  Label6->setText(QString::fromStdString(RunningCountsText({}, updating_)));
  Label6->show();
  worker_->Begin(RunGeneration, std::move(request), Memo1->TailBytes());
}

// The inputs of a run cannot change while it lasts; Start turns into Stop.
void TForm1::LockRunInputs(bool locked) {
  for (QWidget* control :
       {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit3), static_cast<QWidget*>(Edit4),
        static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
        static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
        static_cast<QWidget*>(RadioButton3), static_cast<QWidget*>(CheckBox1)}) {
    control->setEnabled(!locked);
  }
  Memo1->setReadOnly(locked);
  Button3->setText(QString::fromLatin1(runState_.StartCaption()));
  if (locked) {
    setCursor(Qt::BusyCursor);
  } else {
    unsetCursor();
  }
}

void TForm1::ShowLog() {
  const std::string text = worker_->TakeLog();
  if (text.empty()) return;
  // The box follows the log while it shows its end.
  QScrollBar* scroll = Memo1->verticalScrollBar();
  const bool following = scroll->value() == scroll->maximum();
  Memo1->Append(text);
  if (following) scroll->setValue(scroll->maximum());
}

void TForm1::ShowProgress() {
  if (!runState_.Busy()) return;
  const TRunProgress progress = worker_->Progress();
  if (progress.ListSize == 0) {
    ProgressBar1->setRange(0, 0);  // a list of unknown size: busy
  } else {
    ProgressBar1->setValue(ProgressStep(progress));
  }
  Label6->setText(QString::fromStdString(RunningCountsText(progress.Counts, updating_)));
}

void TForm1::RunOver() {
  ShowLog();
  worker_->wait();
  const TRunResult result = worker_->Result();
  TGenerationSummary counts = worker_->Progress().Counts;  // as far as a failed run came
  if (!result.Failed) counts = result.Summary;
  // Where a run ended early the bar stays where the reading stopped.
  const TRunProgress progress = worker_->Progress();
  ProgressBar1->setRange(0, kProgressSteps);
  ProgressBar1->setValue(result.Summary.Completed ? kProgressSteps
                         : progress.ListSize == 0 ? 0
                                                  : ProgressStep(progress));
  Label6->setText(QString::fromStdString(FinalCountsText(counts, updating_)));
  const bool close = runState_.RunEnded();
  LockRunInputs(false);
  Memo1->ShowEnd();
  if (result.Failed) ShowExceptionBox(result.FailureMessage);
  if (close) this->close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  bool closeNow = true;
  if (runState_.RequestClose(closeNow) == saStop) worker_->RequestStop();
  if (closeNow) {
    event->accept();
  } else {
    event->ignore();  // closed when the run has stopped
  }
}

}  // namespace tollvane

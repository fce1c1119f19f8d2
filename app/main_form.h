// The main window: the two input paths, the key, the encryption method, the
// log box and four buttons. It holds no state of its own beyond the box the
// open dialog serves; every value of a run is read from a control at Start.
//
// Handlers: Browse (Button1, Button2) opens the shared dialog for Edit1 or
// Edit3, whose selection changes are copied into that box; Start (Button3)
// runs a generation with Memo1 as its log, with the controls that start or
// change a run locked until it is over and the input that came meanwhile
// dropped (input_lock.h), then shows the log's end; Exit (Button4) closes the
// window. An exception escaping a handler is shown in the error box
// (application.h).
#pragma once

#include <functional>
#include <string>

#include <QWidget>

#include "app/application.h"
#include "generator/generation_run.h"

class QButtonGroup;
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
  QButtonGroup* EncryptionGroup;  // makes the three option buttons exclusive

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

  // What Start runs; tests may put a fake in its place.
  std::function<void(const TGenerationSettings&, TGenerationLog&)> RunGeneration;

 public slots:
  void Button1Click();
  void OpenDialog1SelectionChange(const QString& path);
  void Button4Click();
  void Button2Click();
  void Button3Click();

 private:
  void BuildControls();
  void SetTabOrder();

  // A slot that runs `handler` through RunHandler (application.h).
  template <typename... Args>
  auto Guarded(void (TForm1::*handler)(Args...)) {
    return [this, handler](Args... args) { RunHandler([&] { (this->*handler)(args...); }); };
  }
};

// The one main window, once the program has created it.
extern TForm1* Form1;

}  // namespace tollvane

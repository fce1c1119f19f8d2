/*
 * Builds the main window and joins its controls to the handlers and the worker. The constructor
 * creates and places the controls first, since the tab order and the connections use their
 * pointers, and fills in the paths last. It also sets the function a run executes, which picks the
 * device file store and turns a sync failure into an exception. Both Browse handlers share one
 * dialog and note in BrowseTarget which box its selections go to. The destructor ends a run on its
 * way before the controls go.
 */
#include "app/main_form.h"

#include <exception>
#include <span>
#include <stdexcept>

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QValidator>

#include "app/controls.h"
#include "app/default_key_box.h"
#include "app/form_accessibility.h"
#include "app/form_layout.h"
#include "app/log_box.h"
#include "app/open_dialog.h"
#include "generator/device_file_name.h"
#include "generator/device_file_store.h"
#include "generator/updating_store.h"
#include "platform/file_names.h"
#include "tollvane_version.h"

namespace tollvane {

// Does not own the form: main keeps it in a unique_ptr and sets this back to null before the form
// is destroyed.
TForm1* Form1 = nullptr;

namespace {

constexpr QColor kNavy(0, 0, 128);
constexpr QColor kRed(255, 0, 0);

template <class T>
T* CreateControl(QWidget* form, const char* name) {
  // The form, as parent, deletes the control, so the pointers held in TForm1 need no delete.
  auto* control = new T(form);
  control->setObjectName(QLatin1StringView(name));
  return control;
}

// The key is 8-bit text: only characters with a one-byte (Latin-1) form pass.
class TLatin1Validator : public QValidator {
 public:
  using QValidator::QValidator;
  // Invalid makes the box refuse the edit: U+00E9 can be typed, U+20AC cannot. Start can then turn
  // each typed character into exactly one key byte.
  State validate(QString& input, int&) const override {
    for (const QChar c : input) {
      if (c.unicode() > 0xFF) return Invalid;
    }
    return Acceptable;
  }
};

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  BuildControls();
  SetTabOrder();

  // Handlers of user actions go through Guarded because they may throw, as Button3Click does with
  // SettingsError.
  connect(Button1, &QPushButton::clicked, this, Guarded(&TForm1::Button1Click));
  connect(OpenDialog1, &TOpenDialog::SelectionChange, this,
          Guarded(&TForm1::OpenDialog1SelectionChange));
  connect(Button4, &QPushButton::clicked, this, Guarded(&TForm1::Button4Click));
  connect(Button2, &QPushButton::clicked, this, Guarded(&TForm1::Button2Click));
  connect(Button3, &QPushButton::clicked, this, Guarded(&TForm1::Button3Click));
  // With the window as receiver, Qt runs these slots in the window's thread even when the signal
  // comes from another one, so they may touch controls.
  connect(worker_, &TGenerationWorker::LogGrew, this, &TForm1::ShowLog);
  connect(worker_, &TGenerationWorker::ProgressMade, this, &TForm1::ShowProgress);
  connect(worker_, &TGenerationWorker::RunEnded, this, &TForm1::RunOver);
  // Runs outside the window's thread, so it captures nothing and works only on its arguments; it
  // must not read a control.
  RunGeneration = [](const TRunRequest& request, TGenerationLog& log,
                     TGenerationObserver& observer) {
    std::unique_ptr<TDeviceFileStore> store;
    if (request.UpdateChanged) {
      store = std::make_unique<TUpdatingDeviceFileStore>();
    } else {
      store = std::make_unique<TDiskDeviceFileStore>();
    }
    const TGenerationSummary summary =
        GenerateConfigurations(request.Settings, log, *store, &observer);
    // The log ends without its closing line then; the error box says why.
    if (const int error = summary.SyncError) {
      // The throw drops the summary, so RunOver takes the counts of such a run from the worker's
      // last progress.
      const std::string folder = DeviceFileFolderOf(request.Settings).Folder;
      throw std::runtime_error(FolderName(folder) + ": " + SyncFailureReason(error));
    }
    return summary;
  };

  // Edit2 is hidden, yet Start still reads it as the file prefix; empty here means no prefix for a
  // run.
  Edit2->clear();
  Edit1->setText(QStringLiteral("MACLIST.TXT"));
  Edit3->setText(QStringLiteral("Standardcfg.dat"));
  Memo1->clear();
}

TForm1::~TForm1() {
  // RequestStop only asks; wait blocks until the thread has ended. Both come before the base class
  // deletes the children, the worker among them.
  worker_->RequestStop();
  worker_->wait();
}

void TForm1::BuildControls() {
  setWindowTitle(QStringLiteral("Tollvane Version " TOLLVANE_VERSION " "));
  QIcon icon;
  for (int size : {16, 32, 48, 64, 128, 256}) {
    icon.addFile(QStringLiteral(":/icons/tollvane-%1.png").arg(size), QSize(size, size));
  }
  setWindowIcon(icon);
  setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11, false));
  PlaceForm(*this);

  // Created in this order, so that the option buttons lie above their frame.
  Label1 = CreateControl<TLabel>(this, "Label1");
  Label2 = CreateControl<TLabel>(this, "Label2");
  Edit1 = CreateControl<QLineEdit>(this, "Edit1");
  Edit2 = CreateControl<QLineEdit>(this, "Edit2");
  Label3 = CreateControl<TLabel>(this, "Label3");
  Edit3 = CreateControl<QLineEdit>(this, "Edit3");
  Button1 = CreateControl<TButton>(this, "Button1");
  Button2 = CreateControl<TButton>(this, "Button2");
  Button3 = CreateControl<TButton>(this, "Button3");
  Button4 = CreateControl<TButton>(this, "Button4");
  OpenDialog1 = CreateControl<TOpenDialog>(this, "OpenDialog1");
  Memo1 = CreateControl<TLogBox>(this, "Memo1");
  Edit4 = CreateControl<QLineEdit>(this, "Edit4");
  Label4 = CreateControl<TLabel>(this, "Label4");
  Label5 = CreateControl<TLabel>(this, "Label5");
  RadioGroup1 = CreateControl<QGroupBox>(this, "RadioGroup1");
  RadioButton1 = CreateControl<TOption>(this, "RadioButton1");
  RadioButton2 = CreateControl<TOption>(this, "RadioButton2");
  RadioButton3 = CreateControl<TOption>(this, "RadioButton3");
  CheckBox1 = CreateControl<QCheckBox>(this, "CheckBox1");
  ProgressBar1 = CreateControl<QProgressBar>(this, "ProgressBar1");
  Label6 = CreateControl<QLabel>(this, "Label6");
  worker_ = new TGenerationWorker(this);

  // Needs every control pointer set, so it follows the last creation.
  PlaceControls(*this);

  for (QLabel* label : {Label1, Label2, Label3, Label4}) StyleLabel(label, kNavy);
  StyleLabel(Label5, kRed);
  Label2->hide();
  Edit2->hide();
  Edit1->setReadOnly(true);
  Edit3->setReadOnly(true);

  // A default key longer than the limit is cut to 8 characters by the setMaxLength that follows.
  Edit4->setText(DefaultKeyForKeyBox(SettingsError));
  Edit4->setMaxLength(8);
  Edit4->setEchoMode(QLineEdit::Password);
  Edit4->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // '*'
  Edit4->setValidator(new TLatin1Validator(Edit4));

  // The options offer the methods in the order of their rows, each known to
  // the group by its method; the default is checked.
  EncryptionGroup = new QButtonGroup(this);
  EncryptionGroup->setExclusive(true);
  QRadioButton* const options[] = {RadioButton1, RadioButton2, RadioButton3};
  const std::span<const TMethodRow> methods = EncryptionMethods();
  // Stops at the shorter of the two lists; the method becomes the button's id, which Start reads
  // back with checkedId.
  for (std::size_t i = 0; i < std::min(methods.size(), std::size(options)); ++i) {
    EncryptionGroup->addButton(options[i], methods[i].Method);
  }
  // button() gives null for an id not added above, so the default method has to be among the rows
  // offered.
  EncryptionGroup->button(kDefaultMethod)->setChecked(true);  // and the only tab stop (TOption)

  // The progress band shows from the first Start on.
  ProgressBar1->hide();
  Label6->setTextFormat(Qt::PlainText);
  Label6->hide();
  InstallFormAccessibility();
  NameForScreenReaders(*this);

  // The window goes no smaller than its controls reach.
  const QRect drawn = childrenRect();
  // QRect::right() is left + width - 1, hence the + 1: a control at 10, 20 wide, has right() 29
  // and needs a width of 30. Hidden children, such as the progress band, do not count.
  setMinimumSize(drawn.right() + 1, drawn.bottom() + 1);
}

void TForm1::FitToScreen(const QRect& available) {
  FitFormToScreen(*this, {Memo1, {Edit1, Edit2, Edit3}, {ProgressBar1, Label6}}, available);
}

void TForm1::SetTabOrder() {
  QWidget* const order[] = {Edit1,        Edit2,        Edit3,        Button1,  Button2,
                            Button3,      Button4,      Memo1,        Edit4,    RadioGroup1,
                            RadioButton1, RadioButton2, RadioButton3, CheckBox1};
  // Links neighbours from front to back, as Qt needs for a chain: Edit1 to Edit2, then Edit2 to
  // Edit3, and so on.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::Button1Click() {
  // Set before Execute, which returns only when the dialog has closed and reports selections while
  // it is open.
  BrowseTarget = Edit1;
  OpenDialog1->Execute();
}

void TForm1::OpenDialog1SelectionChange(const QString& path) {
  // Copies at each selection, not on confirmation, so cancelling the dialog leaves the last
  // selected path in the box.
  if (BrowseTarget != nullptr) BrowseTarget->setText(path);
}

// Goes through closeEvent, which puts the closing off while a run is busy.
void TForm1::Button4Click() { close(); }

void TForm1::Button2Click() {
  BrowseTarget = Edit3;
  OpenDialog1->Execute();
}

}  // namespace tollvane

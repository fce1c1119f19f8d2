#include "app/main_form.h"

#include <algorithm>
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
#include "app/log_box.h"
#include "app/open_dialog.h"
#include "generator/device_file_name.h"
#include "generator/updating_store.h"
#include "platform/file_access.h"
#include "tollvane_version.h"

namespace tollvane {

TForm1* Form1 = nullptr;

namespace {

// Place and outer size of the window. The outer size includes a 4-pixel
// sizing frame on each side and a 19-pixel title bar, so the client area is
// 695 x 438; the window manager draws its own frame around that.
constexpr QPoint kFormPlace(202, 163);
constexpr QSize kFormOuterSize(703, 465);
constexpr int kFrameWidth = 4;
constexpr int kTitleHeight = 19;
constexpr QSize kFormClientSize(kFormOuterSize.width() - 2 * kFrameWidth,
                                kFormOuterSize.height() - 2 * kFrameWidth - kTitleHeight);
constexpr QSize kFrameSize = kFormOuterSize - kFormClientSize;
// What is left of the margin at the left and top when the controls move into it.
constexpr int kLeastMargin = 8;
// The log box shrinks no further than this.
constexpr QSize kLeastLogSize(120, 60);

// Every drawn control: its place in the client area (96 pixels per inch) and
// its caption, where it has a fixed one. Labels then fit their caption.
struct TControlPlace {
  const char* Name;
  QRect Place;
  const char16_t* Caption;
};

constexpr TControlPlace kControlPlaces[] = {
    {"Label2", {80, 24, 168, 19}, u"Please Input file prefix\uFF1A"},
    {"Edit2", {264, 24, 249, 21}, nullptr},
    {"Label1", {80, 64, 173, 19}, u"Please Select MAC file\uFF1A"},
    {"Edit1", {264, 64, 249, 21}, nullptr},
    {"Button1", {528, 64, 49, 25}, u"Browse"},
    {"Label3", {64, 104, 195, 19}, u"Please Select Standard file\uFF1A"},
    {"Edit3", {264, 104, 249, 21}, nullptr},
    {"Button2", {528, 104, 49, 25}, u"Browse"},
    {"Label4", {136, 136, 113, 19}, u"Encryption Key :"},
    {"Edit4", {264, 136, 121, 21}, nullptr},
    {"Label5", {400, 136, 254, 19}, u"(8 characters /  Current is default key)"},
    {"Memo1", {80, 168, 433, 249}, nullptr},
    {"RadioGroup1", {520, 176, 145, 97}, u"Encryption"},
    {"RadioButton1", {528, 200, 113, 17}, u"DES Encryption"},
    {"RadioButton2", {528, 224, 113, 17}, u"RC4 Encryption"},
    {"RadioButton3", {528, 248, 113, 17}, u"No Encryption"},
    {"Button3", {528, 312, 89, 33}, u"Start"},
    {"Button4", {528, 360, 89, 33}, u"Exit"},
    // Beside the controls above, in places that move none of them: the
    // progress band above the first row, the check box between the
    // encryption frame and Start.
    {"CheckBox1", {528, 284, 137, 17}, u"Update changed files"},
    {"ProgressBar1", {80, 14, 433, 18}, nullptr},
    {"Label6", {80, 38, 585, 17}, nullptr},
};

constexpr QColor kNavy(0, 0, 128);
constexpr QColor kRed(255, 0, 0);

QFont PixelFont(const QString& family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

template <class T>
T* CreateControl(QWidget* form, const char* name) {
  auto* control = new T(form);
  control->setObjectName(QLatin1StringView(name));
  return control;
}

void SetCaption(QWidget* control, const QString& caption) {
  if (auto* label = qobject_cast<QLabel*>(control)) label->setText(caption);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(caption);
  if (auto* frame = qobject_cast<QGroupBox*>(control)) frame->setTitle(caption);
}

// A label keeps its place and takes the size of its caption; the sizes in the
// table are what the caption takes in Times New Roman itself, and a substitute
// font may need a few pixels more. Its caption starts at its top (TLabel).
void StyleLabel(QLabel* label, const QColor& colour) {
  label->setFont(PixelFont(QStringLiteral("Times New Roman"), 16, true));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->adjustSize();
}

// The key is 8-bit text: only characters with a one-byte (Latin-1) form pass.
class TLatin1Validator : public QValidator {
 public:
  using QValidator::QValidator;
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

  connect(Button1, &QPushButton::clicked, this, Guarded(&TForm1::Button1Click));
  connect(OpenDialog1, &TOpenDialog::SelectionChange, this,
          Guarded(&TForm1::OpenDialog1SelectionChange));
  connect(Button4, &QPushButton::clicked, this, Guarded(&TForm1::Button4Click));
  connect(Button2, &QPushButton::clicked, this, Guarded(&TForm1::Button2Click));
  connect(Button3, &QPushButton::clicked, this, Guarded(&TForm1::Button3Click));
  connect(worker_, &TGenerationWorker::LogGrew, this, &TForm1::ShowLog);
  connect(worker_, &TGenerationWorker::ProgressMade, this, &TForm1::ShowProgress);
  connect(worker_, &TGenerationWorker::RunEnded, this, &TForm1::RunOver);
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
      const std::string folder = DeviceFileFolderOf(request.Settings).Folder;
      throw std::runtime_error((folder.empty() ? std::string(".") : folder) +
                               ": cannot sync the device files to disk: " + ErrorText(error));
    }
    return summary;
  };

  Edit2->clear();
  Edit1->setText(QStringLiteral("MACLIST.TXT"));
  Edit3->setText(QStringLiteral("Standardcfg.dat"));
  Memo1->clear();
}

TForm1::~TForm1() {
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
  move(kFormPlace);
  resize(kFormClientSize);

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

  for (const TControlPlace& entry : kControlPlaces) {
    auto* control = findChild<QWidget*>(QLatin1StringView(entry.Name), Qt::FindDirectChildrenOnly);
    control->setGeometry(entry.Place);
    if (entry.Caption != nullptr) SetCaption(control, QString::fromUtf16(entry.Caption));
  }

  for (QLabel* label : {Label1, Label2, Label3, Label4}) StyleLabel(label, kNavy);
  StyleLabel(Label5, kRed);
  Label2->hide();
  Edit2->hide();
  Edit1->setReadOnly(true);
  Edit3->setReadOnly(true);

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
  for (std::size_t i = 0; i < std::min(methods.size(), std::size(options)); ++i) {
    EncryptionGroup->addButton(options[i], methods[i].Method);
  }
  EncryptionGroup->button(kDefaultMethod)->setChecked(true);  // and the only tab stop (TOption)

  // The progress band shows from the first Start on.
  ProgressBar1->hide();
  Label6->setTextFormat(Qt::PlainText);
  Label6->hide();
  InstallFormAccessibility();
  NameForScreenReaders(*this);

  // The window goes no smaller than its controls reach.
  const QRect drawn = childrenRect();
  setMinimumSize(drawn.right() + 1, drawn.bottom() + 1);
}

void TForm1::FitToScreen(const QRect& available) {
  const QSize room = available.size() - kFrameSize;  // for the client area
  QRect drawn = childrenRect();
  // The controls first: into the empty margin, then the log box shrinks.
  const int moveLeft =
      std::clamp(drawn.right() + 1 - room.width(), 0, std::max(0, drawn.left() - kLeastMargin));
  const int moveUp =
      std::clamp(drawn.bottom() + 1 - room.height(), 0, std::max(0, drawn.top() - kLeastMargin));
  if (moveLeft != 0 || moveUp != 0) {
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      control->move(control->pos() - QPoint(moveLeft, moveUp));
    }
    // The progress band, hidden until the first Start, stays in the window;
    // on a screen this small it covers the top of the first row.
    for (QWidget* band : {static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(Label6)}) {
      band->move(band->x(), std::max(0, band->y()));
    }
    drawn = childrenRect();
  }
  const int narrower = std::clamp(drawn.right() + 1 - room.width(), 0,
                                  Memo1->width() - kLeastLogSize.width());
  if (narrower != 0) {
    // The column right of the log box moves left as the boxes beside it shrink.
    const int column = Memo1->geometry().right();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control->x() > column) control->move(control->pos() - QPoint(narrower, 0));
    }
    for (QWidget* box : {static_cast<QWidget*>(Memo1), static_cast<QWidget*>(Edit1),
                         static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3),
                         static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(Label6)}) {
      box->resize(box->width() - narrower, box->height());
    }
  }
  const int lower = drawn.bottom() + 1 - room.height();
  const int besideLog = [&] {
    int bottom = 0;
    for (const QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control != Memo1 && !control->isHidden()) bottom = std::max(bottom, control->geometry().bottom() + 1);
    }
    return bottom;
  }();
  const int shorter = std::clamp(lower, 0,
                                 std::max(0, std::min(Memo1->height() - kLeastLogSize.height(),
                                                      Memo1->geometry().bottom() + 1 - besideLog)));
  if (shorter > 0) Memo1->resize(Memo1->width(), Memo1->height() - shorter);
  drawn = childrenRect();
  setMinimumSize(std::min(drawn.right() + 1, room.width()), std::min(drawn.bottom() + 1, room.height()));

  // Then the window: at its place when it fits, else moved just enough.
  const QSize client = kFormClientSize.boundedTo(room);
  const QSize outer = client + kFrameSize;
  const QPoint place(
      std::clamp(kFormPlace.x(), available.left(), available.right() + 1 - outer.width()),
      std::clamp(kFormPlace.y(), available.top(), available.bottom() + 1 - outer.height()));
  move(place);
  resize(client);
}

void TForm1::SetTabOrder() {
  QWidget* const order[] = {Edit1,        Edit2,        Edit3,        Button1, Button2,
                            Button3,      Button4,      Memo1,        Edit4,   RadioGroup1,
                            RadioButton1, RadioButton2, RadioButton3, CheckBox1};
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
}

void TForm1::Button1Click() {
  BrowseTarget = Edit1;
  OpenDialog1->Execute();
}

void TForm1::OpenDialog1SelectionChange(const QString& path) {
  if (BrowseTarget != nullptr) BrowseTarget->setText(path);
}

void TForm1::Button4Click() { close(); }

void TForm1::Button2Click() {
  BrowseTarget = Edit3;
  OpenDialog1->Execute();
}

}  // namespace tollvane

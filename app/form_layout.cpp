#include "app/form_layout.h"

#include <algorithm>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QWidget>

namespace tollvane {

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

void SetCaption(QWidget* control, const QString& caption) {
  if (auto* label = qobject_cast<QLabel*>(control)) label->setText(caption);
  if (auto* button = qobject_cast<QAbstractButton*>(control)) button->setText(caption);
  if (auto* frame = qobject_cast<QGroupBox*>(control)) frame->setTitle(caption);
}

}  // namespace

void PlaceForm(QWidget& form) {
  form.move(kFormPlace);
  form.resize(kFormClientSize);
}

void PlaceControls(QWidget& form) {
  for (const TControlPlace& entry : kControlPlaces) {
    auto* control =
        form.findChild<QWidget*>(QLatin1StringView(entry.Name), Qt::FindDirectChildrenOnly);
    control->setGeometry(entry.Place);
    if (entry.Caption != nullptr) SetCaption(control, QString::fromUtf16(entry.Caption));
  }
}

QFont PixelFont(const QString& family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

// The sizes in the table are what the caption takes in Times New Roman
// itself, and a substitute font may need a few pixels more (TLabel).
void StyleLabel(QLabel* label, const QColor& colour) {
  label->setFont(PixelFont(QStringLiteral("Times New Roman"), 16, true));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  label->adjustSize();
}

void FitFormToScreen(QWidget& form, const TFittedControls& controls, const QRect& available) {
  QWidget* const log = controls.LogBox;
  const QSize room = available.size() - kFrameSize;  // for the client area
  QRect drawn = form.childrenRect();
  // The controls first: into the empty margin, then the log box shrinks.
  const int moveLeft =
      std::clamp(drawn.right() + 1 - room.width(), 0, std::max(0, drawn.left() - kLeastMargin));
  const int moveUp =
      std::clamp(drawn.bottom() + 1 - room.height(), 0, std::max(0, drawn.top() - kLeastMargin));
  if (moveLeft != 0 || moveUp != 0) {
    for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      control->move(control->pos() - QPoint(moveLeft, moveUp));
    }
    // The progress band, hidden until the first Start, stays in the window;
    // on a screen this small it covers the top of the first row.
    for (QWidget* band : controls.Band) band->move(band->x(), std::max(0, band->y()));
    drawn = form.childrenRect();
  }
  const int narrower =
      std::clamp(drawn.right() + 1 - room.width(), 0, log->width() - kLeastLogSize.width());
  if (narrower != 0) {
    // The column right of the log box moves left as the boxes beside it shrink.
    const int column = log->geometry().right();
    for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control->x() > column) control->move(control->pos() - QPoint(narrower, 0));
    }
    log->resize(log->width() - narrower, log->height());
    for (QWidget* box : controls.PathBoxes) box->resize(box->width() - narrower, box->height());
    for (QWidget* box : controls.Band) box->resize(box->width() - narrower, box->height());
  }
  const int lower = drawn.bottom() + 1 - room.height();
  const int besideLog = [&] {
    int bottom = 0;
    for (const QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      if (control != log && !control->isHidden()) {
        bottom = std::max(bottom, control->geometry().bottom() + 1);
      }
    }
    return bottom;
  }();
  const int shorter = std::clamp(lower, 0,
                                 std::max(0, std::min(log->height() - kLeastLogSize.height(),
                                                      log->geometry().bottom() + 1 - besideLog)));
  if (shorter > 0) log->resize(log->width(), log->height() - shorter);
  drawn = form.childrenRect();
  form.setMinimumSize(std::min(drawn.right() + 1, room.width()),
                      std::min(drawn.bottom() + 1, room.height()));

  // Then the window: at its place when it fits, else moved just enough.
  const QSize client = kFormClientSize.boundedTo(room);
  const QSize outer = client + kFrameSize;
  const QPoint place(
      std::clamp(kFormPlace.x(), available.left(), available.right() + 1 - outer.width()),
      std::clamp(kFormPlace.y(), available.top(), available.bottom() + 1 - outer.height()));
  form.move(place);
  form.resize(client);
}

}  // namespace tollvane

/*
 * Settles when a key press clicks a button, which option of a group is the tab stop, and where a
 * caption is drawn. Buttons compare a press with a shared table of key releases before acting on
 * it. Options rewrite the focus policies of their whole group after a focus or check change.
 */
#include "app/controls.h"

#include <algorithm>

#include <QButtonGroup>
#include <QFontMetrics>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace tollvane {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
}

namespace {

// The time of the last release of each key, whichever button it reached.
QHash<int, quint64>& LastRelease() {
  // One table for all buttons, so a release noted by one button or by the input lock also marks
  // the press that another button receives.
  static QHash<int, quint64> times;
  return times;
}

bool IsClickKey(int key) {
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

}  // namespace

void TButton::NoteKeyRelease(const QKeyEvent& event) {
  if (IsClickKey(event.key()) && event.timestamp() != 0) {
    LastRelease().insert(event.key(), event.timestamp());
  }
}

void TButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // After a release at time 5000, a press of the same key at 5000 is a repeat, while one at 5001
  // not marked as auto-repeat acts. Time 0 is excluded because value() also gives 0 for a key with
  // no entry.
  if (IsClickKey(key) &&
      (event->isAutoRepeat() ||
       (event->timestamp() != 0 && LastRelease().value(key) == event->timestamp()))) {
    event->accept();  // held down: the first press has acted
    return;
  }
  const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier, so that bit must not send it to the base class.
  const auto others = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (!enter || others != Qt::NoModifier) {
    QPushButton::keyPressEvent(event);
    return;
  }
  click();
  event->accept();
}

void TButton::keyReleaseEvent(QKeyEvent* event) {
  NoteKeyRelease(*event);
  QPushButton::keyReleaseEvent(event);
}

void TOption::focusInEvent(QFocusEvent* event) {
  QRadioButton::focusInEvent(event);  // hands the tab stop to this option
  GiveTabStopToChecked();
}

void TOption::checkStateSet() {
  QRadioButton::checkStateSet();
  GiveTabStopToChecked();
}

void TOption::GiveTabStopToChecked() {
  // The group learns of a change after this button does: ask the buttons.
  if (group() == nullptr) return;
  const QList<QAbstractButton*> options = group()->buttons();
  // With no option checked the policies stay as they are; otherwise the loop below would leave the
  // group without a tab stop.
  if (std::none_of(options.begin(), options.end(),
                   [](const QAbstractButton* option) { return option->isChecked(); })) {
    return;
  }
  for (QAbstractButton* option : options) {
    const Qt::FocusPolicy policy = option->focusPolicy();
    // Only the tab bit changes: StrongFocus, 11, becomes 10 and still takes clicks.
    option->setFocusPolicy(option->isChecked() ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                               : Qt::FocusPolicy(policy & ~Qt::TabFocus));
  }
}

QSize TLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const QMargins margins = contentsMargins();
  // Rounded up, so a caption 100.2 wide gets 101 pixels and is not cut.
  return QSize(qCeil(metrics.horizontalAdvance(text())) + margins.left() + margins.right(),
               qCeil(metrics.ascent() + metrics.descent()) + margins.top() + margins.bottom());
}

void TLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
  const QRectF area = contentsRect();
  painter.drawText(QPointF(area.left(), area.top() + QFontMetricsF(font()).ascent()), text());
}

}  // namespace tollvane

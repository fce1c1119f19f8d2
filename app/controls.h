// Two controls of the window that differ a little from Qt's own.
//
// TButton: a push button that is never a default button, yet Enter (or the
// keypad's Enter) clicks it while it has the focus, as Space does. An Enter or
// a Space held down clicks once: a press is a repeat when the platform marks it
// so, and also when it carries the time of the same key's last release (a
// keyboard's repeat sends a release and a press at one instant, which the
// platform cannot always pair when the window was busy).
//
// TOption: an option button of an exclusive group of which only the checked
// option is a tab stop, also after a press on another option that was
// dragged off before release (Qt hands the stop to any option that takes the
// focus).
//
// TLabel: a one-line label whose caption sits on the baseline of the label's
// own font, at its ascent below the top, even when a character of it (the
// full-width colon "：") comes from a fallback font with a taller ascent, which
// would push a QLabel's whole line down. It takes the size of its caption.
#pragma once

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

class QKeyEvent;

namespace tollvane {

class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

  // A release of `key` at `timestamp` that reached no button (input dropped
  // while the window was busy): the press of the same instant is a repeat.
  static void NoteKeyRelease(const QKeyEvent& event);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
};

class TOption : public QRadioButton {
  Q_OBJECT

 public:
  using QRadioButton::QRadioButton;

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void checkStateSet() override;

 private:
  void GiveTabStopToChecked();
};

class TLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace tollvane

// Two controls of the window that differ a little from Qt's own.
//
// TButton: a push button that is never a default button, yet Enter (or the
// keypad's Enter) clicks it while it has the focus, as Space does. An Enter
// held down clicks once.
//
// TLabel: a one-line label whose caption sits on the baseline of the label's
// own font, at its ascent below the top, even when a character of it (the
// full-width colon "：") comes from a fallback font with a taller ascent, which
// would push a QLabel's whole line down. It takes the size of its caption.
#pragma once

#include <QLabel>
#include <QPushButton>

namespace tollvane {

class TButton : public QPushButton {
  Q_OBJECT

 public:
  explicit TButton(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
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

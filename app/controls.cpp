#include "app/controls.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <QtMath>

namespace tollvane {

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  setDefault(false);
}

void TButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const auto others = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  if (!enter || others != Qt::NoModifier) {
    QPushButton::keyPressEvent(event);
    return;
  }
  if (!event->isAutoRepeat()) click();
  event->accept();
}

QSize TLabel::sizeHint() const {
  const QFontMetricsF metrics(font());
  const QMargins margins = contentsMargins();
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

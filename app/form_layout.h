// Where the main window and its controls stand, in pixels of a 96-dpi screen.
//
// The window starts at (202, 163) with an outer size of 703 x 465: a 4-pixel
// sizing frame on each side and a 19-pixel title bar around a client area of
// 695 x 438, in which every drawn control has its place and caption from one
// table. On a screen too small for that, FitFormToScreen moves and shrinks
// what it must.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QLabel;
class QWidget;

namespace tollvane {

// Gives `form` its place and client size.
void PlaceForm(QWidget& form);

// Gives every drawn control among the direct children of `form` (found by
// its object name) its place and, where it has a fixed one, its caption.
void PlaceControls(QWidget& form);

// The font `family` at `pixels` pixels high.
QFont PixelFont(const QString& family, int pixels, bool bold);

// A label in bold 16-pixel Times New Roman of `colour`, sized to its caption
// at its place (its caption starts at its top).
void StyleLabel(QLabel* label, const QColor& colour);

// The controls that FitFormToScreen treats apart from the others.
struct TFittedControls {
  QWidget* LogBox;        // shrinks once the controls have moved into the margin
  QWidget* PathBoxes[3];  // narrow with the log box
  QWidget* Band[2];       // the progress band: narrows too, and stays in the window
};

// Places `form` for a screen whose free area is `available` (TForm1::FitToScreen).
void FitFormToScreen(QWidget& form, const TFittedControls& controls, const QRect& available);

}  // namespace tollvane

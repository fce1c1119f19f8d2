// The log box: a multi-line text box that is also the run's log.
//
// The box's text is the log (see log_text.h for how its bytes are shown).
// Every message is inserted at the end of the document, so a message costs
// its own length, not the length of the log; `AddLine` reads only the last two
// characters to choose its line break. Text typed into the box is part of the
// log like any message; a message clears the box's undo history.
#pragma once

#include <string>
#include <string_view>

#include <QPlainTextEdit>

#include "generator/generation_log.h"

namespace tollvane {

class TLogBox : public QPlainTextEdit, public TGenerationLog {
  Q_OBJECT

 public:
  explicit TLogBox(QWidget* parent = nullptr);

  void Append(std::string_view message) override;
  void AddLine(std::string_view line) override;

  // Puts the caret at the end of the text and scrolls down to it, as a box
  // shows a line just added to it.
  void ShowEnd();

  // The whole text as log bytes, CR LF line breaks.
  std::string LogBytes() const;
  // The last two bytes of LogBytes(), at the cost of two characters.
  std::string TailBytes() const;
};

}  // namespace tollvane

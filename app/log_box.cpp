#include "app/log_box.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "app/log_text.h"

namespace tollvane {

TLogBox::TLogBox(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTabChangesFocus(true);  // Tab moves on, as in every other box of the window
}

void TLogBox::Append(std::string_view message) {
  if (message.empty()) return;
  // Like setting a box's whole text, a message leaves nothing to undo; this
  // also keeps a long run from piling up undo steps.
  document()->setUndoRedoEnabled(false);
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  end.insertText(LogBytesToText(message));
  document()->setUndoRedoEnabled(true);
}

void TLogBox::AddLine(std::string_view line) { Append(AddLineSuffix(TailBytes(), line)); }

void TLogBox::ShowEnd() {
  moveCursor(QTextCursor::End);
  ensureCursorVisible();
  verticalScrollBar()->setValue(verticalScrollBar()->maximum());  // down to the bottom margin
}

std::string TLogBox::LogBytes() const { return TextToLogBytes(document()->toRawText()); }

std::string TLogBox::TailBytes() const {
  QTextCursor tail(document());
  tail.movePosition(QTextCursor::End);
  tail.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor, 2);
  std::string bytes = TextToLogBytes(tail.selectedText());
  return bytes.size() <= 2 ? bytes : bytes.substr(bytes.size() - 2);
}

}  // namespace tollvane

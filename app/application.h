// The application object and how the program shows an exception that escapes
// an event handler: in an error box, after which the program goes on.
//
// The box carries the exception's message, with a full stop added when its
// last byte is above '.', under the application's title (the executable's
// name up to its first dot, all but its first character in lower case), with
// the stop icon and one OK button.
//
// The window's handlers run inside `RunHandler`, so their exceptions are shown
// before they reach the toolkit, whose frames are not built to be unwound.
// `TApplication::notify` shows whatever else escapes an event's delivery.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <QApplication>
#include <QString>

namespace tollvane {

// The message as the error box shows it: `message` plus "." when it is not
// empty and its last byte, unsigned, is greater than '.'.
std::string ErrorMessageText(std::string_view message);

// The title for an executable at `executablePath`: the file name without its
// folder, cut at its first dot, the first character kept, the rest lower case.
QString ApplicationTitleFor(const QString& executablePath);

// The message of the exception in flight (call it in a catch block):
// tollvane::Exception and std::exception give theirs, anything else "".
std::string CurrentExceptionMessage();

// Shows `message` (bytes: UTF-8 where valid, Latin-1 otherwise) in the error
// box, modal, and returns when the box is closed.
void ShowExceptionBox(std::string_view message);

// Runs an event handler; an exception it throws is shown in the error box.
void RunHandler(const std::function<void()>& handler);

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  // Delivers the event; an exception thrown by its handler is shown, not passed on.
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace tollvane

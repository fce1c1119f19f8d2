// tollvane: the window. Takes no arguments: whatever is given is ignored, Qt's
// own options (-reverse, -qwindowtitle, ...) too. Without a display it says so
// in one line and ends with status 1; otherwise it always ends with status 0.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <QScreen>

#include "app/application.h"
#include "app/main_form.h"

namespace {

// What the platform said while the application object was being made: the
// reason it may find no display.
std::string displayReason;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  const std::string text = message.toLocal8Bit().toStdString();
  if (type != QtFatalMsg) {
    if (displayReason.empty() && context.category != nullptr &&
        std::string_view(context.category).starts_with("qt.qpa")) {
      displayReason = text;
    }
    return;
  }
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  std::string reason = displayReason.empty() ? text.substr(0, text.find('\n')) : displayReason;
  if ((display == nullptr || *display == '\0') && (wayland == nullptr || *wayland == '\0') &&
      (platform == nullptr || *platform == '\0')) {
    reason = "DISPLAY is not set";
  }
  std::fprintf(stderr, "tollvane: cannot open a display (%s)\n", reason.c_str());
  std::_Exit(1);
}

}  // namespace

int main(int, char** argv) {
  // Qt takes only the program's name: the program has no options, and Qt's
  // own would change the window's title, place and direction.
  int qtArgc = 1;
  char* qtArgv[] = {argv[0], nullptr};
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  tollvane::TApplication application(qtArgc, qtArgv);
  qInstallMessageHandler(previous);

  std::unique_ptr<tollvane::TForm1> form;
  try {
    form = std::make_unique<tollvane::TForm1>();
    tollvane::Form1 = form.get();
    const QScreen* screen = QGuiApplication::screenAt(form->pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) form->FitToScreen(screen->availableGeometry());
    form->show();
    application.exec();
  } catch (...) {
    // Raised while the window was built or first shown: show it, then end.
    tollvane::ShowExceptionBox(tollvane::CurrentExceptionMessage());
  }
  tollvane::Form1 = nullptr;
  return 0;
}

#include "app/application.h"

#include <exception>

#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>

#include "app/log_text.h"
#include "platform/exception.h"

namespace tollvane {

std::string ErrorMessageText(std::string_view message) {
  std::string text(message);
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text.push_back('.');
  return text;
}

QString ApplicationTitleFor(const QString& executablePath) {
  QString name = QFileInfo(executablePath).fileName();
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  return name.left(1) + name.mid(1).toLower();
}

std::string CurrentExceptionMessage() {
  try {
    throw;
  } catch (const Exception& error) {
    return error.Message();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return {};
  }
}

void ShowExceptionBox(std::string_view message) {
  QMessageBox box(
      QMessageBox::Critical, ApplicationTitleFor(QCoreApplication::applicationFilePath()),
      DecodeLogBytes(ErrorMessageText(message)), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void RunHandler(const std::function<void()>& handler) {
  std::string message;
  try {
    handler();
    return;
  } catch (...) {
    message = CurrentExceptionMessage();
  }
  ShowExceptionBox(message);  // outside the catch block: the box runs its own event loop
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // Qt's file dialog records the folders it visited in the user's settings
  // folder (QtProject.conf). The program keeps no such record: Qt's settings
  // go to a place where no file can be made, so nothing of a dialog outlives
  // the session.
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("/dev/null"));
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  std::string message;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    message = CurrentExceptionMessage();
  }
  ShowExceptionBox(message);
  return true;  // the event has been dealt with: its failure is shown
}

}  // namespace tollvane

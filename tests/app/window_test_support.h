// Helpers shared by the window tests: scratch files, log bytes, and a watch
// that acts on the next modal dialog (the error box, the open dialog) while
// the code under test waits for it to close.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QByteArray>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;

namespace tollvane::test {

// An empty scratch folder made the settings folder of the whole program (the
// platform's variable, tests/support/settings_folder.h) at the first call, so
// that the key box starts with the preset and the toolkit's records land
// there; its path. Called first thing in main, before the toolkit looks.
QString EmptySettingsFolder();

inline QByteArray Bytes(const std::string& text) { return QByteArray::fromStdString(text); }

void WriteFile(const QString& path, const QByteArray& bytes);
QByteArray ReadFile(const QString& path);  // "<missing>" when it cannot be read

// Runs an action on the next modal widget once it is shown.
class TModalWatch {
 public:
  void WhenShown(std::function<void(QWidget*)> action);
  void Stop() { timer_.reset(); }

 private:
  std::unique_ptr<QTimer> timer_;
};

// What the error box showed.
struct TShownBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons Buttons;
};

// Runs `trigger`, and closes the error box it opens with OK.
TShownBox ExpectErrorBox(TModalWatch& watch, const std::function<void()>& trigger);

// The test classes of the window test program.
std::unique_ptr<QObject> MakeFormLayoutTest();
std::unique_ptr<QObject> MakeStartTest();
std::unique_ptr<QObject> MakeBrowseTest();
std::unique_ptr<QObject> MakeLogBoxTest();

}  // namespace tollvane::test

// The window on a real X display (Xvfb, through tests/app/with-xvfb), driven
// by xdotool as a user's keyboard and mouse: its place on small screens and at
// large scale factors, Qt's own options, a key held down on Start, a press on
// an option dragged off; and the program without any display.
#include <atomic>

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include "app/application.h"
#include "app/main_form.h"
#include "platform/config_folder.h"
#include "tests/app/window_test_support.h"

namespace tollvane::testing {

namespace {

// The program's window as X sees it, in device pixels.
struct TXWindow {
  QString Id;
  QRect Geometry;
  QSize MinimumSize;
  QString Title;
};

class TDisplayTest : public QObject {
  Q_OBJECT

 private:
  // Runs a tool to its end while this program goes on handling its events.
  static QString Tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForStarted()) return QStringLiteral("<%1 did not start>").arg(program);
    while (tool.state() != QProcess::NotRunning) QTest::qWait(10);
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
  }
  static QString Value(const QString& text, const QString& before, const QString& after) {
    const qsizetype from = text.indexOf(before);
    if (from < 0) return {};
    const qsizetype start = from + before.size();
    return text.mid(start, text.indexOf(after, start) - start).trimmed();
  }

  // Starts the program in a scratch folder, with `arguments`, and finds its window.
  TXWindow StartProgram(QProcess& program, const QTemporaryDir& folder,
                        const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(UserConfigVariable()), folder.path());
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder.path());
    program.start(QStringLiteral(TOLLVANE_PROGRAM), arguments);
    TXWindow window;
    for (int tries = 0; tries < 100 && window.Id.isEmpty(); ++tries) {
      QTest::qWait(100);
      const QStringList ids =
          Tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(program.processId()),
                           "--name", "Tollvane"})
              .split('\n', Qt::SkipEmptyParts);
      if (!ids.isEmpty()) window.Id = ids.first();
    }
    if (window.Id.isEmpty()) return window;
    QTest::qWait(300);  // mapped and drawn
    const QString shell = Tool("xdotool", {"getwindowgeometry", "--shell", window.Id});
    window.Geometry =
        QRect(Value(shell, "X=", "\n").toInt(), Value(shell, "Y=", "\n").toInt(),
              Value(shell, "WIDTH=", "\n").toInt(), Value(shell, "HEIGHT=", "\n").toInt());
    const QString hints = Tool("xprop", {"-id", window.Id, "WM_NORMAL_HINTS"});
    const QStringList minimum = Value(hints, "minimum size:", "\n").split(" by ");
    if (minimum.size() == 2) window.MinimumSize = QSize(minimum[0].toInt(), minimum[1].toInt());
    window.Title = Tool("xdotool", {"getwindowname", window.Id}).chopped(1);
    return window;
  }
  static void StopProgram(QProcess& program) {
    program.terminate();
    if (!program.waitForFinished(5000)) program.kill();
    program.waitForFinished();
  }
  static QImage Picture(const QString& windowId, const QTemporaryDir& folder) {
    const QString file = folder.filePath(QStringLiteral("window-%1.png").arg(windowId));
    Tool("import", {"-window", windowId, file});
    return QImage(file);
  }

  std::unique_ptr<TForm1> form_;

  // The form under test, placed as the program places it, active, and known to X.
  QString ShowForm() {
    form_ = std::make_unique<TForm1>();
    form_->FitToScreen(QGuiApplication::primaryScreen()->availableGeometry());
    form_->show();
    if (!QTest::qWaitForWindowExposed(form_.get())) return {};
    const QString id = QString::number(form_->winId());
    Tool("xdotool", {"windowactivate", "--sync", id});
    Tool("xdotool", {"windowfocus", "--sync", id});
    return QTest::qWaitForWindowActive(form_.get()) ? id : QString();
  }
  // The middle of `control` on the screen, in device pixels, for xdotool.
  QStringList ScreenPoint(QWidget* control) const {
    const qreal ratio = form_->devicePixelRatioF();
    const QPoint point = control->mapToGlobal(control->rect().center());
    return {QString::number(qRound(point.x() * ratio)), QString::number(qRound(point.y() * ratio))};
  }

 private slots:
  void cleanup() { form_.reset(); }

  // The whole window on the screen, at its own place where it fits there; its
  // minimum size within the screen. Qt's options change nothing of it.
  void programFitsTheScreen() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal ratio = screen->devicePixelRatio();
    const QRect device(QPoint(0, 0), screen->geometry().size() * ratio);
    const bool fits = screen->availableGeometry().contains(QRect(202, 163, 703, 465));

    QProcess program;
    const TXWindow plain = StartProgram(program, folder, {});
    QVERIFY2(!plain.Id.isEmpty(), "no window");
    const QImage picture = Picture(plain.Id, folder);
    StopProgram(program);
    QVERIFY2(device.contains(plain.Geometry), qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                                             .arg(plain.Geometry.x())
                                                             .arg(plain.Geometry.y())
                                                             .arg(plain.Geometry.width())
                                                             .arg(plain.Geometry.height())
                                                             .arg(device.width())
                                                             .arg(device.height())));
    QVERIFY(plain.MinimumSize.isValid());
    QVERIFY(plain.MinimumSize.width() <= device.width() &&
            plain.MinimumSize.height() <= device.height());
    if (fits) QCOMPARE(plain.Geometry.topLeft(), QPoint(202, 163) * ratio);
    QCOMPARE(plain.Title, QStringLiteral("Tollvane Version 1.5.2 "));

    const TXWindow optioned =
        StartProgram(program, folder,
                     {"-reverse", "-qwindowtitle", "Hacked", "-qwindowgeometry", "300x200+5+5"});
    QVERIFY2(!optioned.Id.isEmpty(), "no window");
    const QImage optionedPicture = Picture(optioned.Id, folder);
    StopProgram(program);
    QCOMPARE(optioned.Title, plain.Title);
    QCOMPARE(optioned.Geometry, plain.Geometry);
    QVERIFY(!picture.isNull());
    QVERIFY(optionedPicture == picture);  // drawn left to right, as always
  }

  // Enter or Space held down on Start starts one run, however long the runs
  // keep the window busy while the keyboard repeats.
  void heldKeyStartsOneRun_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Enter") << "Return";
    QTest::newRow("Space") << "space";
  }
  void heldKeyStartsOneRun() {
    QFETCH(QString, key);
    const QString id = ShowForm();
    QVERIFY(!id.isEmpty());
    // Each run lasts 150 ms unless it is stopped: a repeat of the held key
    // must neither start another run nor stop this one.
    std::atomic<int> runs = 0, stops = 0;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog&, TGenerationObserver& observer) {
      ++runs;
      for (int ms = 0; ms < 150; ++ms) {
        if (observer.StopRequested()) {
          ++stops;
          break;
        }
        QThread::msleep(1);
      }
      return TGenerationSummary{.Completed = true};
    };
    form_->Button3->setFocus();
    QCOMPARE(QApplication::focusWidget(), form_->Button3);
    Tool("xdotool", {"keydown", key, "sleep", "1.5", "keyup", key});
    QTest::qWait(500);
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(runs.load(), 1);
    QCOMPARE(stops.load(), 0);
    Tool("xdotool", {"key", key});  // a new press starts a new run
    QTRY_COMPARE(runs.load(), 2);
    QVERIFY(WaitForRunEnd(*form_));
  }

  // Held down on Stop, the key stops the run once, and its repeats start no
  // new run once the run is over.
  void heldKeyStopsOneRun_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Enter") << "Return";
    QTest::newRow("Space") << "space";
  }
  void heldKeyStopsOneRun() {
    QFETCH(QString, key);
    const QString id = ShowForm();
    QVERIFY(!id.isEmpty());
    std::atomic<int> runs = 0;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog&, TGenerationObserver& observer) {
      ++runs;
      while (!observer.StopRequested()) QThread::msleep(1);
      return TGenerationSummary{.Stopped = true};
    };
    form_->Button3->setFocus();
    Tool("xdotool", {"key", key});
    QTRY_COMPARE(runs.load(), 1);
    QTRY_COMPARE(form_->Button3->text(), QStringLiteral("Stop"));
    Tool("xdotool", {"keydown", key, "sleep", "1.5", "keyup", key});
    QTest::qWait(500);
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(runs.load(), 1);
    QCOMPARE(form_->Button3->text(), QStringLiteral("Start"));
    QCOMPARE(QApplication::focusWidget(), form_->Button3);
  }

  // A press on an unchecked option dragged off before release leaves the tab
  // stop with the checked option.
  void optionPressDraggedOffKeepsTheTabStop() {
    const QString id = ShowForm();
    QVERIFY(!id.isEmpty());
    Tool("xdotool", QStringList{"mousemove", "--sync"} + ScreenPoint(form_->RadioButton2) +
                        QStringList{"click", "1"});
    QTRY_VERIFY(form_->RadioButton2->isChecked());
    Tool("xdotool", QStringList{"mousemove", "--sync"} + ScreenPoint(form_->RadioButton1) +
                        QStringList{"mousedown", "1", "mousemove", "--sync"} +
                        ScreenPoint(form_->Button3) + QStringList{"mouseup", "1"});
    QTest::qWait(200);
    QVERIFY(form_->RadioButton2->isChecked());
    form_->Edit4->setFocus();
    Tool("xdotool", {"key", "Tab"});
    QTRY_COMPARE(QApplication::focusWidget(), form_->RadioButton2);
    form_->CheckBox1->setFocus();  // the last tab stop
    Tool("xdotool", {"key", "shift+Tab"});
    QTRY_COMPARE(QApplication::focusWidget(), form_->RadioButton2);
  }

  // Without a display: one line on standard error, status 1.
  void withoutADisplay() {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TOLLVANE_PROGRAM), {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(program.readAllStandardError(),
             QByteArray("tollvane: cannot open a display (DISPLAY is not set)\n"));
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
  }
};

}  // namespace

}  // namespace tollvane::testing

int main(int argc, char** argv) {
  tollvane::testing::EmptySettingsFolder();
  tollvane::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  tollvane::testing::TDisplayTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "display_test.moc"

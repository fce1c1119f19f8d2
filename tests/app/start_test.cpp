// Start: what it hands to the run, real runs over scratch files, and the
// error box for an exception that escapes.
#include <stdexcept>

#include <QButtonGroup>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include "app/log_box.h"
#include "app/main_form.h"
#include "app/open_dialog.h"
#include "crypto/exceptions.h"
#include "tests/app/window_test_support.h"

namespace tollvane::test {

namespace {

class TStartTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TForm1> form_;
  TModalWatch modalWatch_;

  // The controls that could start or change a run.
  QList<QWidget*> RunControls() const {
    const TForm1& f = *form_;
    return {f.Edit1,   f.Edit3,        f.Edit4,        f.Button1,     f.Button2,
            f.Button3, f.RadioButton1, f.RadioButton2, f.RadioButton3};
  }
  QStringList EnabledRunControls() const {
    QStringList enabled;
    for (const QWidget* control : RunControls()) {
      if (control->isEnabled()) enabled << control->objectName();
    }
    return enabled;
  }
  QStringList AllRunControls() const {
    QStringList all;
    for (const QWidget* control : RunControls()) all << control->objectName();
    return all;
  }

  // Input made while a run holds the window reaches it once the run is over,
  // through the window as the platform delivers it: a click at the middle of
  // `control`, a key, the close box.
  void Later(std::function<void()> input) {
    QMetaObject::invokeMethod(this, std::move(input), Qt::QueuedConnection);
  }
  void ClickLater(QWidget* control) {
    Later([this, control] {
      QTest::mouseClick(form_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        control->mapTo(form_.get(), control->rect().center()));
    });
  }
  void KeyLater(Qt::Key key) {
    Later([this, key] { QTest::keyClick(form_->windowHandle(), key); });
  }
  void CloseBoxLater() {
    Later([this] {
      QCloseEvent close;
      QCoreApplication::sendEvent(form_->windowHandle(), &close);
    });
  }

  void UseScratchInputs(const QTemporaryDir& folder, const QByteArray& macList) {
    WriteFile(folder.filePath("Standardcfg.dat"), "a=1\nph1Realm1Active=1\n");
    WriteFile(folder.filePath("MACLIST.TXT"), macList);
    form_->Edit3->setText(folder.filePath("Standardcfg.dat"));
    form_->Edit1->setText(folder.filePath("MACLIST.TXT"));
  }

 private slots:
  void init() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  void cleanup() {
    modalWatch_.Stop();
    form_.reset();
  }

  // What Start hands to the run, with a fake run in its place.
  void startHandsOverControls_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("keyBytes");
    QTest::newRow("DES") << "RadioButton1"
                         << "Fjord572" << int(emDES) << QByteArray("Fjord572");
    QTest::newRow("RC4") << "RadioButton2"
                         << "k" << int(emRC4) << QByteArray("k");
    QTest::newRow("none") << "RadioButton3"
                          << "" << int(emNone) << QByteArray();
    QTest::newRow("Latin-1 key") << "RadioButton1" << QString::fromUtf8("\xC3\xA9t\xC3\xA9")
                                 << int(emDES) << QByteArray("\xE9t\xE9");
  }
  void startHandsOverControls() {
    QFETCH(QString, option);
    QFETCH(QString, key);
    QFETCH(int, method);
    QFETCH(QByteArray, keyBytes);
    auto* chosen = form_->findChild<QRadioButton*>(option);
    QTest::mouseClick(chosen, Qt::LeftButton);
    QCOMPARE(form_->EncryptionGroup->checkedButton(), chosen);
    int checkedCount = 0;
    for (const QRadioButton* r : {form_->RadioButton1, form_->RadioButton2, form_->RadioButton3}) {
      checkedCount += r->isChecked() ? 1 : 0;
    }
    QCOMPARE(checkedCount, 1);
    form_->Edit4->setText(key);
    form_->Edit1->setText(QString::fromUtf8("/tmp/list \xC3\xA4.txt"));

    int runs = 0;
    TGenerationSettings taken;
    TGenerationLog* log = nullptr;
    form_->RunGeneration = [&](const TGenerationSettings& settings, TGenerationLog& runLog) {
      ++runs;
      taken = settings;
      log = &runLog;
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QCOMPARE(Bytes(taken.TemplatePath), QByteArray("Standardcfg.dat"));
    QCOMPARE(Bytes(taken.MacListPath), QByteArray("/tmp/list \xC3\xA4.txt"));
    QCOMPARE(Bytes(taken.FilePrefix), QByteArray());
    QCOMPARE(Bytes(taken.KeyText), keyBytes);
    QCOMPARE(int(taken.Method), method);
    QCOMPARE(log, static_cast<TGenerationLog*>(form_->Memo1));
  }

  // A real run over scratch files: the messages follow the typed text.
  void startAppendsAfterTypedText() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    UseScratchInputs(folder, "001122334455,Alice,alice,alice100,secret\nbad line\n");
    form_->RadioButton3->setChecked(true);
    QTest::keyClicks(form_->Memo1, QStringLiteral("note"));
    QTest::keyClick(form_->Memo1, Qt::Key_Return);
    QTest::keyClicks(form_->Memo1, QStringLiteral("more "));

    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(Bytes(form_->Memo1->LogBytes()),
             QByteArray("note\r\nmore Line parse error on line:2 >>> bad line\n\r\n# Done ! \r\n"));
    QCOMPARE(ReadFile(folder.filePath("001122334455.dat")),
             QByteArray("a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=Alice\r\n"
                        "ph1Realm1UserName=alice\r\nph1Realm1RegisterName=alice100\r\n"
                        "ph1Realm1RegisterPass=secret\r\n"));
  }

  // The log keeps growing: a comma run ends in CR LF, a block run does not.
  void runsInARow() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    form_->RadioButton3->setChecked(true);
    UseScratchInputs(folder, "001122334455,A,a,a,p\n");
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QByteArray log = "# Done ! \r\n";
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), log);

    UseScratchInputs(folder, "#New\nMACID=0011223344BB\nx=1\nEND\n");
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    log += "Total 1 files created\r\n# Done ! ";
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), log);

    UseScratchInputs(folder, "nocomma\n001122334455,A,a,a,p\n");
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    log +=
        "Line parse error on line:1 >>> nocomma\n\r\n"
        "Line parse error on line:2 >>> New Configuration File exist, Maybe duplicate MAC "
        "address in the input file !!!\r\n"
        "# Done ! \r\n";
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), log);
    // On screen: the block run's "# Done ! " and the next message share a line.
    QVERIFY(form_->Memo1->toPlainText().contains(
        QStringLiteral("created\n# Done ! Line parse error on line:1 >>> nocomma\n\n")));
  }

  // Each option reaches the cipher: plain text, "$EN4" + RC4, DES blocks.
  void methodReachesRun_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("DES") << "RadioButton1";
    QTest::newRow("RC4") << "RadioButton2";
    QTest::newRow("none") << "RadioButton3";
  }
  void methodReachesRun() {
    QFETCH(QString, option);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    UseScratchInputs(folder, "00112233445A,A,a,a,p\n");
    QTest::mouseClick(form_->findChild<QRadioButton*>(option), Qt::LeftButton);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("# Done ! \r\n"));
    const QByteArray written = ReadFile(folder.filePath("00112233445A.dat"));
    const QByteArray plain =
        "a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=A\r\nph1Realm1UserName=a\r\n"
        "ph1Realm1RegisterName=a\r\nph1Realm1RegisterPass=p\r\n";
    if (option == "RadioButton3") {
      QCOMPARE(written, plain);
    } else if (option == "RadioButton2") {
      QVERIFY(written.startsWith("$EN4"));
      QVERIFY(!written.contains("ph1Realm1"));
    } else {
      QVERIFY(!written.isEmpty() && written.size() % 8 == 0);
      QVERIFY(!written.startsWith("$EN4") && !written.contains("ph1Realm1"));
    }
  }

  // During a run the controls that could start or change one are disabled and
  // the busy cursor shows; input queued meanwhile is dropped once it is over.
  void runLocksTheWindow() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    modalWatch_.WhenShown([](QWidget* modal) { modal->close(); });  // should Browse open
    int runs = 0;
    QStringList enabledDuringRun;
    Qt::CursorShape cursorDuringRun = Qt::ArrowCursor;
    form_->RunGeneration = [&](const TGenerationSettings&, TGenerationLog& log) {
      ++runs;
      enabledDuringRun = EnabledRunControls();
      const QCursor* cursor = QApplication::overrideCursor();
      if (cursor != nullptr) cursorDuringRun = cursor->shape();
      QVERIFY(form_->Button4->isEnabled() && form_->Memo1->isEnabled());
      // What the user does while the run holds the window:
      ClickLater(form_->Button3);       // Start again
      ClickLater(form_->RadioButton2);  // RC4
      ClickLater(form_->Button1);       // Browse
      KeyLater(Qt::Key_Tab);            // then keys that would click or type
      KeyLater(Qt::Key_Space);          // wherever the focus went
      KeyLater(Qt::Key_Return);
      log.AddLine("# Done ! ");
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(runs, 1);
    QCOMPARE(enabledDuringRun, QStringList());
    QCOMPARE(cursorDuringRun, Qt::WaitCursor);
    QCOMPARE(EnabledRunControls(), AllRunControls());
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QVERIFY(form_->isVisible());
    QVERIFY(form_->RadioButton1->isChecked());
    QVERIFY(form_->OpenDialog1->Dialog() == nullptr);
    QCOMPARE(QApplication::focusWidget(), form_->Button3);  // as after any click on Start
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("# Done ! \r\n"));

    // The same input once the run is over does act, so the above was dropped.
    ClickLater(form_->RadioButton2);
    ClickLater(form_->Button3);
    QTRY_COMPARE(runs, 2);
    QVERIFY(form_->RadioButton2->isChecked());
  }

  // Keys posted straight to a control during a run (as input methods and
  // accessibility tools do) change nothing; a click on a control left enabled
  // keeps the focus it gave.
  void inputPostedToControlsDuringRun() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    int runs = 0;
    form_->RunGeneration = [&](const TGenerationSettings&, TGenerationLog&) {
      ++runs;
      for (QWidget* control : {static_cast<QWidget*>(form_->Edit4),
                               static_cast<QWidget*>(form_->Button3),
                               static_cast<QWidget*>(form_->RadioButton3)}) {
        QCoreApplication::postEvent(control, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                           Qt::NoModifier, QStringLiteral(" ")));
        QCoreApplication::postEvent(control, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                           Qt::NoModifier, QStringLiteral(" ")));
      }
      auto* typed = new QInputMethodEvent;
      typed->setCommitString(QStringLiteral("x"));
      QCoreApplication::postEvent(form_->Edit4, typed);
      ClickLater(form_->Memo1);  // a control that stays enabled takes the focus
    };
    const QString key = form_->Edit4->text();
    form_->Button3->setFocus();
    QTest::keyClick(form_->Button3, Qt::Key_Return);
    QCOMPARE(runs, 1);
    QCOMPARE(form_->Edit4->text(), key);
    QVERIFY(form_->RadioButton1->isChecked());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form_->Memo1));
    QTest::qWait(50);
    QCOMPARE(runs, 1);
  }

  // Exit or the close box during a run closes the window when the run is over.
  void closeDuringRun_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
  }
  void closeDuringRun() {
    QFETCH(bool, closeBox);
    bool closedDuringRun = true;
    form_->RunGeneration = [&](const TGenerationSettings&, TGenerationLog& log) {
      closeBox ? CloseBoxLater() : ClickLater(form_->Button4);
      log.AddLine("# Done ! ");
      closedDuringRun = !form_->isVisible();
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(!closedDuringRun);
    QVERIFY(!form_->isVisible());
  }

  // After a run the log box shows its end; the text typed into it stays.
  void logShowsItsEnd() {
    QTest::keyClicks(form_->Memo1, QStringLiteral("typed"));
    form_->Memo1->moveCursor(QTextCursor::Start);
    form_->RunGeneration = [](const TGenerationSettings&, TGenerationLog& log) {
      for (int line = 1; line <= 60; ++line) {
        log.Append("Line parse error on line:" + std::to_string(line) + " >>> x\r\n");
      }
      log.AddLine("# Done ! ");
    };
    QScrollBar* scroll = form_->Memo1->verticalScrollBar();
    QCOMPARE(scroll->value(), 0);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(form_->Memo1->viewport()->rect().contains(form_->Memo1->cursorRect()));
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    const std::string log = form_->Memo1->LogBytes();
    QVERIFY(log.starts_with("typedLine parse error on line:1 >>> x\r\n"));
    QVERIFY(log.ends_with("line:60 >>> x\r\n# Done ! \r\n"));
  }

  void escapingExceptionIsShown_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    QTest::newRow("cipher") << 0 << "Invalid file format.";
    QTest::newRow("create") << 1 << "Cannot create file /tmp/x/001122334455.dat.";
    QTest::newRow("std, ends in '!'") << 2 << "stopped !";
    QTest::newRow("unknown") << 3 << "";
  }
  void escapingExceptionIsShown() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    form_->RunGeneration = [kind](const TGenerationSettings&, TGenerationLog& log) {
      log.Append("Line parse error on line:1 >>> x\r\n");
      switch (kind) {
        case 0:
          throw ECipherException("Invalid file format");
        case 1:
          throw EFCreateError("/tmp/x/001122334455.dat");
        case 2:
          throw std::runtime_error("stopped !");
        default:
          throw 7;
      }
    };
    const TShownBox box =
        ExpectErrorBox(modalWatch_, [this] { QTest::mouseClick(form_->Button3, Qt::LeftButton); });
    QCOMPARE(EnabledRunControls(), AllRunControls());  // unlocked after the error too
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(box.Text, shown);
    QCOMPARE(box.Title, QStringLiteral("tollvane_window_tests"));
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(form_->isVisible());
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("Line parse error on line:1 >>> x\r\n"));

    form_->RunGeneration = [](const TGenerationSettings&, TGenerationLog& log) {
      log.AddLine("# Done ! ");
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);  // the window still works
    QCOMPARE(Bytes(form_->Memo1->LogBytes()),
             QByteArray("Line parse error on line:1 >>> x\r\n# Done ! \r\n"));
  }

  // Any other event whose handler throws: the application object shows it.
  void exceptionEscapingAnEventIsShown() {
    struct TThrowingObject : QObject {
      bool event(QEvent* event) override {
        if (event->type() == QEvent::User) throw EFOpenError("MACLIST.TXT");
        return QObject::event(event);
      }
    } thrower;
    bool delivered = false;
    const TShownBox box = ExpectErrorBox(modalWatch_, [&] {
      QEvent event(QEvent::User);
      delivered = QCoreApplication::sendEvent(&thrower, &event);
    });
    QVERIFY(delivered);
    QCOMPARE(box.Text, QStringLiteral("Cannot open file MACLIST.TXT."));
    QCOMPARE(box.Icon, QMessageBox::Critical);
  }
};

}  // namespace

std::unique_ptr<QObject> MakeStartTest() { return std::make_unique<TStartTest>(); }

}  // namespace tollvane::test

#include "start_test.moc"

// Start: what it hands to the run, real runs over scratch files, and the
// error box for an exception that escapes.
#include <atomic>
#include <span>
#include <stdexcept>

#include <QButtonGroup>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWindow>

#include "app/log_box.h"
#include "app/main_form.h"
#include "app/open_dialog.h"
#include "crypto/exceptions.h"
#include "tests/app/window_test_support.h"

namespace tollvane::testing {

namespace {

// Drives the window's Start button through simulated clicks and keys, then compares the log bytes,
// the controls' states and the written files. Most tests put a lambda in RunGeneration in place of
// the real run, while three leave it alone and work on scratch files. The run goes on while the
// event loop keeps turning, so tests wait with WaitForRunEnd before reading what it left behind.
// Where the state in mid-run matters, gates hold the lambda: it opens one on entry and waits on
// another that the test opens later.
class TStartTest : public TFormTest {
  Q_OBJECT

 private:
  // Shared by the tests that expect or guard against a modal box. A handler given to it may still
  // be pending when a test ends, so cleanup() stops it.
  TModalWatch modalWatch_;

  // The controls that could start or change a run.
  QList<QWidget*> RunControls() const {
    const TForm1& f = *form_;
    // The order matters, since the name lists built from this one are compared as wholes. Button4
    // and Memo1 are left out because they stay enabled during a run; Button3 is in, as it turns
    // into Stop.
    return {f.Edit1,   f.Edit3,        f.Edit4,        f.Button1,      f.Button2,
            f.Button3, f.RadioButton1, f.RadioButton2, f.RadioButton3, f.CheckBox1};
  }
  // Returns names rather than pointers, so a failed comparison can print which controls differ.
  // During a run the result is just "Button3"; afterwards it must equal AllRunControls().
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

  // Output files land in the same folder as these inputs. Calling it again for one folder replaces
  // the list but leaves earlier .dat files in place, which runsInARow depends on. The template has
  // bare LF line ends, so CR LF in an output shows that the run converted them.
  void UseScratchInputs(const QTemporaryDir& folder, const QByteArray& macList) {
    WriteFile(folder.filePath("Standardcfg.dat"), "a=1\nph1Realm1Active=1\n");
    WriteFile(folder.filePath("MACLIST.TXT"), macList);
    form_->Edit3->setText(folder.filePath("Standardcfg.dat"));
    form_->Edit1->setText(folder.filePath("MACLIST.TXT"));
  }

 private slots:
  // Qt Test calls this after each test function and each data row, also after a failed check. The
  // watch is stopped first, so no handler of the finished test is still active while the base
  // class cleans up.
  void cleanup() {
    modalWatch_.Stop();
    TFormTest::cleanup();
  }

  // What Start hands to the run, with a fake run in its place.
  void startHandsOverControls_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("key");
    // The method travels as an int, which QFETCH can handle without the enum being registered as a
    // meta type.
    QTest::addColumn<int>("method");
    QTest::addColumn<QByteArray>("keyBytes");
    QTest::addColumn<bool>("update");
    QTest::newRow("DES") << "RadioButton1"
                         << "Fjord572" << int(emDES) << QByteArray("Fjord572") << false;
    QTest::newRow("RC4") << "RadioButton2"
                         << "k" << int(emRC4) << QByteArray("k") << false;
    QTest::newRow("none") << "RadioButton3"
                          << "" << int(emNone) << QByteArray() << false;
    // The key is three characters, é t é. As UTF-8 it would be the five bytes C3 A9 74 C3 A9; the
    // run must receive the three Latin-1 bytes E9 74 E9, one byte per character.
    QTest::newRow("Latin-1 key") << "RadioButton1" << QString::fromUtf8("\xC3\xA9t\xC3\xA9")
                                 << int(emDES) << QByteArray("\xE9t\xE9") << false;
    QTest::newRow("update") << "RadioButton2"
                            << "k" << int(emRC4) << QByteArray("k") << true;
  }
  void startHandsOverControls() {
    QFETCH(QString, option);
    QFETCH(QString, key);
    QFETCH(int, method);
    QFETCH(QByteArray, keyBytes);
    QFETCH(bool, update);
    auto* chosen = form_->findChild<QRadioButton*>(option);
    QTest::mouseClick(chosen, Qt::LeftButton);
    QCOMPARE(form_->EncryptionGroup->checkedButton(), chosen);
    int checkedCount = 0;
    // Counted on the buttons themselves, because checkedButton() names a single button and would
    // not reveal a second one left checked.
    for (const QRadioButton* r : {form_->RadioButton1, form_->RadioButton2, form_->RadioButton3}) {
      checkedCount += r->isChecked() ? 1 : 0;
    }
    QCOMPARE(checkedCount, 1);
    form_->Edit4->setText(key);
    // The path has a non-ASCII letter and is expected back as UTF-8, unlike the key, which goes
    // over as Latin-1. The file need not exist, because the fake run opens nothing.
    form_->Edit1->setText(QString::fromUtf8("/tmp/list \xC3\xA4.txt"));
    if (update) QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);

    // Atomic because the run does not execute on the test's thread. The plain `request` beside it
    // is read only after WaitForRunEnd, when the run no longer writes to it.
    std::atomic<int> runs = 0;
    TRunRequest request;
    form_->RunGeneration = [&](const TRunRequest& given, TGenerationLog& log,
                               TGenerationObserver&) {
      ++runs;
      request = given;
      log.Append("logged by the run\r\n");
      return TGenerationSummary{};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(runs.load(), 1);
    const TGenerationSettings& taken = request.Settings;
    QCOMPARE(request.UpdateChanged, update);
    // The test never sets Edit3, so this is the template name the window starts with.
    QCOMPARE(Bytes(taken.TemplatePath), QByteArray("Standardcfg.dat"));
    QCOMPARE(Bytes(taken.MacListPath), QByteArray("/tmp/list \xC3\xA4.txt"));
    QCOMPARE(Bytes(taken.FilePrefix), QByteArray());
    QCOMPARE(Bytes(taken.KeyText), keyBytes);
    QCOMPARE(int(taken.Method), method);
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("logged by the run\r\n"));
  }

  // One option for every method, in the order of the rows, its caption
  // naming the method it hands to the run; the default's checked at start.
  void optionsOfferEveryMethodInTheOrderOfItsRow() {
    const std::span<const TMethodRow> methods = EncryptionMethods();
    const QRadioButton* const options[] = {form_->RadioButton1, form_->RadioButton2,
                                           form_->RadioButton3};
    // Both size checks come before the loop, which uses one index for the method rows and the
    // options; with fewer options than rows it would read past the array.
    QCOMPARE(form_->EncryptionGroup->buttons().size(), qsizetype(std::size(options)));
    QCOMPARE(methods.size(), std::size(options));
    for (std::size_t i = 0; i < methods.size(); ++i) {
      const TMethodRow& row = methods[i];
      // The group's button ids are the method values themselves, so looking up a row's method must
      // give the option at the same position.
      QCOMPARE(form_->EncryptionGroup->button(row.Method), options[i]);
      QCOMPARE(options[i]->text(), row.HasCipher()
                                       ? QString::fromLatin1(row.DisplayName) + " Encryption"
                                       : QStringLiteral("No Encryption"));
    }
    QCOMPARE(form_->EncryptionGroup->checkedButton(),
             form_->EncryptionGroup->button(kDefaultMethod));
    // Pins the default to a particular button. Tests that never pick an option, such as
    // runLocksTheWindow, count on RadioButton1 being checked at the start.
    QCOMPARE(form_->EncryptionGroup->checkedButton(), form_->RadioButton1);
  }

  // A real run over scratch files: the messages follow the typed text.
  void startAppendsAfterTypedText() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    UseScratchInputs(folder, "001122334455,Alice,alice,alice100,secret\nbad line\n");
    // Without encryption the output file can be compared as plain text.
    form_->RadioButton3->setChecked(true);
    QTest::keyClicks(form_->Memo1, QStringLiteral("note"));
    QTest::keyClick(form_->Memo1, Qt::Key_Return);
    QTest::keyClicks(form_->Memo1, QStringLiteral("more "));

    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(WaitForRunEnd(*form_));
    // The typed Return comes back as CR LF, and the first message continues the line after "more
    // ". The rejected line is quoted with its own LF, and the message's CR LF follows, hence
    // "\n\r\n".
    QCOMPARE(Bytes(form_->Memo1->LogBytes()),
             QByteArray("note\r\nmore Line parse error on line:2 >>> bad line\n\r\n# Done ! \r\n"));
    // The first field of the list line names the file; the other four become the DisplayName,
    // UserName, RegisterName and RegisterPass lines, added after the template's own lines.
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
    QVERIFY(WaitForRunEnd(*form_));
    QByteArray log = "# Done ! \r\n";
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), log);

    UseScratchInputs(folder, "#New\nMACID=0011223344BB\nx=1\nEND\n");
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(WaitForRunEnd(*form_));
    log += "Total 1 files created\r\n# Done ! ";
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), log);

    UseScratchInputs(folder, "nocomma\n001122334455,A,a,a,p\n");
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(WaitForRunEnd(*form_));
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
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("# Done ! \r\n"));
    const QByteArray written = ReadFile(folder.filePath("00112233445A.dat"));
    // This text is 119 bytes long, and 119 % 8 is 7, so a file left unencrypted could not pass the
    // multiple-of-8 check in the DES branch below.
    const QByteArray plain =
        "a=1\r\nph1Realm1Active=1\r\nph1Realm1DisplayName=A\r\nph1Realm1UserName=a\r\n"
        "ph1Realm1RegisterName=a\r\nph1Realm1RegisterPass=p\r\n";
    if (option == "RadioButton3") {
      QCOMPARE(written, plain);
    } else if (option == "RadioButton2") {
      QVERIFY(written.startsWith("$EN4"));
      QVERIFY(!written.contains("ph1Realm1"));
    } else {
      // The emptiness check is needed because a size of 0 is also a multiple of 8.
      QVERIFY(!written.isEmpty() && written.size() % 8 == 0);
      QVERIFY(!written.startsWith("$EN4") && !written.contains("ph1Realm1"));
    }
  }

  // During a run the controls that could start or change one are disabled,
  // the log box is read-only and Start reads "Stop"; clicks and keys on them
  // change nothing, while the window goes on painting.
  void runLocksTheWindow() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    modalWatch_.WhenShown([](QWidget* modal) { modal->close(); });  // should Browse open
    std::atomic<int> runs = 0;
    // `entered` tells the test that the run has begun, and `release` keeps it from ending.
    // Everything between the two is thus checked in mid-run, whatever the timing.
    TGate entered, release;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog& log, TGenerationObserver&) {
      ++runs;
      entered.Open();
      release.Wait();
      log.AddLine("# Done ! ");
      return TGenerationSummary{.Completed = true};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QTRY_VERIFY(entered.IsOpen());
    QCOMPARE(EnabledRunControls(), QStringList({"Button3"}));
    QCOMPARE(form_->Button3->text(), QStringLiteral("Stop"));
    QVERIFY(form_->Button4->isEnabled() && form_->Memo1->isEnabled() &&
            form_->Memo1->isReadOnly() && !form_->CheckBox1->isEnabled());
    // The busy cursor belongs to the window alone; an application-wide override cursor must not be
    // set.
    QCOMPARE(form_->cursor().shape(), Qt::BusyCursor);
    QVERIFY(QApplication::overrideCursor() == nullptr);
    // What the user does meanwhile:
    QTest::mouseClick(form_->RadioButton2, Qt::LeftButton);
    QTest::mouseClick(form_->Button1, Qt::LeftButton);  // Browse
    QTest::mouseClick(form_->CheckBox1, Qt::LeftButton);
    QTest::keyClicks(form_->Memo1, QStringLiteral("typed"));
    QTest::keyClick(form_->windowHandle(), Qt::Key_Tab);
    QVERIFY(form_->RadioButton1->isChecked() && !form_->CheckBox1->isChecked());
    QVERIFY(form_->OpenDialog1->Dialog() == nullptr);
    // The run logs only after `release` opens, so any bytes here could only come from the keys
    // typed above.
    QVERIFY(form_->Memo1->LogBytes().empty());
    // The window paints during the run.
    int paints = 0;
    TEventCounter counter(form_.get(), QEvent::Paint, paints);
    form_->update();
    QTRY_VERIFY(paints > 0);
    release.Open();
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(runs.load(), 1);
    QCOMPARE(EnabledRunControls(), AllRunControls());
    QCOMPARE(form_->Button3->text(), QStringLiteral("Start"));
    QVERIFY(!form_->Memo1->isReadOnly());
    QCOMPARE(form_->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(form_->isVisible());
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("# Done ! \r\n"));

    // The same input once the run is over does act.
    QTest::mouseClick(form_->RadioButton2, Qt::LeftButton);
    QVERIFY(form_->RadioButton2->isChecked());
  }

  // Keys posted straight to a control during a run (as input methods and
  // accessibility tools do) change nothing.
  void inputPostedToControlsDuringRun() {
    QApplication::setActiveWindow(form_.get());
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    TGate entered, release;
    std::atomic<int> runs = 0;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog&, TGenerationObserver&) {
      ++runs;
      entered.Open();
      release.Wait();
      return TGenerationSummary{};
    };
    // Taken before the run, so the final check compares with whatever the window put there at the
    // start.
    const QString key = form_->Edit4->text();
    form_->Button3->setFocus();
    QTest::keyClick(form_->Button3, Qt::Key_Return);
    QTRY_VERIFY(entered.IsOpen());
    for (QWidget* control :
         {static_cast<QWidget*>(form_->Edit4), static_cast<QWidget*>(form_->RadioButton3),
          static_cast<QWidget*>(form_->CheckBox1)}) {
      // Space would type a blank into the key box and would check or toggle the two buttons, so
      // one key tests all three controls. The event queue takes ownership of posted events, so
      // they are not deleted here.
      QCoreApplication::postEvent(control, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                         Qt::NoModifier, QStringLiteral(" ")));
      QCoreApplication::postEvent(control, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                         Qt::NoModifier, QStringLiteral(" ")));
    }
    auto* typed = new QInputMethodEvent;
    typed->setCommitString(QStringLiteral("x"));
    QCoreApplication::postEvent(form_->Edit4, typed);
    // Turns the event loop while the run is still held. Otherwise the posted events could be
    // delivered after the controls are unlocked and would then take effect.
    QTest::qWait(50);
    release.Open();
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(runs.load(), 1);
    QCOMPARE(form_->Edit4->text(), key);
    QVERIFY(form_->RadioButton1->isChecked() && !form_->CheckBox1->isChecked());
    QCOMPARE(QApplication::focusWidget(), form_->Button3);  // Stop kept it all along
  }

  // Exit or the close box during a run stops it, and closes the window once
  // it has stopped.
  void closeDuringRun_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Exit") << false;
    QTest::newRow("close box") << true;
  }
  void closeDuringRun() {
    QFETCH(bool, closeBox);
    TGate entered, stopSeen, release;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog& log,
                               TGenerationObserver& observer) {
      entered.Open();
      while (!observer.StopRequested()) QThread::msleep(1);
      stopSeen.Open();
      release.Wait();
      log.AddLine("# Stopped after line 0 ! ");
      return TGenerationSummary{.Stopped = true};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QTRY_VERIFY(entered.IsOpen());
    if (closeBox) {
      // Sent to the native window's handle rather than to the form, so that the close arrives from
      // the window system's side, as it does for the close box.
      QCloseEvent close;
      QCoreApplication::sendEvent(form_->windowHandle(), &close);
    } else {
      QTest::mouseClick(form_->Button4, Qt::LeftButton);
    }
    QTRY_VERIFY(stopSeen.IsOpen());
    // Gives the event loop time to act on a close that comes too early; without the wait, the
    // visibility check could pass before the window had a chance to vanish.
    QTest::qWait(20);
    QVERIFY(form_->isVisible());  // until the run has stopped
    QCOMPARE(form_->RunState().Phase(), rpStopping);
    release.Open();
    QVERIFY(WaitForRunEnd(*form_));
    QTRY_VERIFY(!form_->isVisible());
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("# Stopped after line 0 ! \r\n"));
  }

  // After a run the log box shows its end; the text typed into it stays.
  void logShowsItsEnd() {
    QTest::keyClicks(form_->Memo1, QStringLiteral("typed"));
    // Puts the cursor before the typed text. If messages were inserted at the cursor, they would
    // land ahead of "typed", and the starts_with check below would fail.
    form_->Memo1->moveCursor(QTextCursor::Start);
    form_->RunGeneration = [](const TRunRequest&, TGenerationLog& log, TGenerationObserver&) {
      for (int line = 1; line <= 60; ++line) {
        log.Append("Line parse error on line:" + std::to_string(line) + " >>> x\r\n");
      }
      log.AddLine("# Done ! ");
      return TGenerationSummary{.Completed = true};
    };
    QScrollBar* scroll = form_->Memo1->verticalScrollBar();
    QCOMPARE(scroll->value(), 0);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(WaitForRunEnd(*form_));
    QVERIFY(form_->Memo1->viewport()->rect().contains(form_->Memo1->cursorRect()));
    // Shows that the 60 lines really overflow the box. If they fitted, value and maximum would
    // both be 0 and the next comparison would prove nothing.
    QVERIFY(scroll->maximum() > 0);
    QCOMPARE(scroll->value(), scroll->maximum());
    const std::string log = form_->Memo1->LogBytes();
    QVERIFY(log.starts_with("typedLine parse error on line:1 >>> x\r\n"));
    QVERIFY(log.ends_with("line:60 >>> x\r\n# Done ! \r\n"));
  }

  void escapingExceptionIsShown_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    // The box adds a full stop to a message that lacks end punctuation, but "stopped !" stays as
    // it is. An exception of unknown type has no message, so its box is empty.
    QTest::newRow("cipher") << 0 << "Invalid file format.";
    QTest::newRow("create") << 1 << "Cannot create file /tmp/x/001122334455.dat.";
    QTest::newRow("std, ends in '!'") << 2 << "stopped !";
    QTest::newRow("unknown") << 3 << "";
  }
  void escapingExceptionIsShown() {
    QFETCH(int, kind);
    QFETCH(QString, shown);
    form_->RunGeneration = [kind](const TRunRequest&, TGenerationLog& log,
                                  TGenerationObserver&) -> TGenerationSummary {
      log.Append("Line parse error on line:1 >>> x\r\n");
      switch (kind) {
        case 0:
          throw ECipherException("Invalid file format");
        case 1:
          throw EFCreateError("/tmp/x/001122334455.dat");
        case 2:
          throw std::runtime_error("stopped !");
        default:
          // An int is not derived from std::exception, so it gets past handlers for that type and
          // needs a catch-all.
          throw 7;
      }
    };
    // The box shows once the run is over, in the event that ends it.
    const TShownBox box = ExpectErrorBox(modalWatch_, [&] {
      QTest::mouseClick(form_->Button3, Qt::LeftButton);
      QVERIFY(WaitForRunEnd(*form_));
    });
    QCOMPARE(EnabledRunControls(), AllRunControls());  // unlocked after the error too
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(box.Text, shown);
    QCOMPARE(box.Title, QStringLiteral("tollvane_window_tests"));
    QCOMPARE(box.Icon, QMessageBox::Critical);
    QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(form_->isVisible());
    // What the run logged before it threw stays in the log, and the error text goes only to the
    // box.
    QCOMPARE(Bytes(form_->Memo1->LogBytes()), QByteArray("Line parse error on line:1 >>> x\r\n"));

    form_->RunGeneration = [](const TRunRequest&, TGenerationLog& log, TGenerationObserver&) {
      log.AddLine("# Done ! ");
      return TGenerationSummary{.Completed = true};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);  // the window still works
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(Bytes(form_->Memo1->LogBytes()),
             QByteArray("Line parse error on line:1 >>> x\r\n# Done ! \r\n"));
  }

  // Any other event whose handler throws: the application object shows it.
  void exceptionEscapingAnEventIsShown() {
    // sendEvent delivers through the application object's notify(), which is where an exception
    // leaving this handler can be caught. The event must still count as delivered, hence the check
    // on `delivered`.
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

// The class is local to this file's unnamed namespace, so this function is how other code gets the
// test object; the caller owns it.
std::unique_ptr<QObject> MakeStartTest() { return std::make_unique<TStartTest>(); }

}  // namespace tollvane::testing

#include "start_test.moc"

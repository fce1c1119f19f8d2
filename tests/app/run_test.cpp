// The run beside the window: Stop, the progress band and its counts line, the
// log as it is logged, and the update box, with fake runs and real ones.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <atomic>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "app/log_box.h"
#include "app/main_form.h"
#include "tests/app/window_test_support.h"

namespace tollvane::testing {

namespace {

QByteArray PhoneLine(int i) {
  return QByteArrayLiteral("0011223344") + QByteArray::number(i + 16, 16).toUpper() + ",P" +
         QByteArray::number(i) + ",u,r,p\n";
}
QString PhoneFile(const QTemporaryDir& folder, int i) {
  return folder.filePath(QStringLiteral("0011223344%1.dat")
                             .arg(i + 16, 2, 16)
                             .toUpper()
                             .replace(QStringLiteral(".DAT"), QStringLiteral(".dat")));
}
QByteArray PhoneText(const QByteArray& templ, int i) {
  return templ + "ph1Realm1DisplayName=P" + QByteArray::number(i) +
         "\r\nph1Realm1UserName=u\r\nph1Realm1RegisterName=r\r\nph1Realm1RegisterPass=p\r\n";
}

class TRunTest : public TFormTest {
  Q_OBJECT

 private:
  void UseFolder(const QTemporaryDir& folder) {
    form_->Edit3->setText(folder.filePath("Standardcfg.dat"));
    form_->Edit1->setText(folder.filePath("MACLIST.TXT"));
    form_->RadioButton3->setChecked(true);
  }
  QByteArray Log() const { return Bytes(form_->Memo1->LogBytes()); }

 private slots:
  // Start reads "Stop" during a run and asks it to stop, by the mouse or by
  // Enter; pressed again while the run stops, it does nothing.
  void stopAsksTheRunToStop_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("click") << false;
    QTest::newRow("Enter") << true;
  }
  void stopAsksTheRunToStop() {
    QFETCH(bool, byKey);
    std::atomic<int> runs = 0;
    TGate entered, release;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog& log,
                               TGenerationObserver& observer) {
      ++runs;
      entered.Open();
      while (!observer.StopRequested()) QThread::msleep(1);
      release.Wait();
      log.AddLine("# Stopped after line 7 ! ");
      return TGenerationSummary{.FilesWritten = 7, .Stopped = true, .StoppedAfterLine = 7};
    };
    const auto press = [&] {
      if (byKey) {
        QTest::keyClick(form_->Button3, Qt::Key_Return);
      } else {
        QTest::mouseClick(form_->Button3, Qt::LeftButton);
      }
    };
    form_->Button3->setFocus();
    press();
    QTRY_VERIFY(entered.IsOpen());
    QCOMPARE(form_->RunState().Phase(), rpRunning);
    QCOMPARE(form_->Button3->text(), QStringLiteral("Stop"));
    press();
    QCOMPARE(form_->RunState().Phase(), rpStopping);
    press();  // no second stop, no second run
    QVERIFY(form_->Button3->isEnabled() && form_->Button3->hasFocus());
    release.Open();
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(runs.load(), 1);
    QCOMPARE(form_->Button3->text(), QStringLiteral("Start"));
    QCOMPARE(Log(), QByteArray("# Stopped after line 7 ! \r\n"));
    QCOMPARE(form_->Label6->text(),
             QStringLiteral("7 files written, 0 lines rejected, 0 files not written, "
                            "0 files existed (stopped)"));
  }

#ifndef _WIN32
  // A real run stopped in the middle, over a MAC list that comes through a
  // FIFO (POSIX only): the lines before the stop are done whole, the entry
  // on its way is dropped, and the log ends with the stop line.
  void realRunStopsAfterWholeFiles() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    UseFolder(folder);
    WriteFile(folder.filePath("Standardcfg.dat"), "a=1\nph1Realm1Active=1\n");
    const QByteArray fifo = QFile::encodeName(folder.filePath("MACLIST.TXT"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    const int writer = ::open(fifo.constData(), O_WRONLY);  // once the run opens it
    QVERIFY(writer >= 0);
    QByteArray first;
    for (int i = 1; i <= 5; ++i) first += PhoneLine(i);
    first += "bad\n";  // its message names the five entries before it
    QCOMPARE(::write(writer, first.constData(), first.size()), first.size());
    const QByteArray rejected = "Line parse error on line:6 >>> bad\n\r\n";
    QTRY_COMPARE(Log(), rejected);
    QCOMPARE(form_->RunState().Phase(), rpRunning);
    QTest::mouseClick(form_->Button3, Qt::LeftButton);  // Stop
    const QByteArray more = PhoneLine(7) + PhoneLine(8);
    QCOMPARE(::write(writer, more.constData(), more.size()), more.size());
    ::close(writer);
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(Log(), rejected + "# Stopped after line 6 ! \r\n");
    QStringList files = QDir(folder.path()).entryList(QDir::Files | QDir::System | QDir::Hidden);
    files.sort();
    QStringList expected{"MACLIST.TXT", "Standardcfg.dat"};
    for (int i = 1; i <= 5; ++i) {
      expected << QFileInfo(PhoneFile(folder, i)).fileName();
      QCOMPARE(ReadFile(PhoneFile(folder, i)), PhoneText("a=1\r\nph1Realm1Active=1\r\n", i));
    }
    expected.sort();
    QCOMPARE(files, expected);
    QCOMPARE(form_->Label6->text(),
             QStringLiteral("5 files written, 1 line rejected, 0 files not written, "
                            "0 files existed (stopped)"));
  }
#endif

  // The band appears at Start: the bar follows the share of the list read,
  // the counts line the counts; after the run the line keeps the final
  // counts until the next Start. The log shows each line as it is logged.
  void progressBandAndLogDuringTheRun() {
    TGate reported, release;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog& log,
                               TGenerationObserver& observer) {
      log.Append("Line parse error on line:3 >>> x\r\n");
      observer.OnProgress({.ListBytesRead = 250,
                           .ListSize = 1000,
                           .LinesRead = 5,
                           .Counts = {.FilesWritten = 4, .LinesRejected = 1}});
      reported.Open();
      release.Wait();
      log.AddLine("# Done ! ");
      return TGenerationSummary{
          .Completed = true, .FilesWritten = 9, .LinesRejected = 1, .FilesExisting = 2};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(form_->ProgressBar1->isVisible() && form_->Label6->isVisible());
    QTRY_VERIFY(reported.IsOpen());
    QTRY_COMPARE(form_->ProgressBar1->value(), 250);
    QCOMPARE(form_->ProgressBar1->maximum(), 1000);
    QCOMPARE(form_->Label6->text(), QStringLiteral("4 files written, 1 line rejected"));
    QTRY_COMPARE(Log(), QByteArray("Line parse error on line:3 >>> x\r\n"));
    release.Open();
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(form_->ProgressBar1->value(), 1000);
    const QString final =
        QStringLiteral("9 files written, 1 line rejected, 0 files not written, 2 files existed");
    QCOMPARE(form_->Label6->text(), final);
    QCOMPARE(Log(), QByteArray("Line parse error on line:3 >>> x\r\n# Done ! \r\n"));
    QTest::qWait(50);
    QCOMPARE(form_->Label6->text(), final);

    TGate started, again;
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog&, TGenerationObserver&) {
      started.Open();
      again.Wait();
      return TGenerationSummary{};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QCOMPARE(form_->Label6->text(), QStringLiteral("0 files written, 0 lines rejected"));
    QCOMPARE(form_->ProgressBar1->value(), 0);
    QTRY_VERIFY(started.IsOpen());
    again.Open();
    QVERIFY(WaitForRunEnd(*form_));
    QCOMPARE(form_->Label6->text(), QStringLiteral("0 files written, 0 lines rejected, 0 files "
                                                   "not written, 0 files existed (run aborted)"));
  }

  // Messages logged faster than the window shows them come out whole and in
  // order, after the text typed before the run, byte for byte.
  void manyMessagesReachTheBoxInOrder() {
    QTest::keyClicks(form_->Memo1, QStringLiteral("typed"));
    constexpr int kMessages = 20000;
    form_->RunGeneration = [](const TRunRequest&, TGenerationLog& log, TGenerationObserver&) {
      for (int line = 1; line <= kMessages; ++line) {
        log.Append("Line parse error on line:" + std::to_string(line) + " >>> bad\n\r\n");
      }
      log.Append("Total 0 files created");
      log.AddLine("# Done ! ");
      return TGenerationSummary{.Completed = true};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QVERIFY(WaitForRunEnd(*form_));
    std::string expected = "typed";
    for (int line = 1; line <= kMessages; ++line) {
      expected += "Line parse error on line:" + std::to_string(line) + " >>> bad\n\r\n";
    }
    expected += "Total 0 files created\r\n# Done ! ";
    QVERIFY(form_->Memo1->LogBytes() == expected);
  }

  // "Update changed files": Start brings the files up to date, as
  // generate --update does; without it a rerun logs every existing file.
  void updateBoxReplacesChangedFiles() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    UseFolder(folder);
    WriteFile(folder.filePath("Standardcfg.dat"), "a=1\nph1Realm1Active=1\n");
    WriteFile(folder.filePath("MACLIST.TXT"), PhoneLine(1) + PhoneLine(2) + "bad\n");
    const QByteArray rejected = "Line parse error on line:3 >>> bad\n\r\n";
    const auto run = [&](bool update) {
      form_->CheckBox1->setChecked(update);
      QTest::mouseClick(form_->Button3, Qt::LeftButton);
      return WaitForRunEnd(*form_);
    };
    QVERIFY(run(false));
    QByteArray log = rejected + "# Done ! \r\n";
    QCOMPARE(Log(), log);
    QCOMPARE(form_->Label6->text(), QStringLiteral("2 files written, 1 line rejected, 0 files "
                                                   "not written, 0 files existed"));

    WriteFile(folder.filePath("Standardcfg.dat"), "a=2\nph1Realm1Active=1\n");
    QVERIFY(run(false));
    const QByteArray exists =
        " >>> New Configuration File exist, Maybe duplicate MAC address in the input file "
        "!!!\r\n";
    log += "Line parse error on line:1" + exists + "Line parse error on line:2" + exists +
           rejected + "# Done ! \r\n";
    QCOMPARE(Log(), log);
    QCOMPARE(ReadFile(PhoneFile(folder, 1)), PhoneText("a=1\r\nph1Realm1Active=1\r\n", 1));

    QVERIFY(run(true));
    log += rejected + "# Done ! \r\n";
    QCOMPARE(Log(), log);
    for (int i = 1; i <= 2; ++i) {
      QCOMPARE(ReadFile(PhoneFile(folder, i)), PhoneText("a=2\r\nph1Realm1Active=1\r\n", i));
    }
    QCOMPARE(form_->Label6->text(),
             QStringLiteral("0 files written, 2 updated, 0 unchanged, 1 line rejected, "
                            "0 files not written, 0 files existed"));
    QVERIFY(run(true));
    QCOMPARE(form_->Label6->text(),
             QStringLiteral("0 files written, 0 updated, 2 unchanged, 1 line rejected, "
                            "0 files not written, 0 files existed"));
  }
};

}  // namespace

std::unique_ptr<QObject> MakeRunTest() { return std::make_unique<TRunTest>(); }

}  // namespace tollvane::testing

#include "run_test.moc"

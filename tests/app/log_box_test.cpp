// The log box alone: AddLine's line break, and cost linear in the messages.
#include <string>

#include <QElapsedTimer>
#include <QTest>

#include "app/log_box.h"
#include "tests/app/window_test_support.h"

namespace tollvane::testing {

namespace {

// Checks the log box without the window, comparing its bytes exactly. addLine runs AddLine over
// different log endings, and longRunStaysLinear times a long series of Append calls and then
// checks both ends of the log.
class TLogBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void addLine_data() {
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("empty") << QByteArray() << QByteArray("# Done ! \r\n");
    QTest::newRow("ends in CR LF") << QByteArray("x\r\n") << QByteArray("x\r\n# Done ! \r\n");
    // A log left on an open line gets the break before the new text and none after it; an empty or
    // closed log gets it after.
    QTest::newRow("open line") << QByteArray("Total 0 files created")
                               << QByteArray("Total 0 files created\r\n# Done ! ");
    // A lone LF does not close a line, so a full CR LF is still added.
    QTest::newRow("lone LF") << QByteArray("x\n") << QByteArray("x\n\r\n# Done ! ");
    // One byte is too short to hold CR LF, which guards a look at the last two.
    QTest::newRow("one character") << QByteArray("x") << QByteArray("x\r\n# Done ! ");
  }
  void addLine() {
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    TLogBox box;
    box.Append(before.toStdString());
    QCOMPARE(Bytes(box.LogBytes()), before);
    box.AddLine("# Done ! ");
    QCOMPARE(Bytes(box.LogBytes()), after);
  }

  void longRunStaysLinear() {
    TLogBox box;
    box.resize(433, 249);
    box.show();
    QElapsedTimer clock;
    clock.start();
    constexpr int kMessages = 100000;
    for (int line = 1; line <= kMessages; ++line) {
      // The message ends in CR LF, so the closing AddLine adds no break of its own before its
      // text.
      box.Append("Line parse error on line:" + std::to_string(line) + " >>> bad\n\r\n");
    }
    box.AddLine("# Done ! ");
    const qint64 elapsed = clock.elapsed();
    qInfo("%d messages in %lld ms", kMessages, elapsed);
    // The bound is loose, 0.6 ms a message, to spare slow machines yet catch quadratic growth.
    QVERIFY2(elapsed < 60000, "logging is not linear in the number of messages");
    const std::string log = box.LogBytes();
    QVERIFY(log.starts_with("Line parse error on line:1 >>> bad\n\r\nLine parse error on line:2 "));
    QVERIFY(log.ends_with("line:100000 >>> bad\n\r\n# Done ! \r\n"));
  }
};

}  // namespace

std::unique_ptr<QObject> MakeLogBoxTest() { return std::make_unique<TLogBoxTest>(); }

}  // namespace tollvane::testing

#include "log_box_test.moc"

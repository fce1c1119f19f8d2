// The window's pure rules: the error box text, the application title, and
// the mapping between log bytes and the log box's text.
#include <stdexcept>
#include <string>

#include <QTest>

#include "app/application.h"
#include "app/log_text.h"
#include "app/run_counts.h"
#include "crypto/exceptions.h"

using namespace tollvane;

namespace {

// Checks text functions by table: a slot ending in _data declares typed columns and fills the
// rows, and the slot of the same name runs once per row, fetching the columns by those names and
// types. Two further slots need no table and state their cases directly. Results that arrive as
// std::string pass through Bytes, which copies by length and decodes nothing, so bytes that are
// not valid UTF-8 are compared as they are.
QByteArray Bytes(const std::string& text) { return QByteArray::fromStdString(text); }

}  // namespace

class TAppTextTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows pin one rule: a full stop is added when the last byte is greater than '.' (0x2E). So
  // '/' (0x2F) and letters get one, while '-' (0x2D), '!', ')', a blank, a line feed and '.'
  // itself do not.
  void errorMessageText_data() {
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("shown");
    QTest::newRow("letter") << QByteArray("Invalid file format")
                            << QByteArray("Invalid file format.");
    QTest::newRow("path") << QByteArray("Cannot create file /tmp/x/001122334455.dat")
                          << QByteArray("Cannot create file /tmp/x/001122334455.dat.");
    QTest::newRow("exclamation") << QByteArray("Done !") << QByteArray("Done !");
    QTest::newRow("parenthesis") << QByteArray("(8 characters)") << QByteArray("(8 characters)");
    QTest::newRow("full stop") << QByteArray("Stopped.") << QByteArray("Stopped.");
    QTest::newRow("empty") << QByteArray() << QByteArray();
    QTest::newRow("hyphen, below '.'") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("slash, above '.'") << QByteArray("a/") << QByteArray("a/.");
    QTest::newRow("blank") << QByteArray("a ") << QByteArray("a ");
    QTest::newRow("line feed") << QByteArray("a\n") << QByteArray("a\n");
    // 0xE9 is 233 unsigned and gets its full stop; as a signed char it would be -23, below '.',
    // and get none.
    QTest::newRow("high byte counts unsigned") << QByteArray("caf\xE9") << QByteArray("caf\xE9.");
  }
  void errorMessageText() {
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, shown);
    QCOMPARE(Bytes(ErrorMessageText(message.toStdString())), shown);
  }

  // The title is the part behind the last '/', cut at its first dot, with the first character kept
  // as it is and the rest in lower case: "TOLLVANE.EXE" gives "Tollvane", but "tollvane" keeps its
  // small t.
  void applicationTitle_data() {
    QTest::addColumn<QString>("executable");
    QTest::addColumn<QString>("title");
    QTest::newRow("lower case") << "/usr/bin/tollvane"
                                << "tollvane";
    QTest::newRow("extension") << "C:/Tools/Tollvane.exe"
                               << "Tollvane";
    QTest::newRow("upper case") << "/opt/TOLLVANE.EXE"
                                << "Tollvane";
    QTest::newRow("first dot") << "tool.v2.bin"
                               << "tool";
    // The folder has to go before the cut at the dot; in the other order the dot of "v1.5" would
    // end the name.
    QTest::newRow("dot in folder") << "/opt/v1.5/ToolName"
                                   << "Toolname";
    QTest::newRow("no name before dot") << "/opt/.hidden"
                                        << "";
  }
  void applicationTitle() {
    QFETCH(QString, executable);
    QFETCH(QString, title);
    QCOMPARE(ApplicationTitleFor(executable), title);
  }

  void currentExceptionMessage() {
    const auto messageOf = [](auto&& raise) {
      try {
        raise();
      } catch (...) {
        // Called inside the handler because it takes no argument and relies on the exception being
        // handled at that moment.
        return CurrentExceptionMessage();
      }
      // Reached only if raise() returns; the text matches no expected message, so a missing throw
      // fails the comparison.
      return std::string("nothing thrown");
    };
    QCOMPARE(Bytes(messageOf([] { throw EFCreateError("/x/a.dat"); })),
             QByteArray("Cannot create file /x/a.dat"));
    QCOMPARE(Bytes(messageOf([] { throw ECipherException("Invalid file format"); })),
             QByteArray("Invalid file format"));
    QCOMPARE(Bytes(messageOf([] { throw std::runtime_error("out of range"); })),
             QByteArray("out of range"));
    // A thrown value that is no exception object has no text to offer, and the message is empty.
    QCOMPARE(Bytes(messageOf([] { throw 42; })), QByteArray(""));
  }

  // Bytes to box text and back; `back` is what the box then reports.
  void logText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("back");
    const QString paragraph(QChar::ParagraphSeparator);
    const QString lineBreak(QChar::LineSeparator);
    QTest::newRow("CR LF") << QByteArray("# Done ! \r\n") << "# Done ! " + paragraph
                           << QByteArray("# Done ! \r\n");
    // A lone LF becomes a line separator and CR LF a paragraph separator, which keeps the two
    // apart on the way back.
    QTest::newRow("detail with its LF")
        << QByteArray("x >>> bad\n\r\n") << "x >>> bad" + lineBreak + paragraph
        << QByteArray("x >>> bad\n\r\n");
    // A lone CR also ends a paragraph, so it does not survive the round trip: it comes back as CR
    // LF.
    QTest::newRow("lone CR") << QByteArray("a\rb") << "a" + paragraph + "b" << QByteArray("a\r\nb");
    QTest::newRow("CR CR LF") << QByteArray("a\r\r\n") << "a" + paragraph + paragraph
                              << QByteArray("a\r\n\r\n");
    QTest::newRow("UTF-8") << QByteArray("caf\xC3\xA9 \xF0\x9F\x93\x9E")
                           << QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x93\x9E")
                           << QByteArray("caf\xC3\xA9 \xF0\x9F\x93\x9E");
    // A byte that is not valid UTF-8 is shown as the character of the same value, here U+00E9, and
    // comes back as that character's two UTF-8 bytes.
    QTest::newRow("Latin-1") << QByteArray("caf\xE9") << QString::fromUtf8("caf\xC3\xA9")
                             << QByteArray("caf\xC3\xA9");
    QTest::newRow("cut sequence") << QByteArray("a\xC3") << QString::fromUtf8("a\xC3\x83")
                                  << QByteArray("a\xC3\x83");
    // C0 AF would be '/' in two bytes, a form UTF-8 forbids, so each byte stands for itself; the
    // surrogate (U+D800) and U+110000 rows below are refused likewise.
    QTest::newRow("overlong") << QByteArray("\xC0\xAF") << QString::fromUtf8("\xC3\x80\xC2\xAF")
                              << QByteArray("\xC3\x80\xC2\xAF");
    QTest::newRow("surrogate") << QByteArray("\xED\xA0\x80")
                               << QString::fromUtf8("\xC3\xAD\xC2\xA0\xC2\x80")
                               << QByteArray("\xC3\xAD\xC2\xA0\xC2\x80");
    QTest::newRow("above U+10FFFF")
        << QByteArray("\xF4\x90\x80\x80") << QString::fromUtf8("\xC3\xB4\xC2\x90\xC2\x80\xC2\x80")
        << QByteArray("\xC3\xB4\xC2\x90\xC2\x80\xC2\x80");
    // Valid UTF-8 for U+2028, the very character that marks a lone LF in the box. Decoded, it
    // would come back as a line feed, so its bytes are taken singly instead.
    QTest::newRow("encoded line separator")
        << QByteArray("\xE2\x80\xA8") << QString::fromUtf8("\xC3\xA2\xC2\x80\xC2\xA8")
        << QByteArray("\xC3\xA2\xC2\x80\xC2\xA8");
    QTest::newRow("empty") << QByteArray() << QString() << QByteArray();
  }
  void logText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QByteArray, back);
    QCOMPARE(LogBytesToText(bytes.toStdString()), text);
    // Starts from the expected text, not from the result above, so each direction is checked on
    // its own.
    QCOMPARE(Bytes(TextToLogBytes(text)), back);
  }

  // The counts line, in the words of the command line's --summary.
  void countsLine_data() {
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("rejected");
    QTest::addColumn<int>("ending");  // 0 done, 1 stopped, 2 aborted, 3 not synced, 4 done, cut
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("final");
    QTest::newRow("done") << 2 << 0 << 0 << false << "2 files written, 0 lines rejected"
                          << "2 files written, 0 lines rejected, 1 file not written, "
                             "3 files existed";
    QTest::newRow("singular, stopped")
        << 1 << 1 << 1 << false << "1 file written, 1 line rejected"
        << "1 file written, 1 line rejected, 1 file not written, 3 files existed (stopped)";
    QTest::newRow("update, aborted")
        << 0 << 5 << 2 << true << "0 files written, 4 updated, 7 unchanged, 5 lines rejected"
        << "0 files written, 4 updated, 7 unchanged, 5 lines rejected, 1 file not written, "
           "3 files existed (run aborted)";
    QTest::newRow("not synced") << 3 << 0 << 3 << false << "3 files written, 0 lines rejected"
                                << "3 files written, 0 lines rejected, 1 file not written, "
                                   "3 files existed (not synced to disk)";
    QTest::newRow("cut at a Ctrl-Z") << 3 << 0 << 4 << false << "3 files written, 0 lines rejected"
                                     << "3 files written, 0 lines rejected, 1 file not written, "
                                        "3 files existed; an input ends at a Ctrl-Z, the bytes "
                                        "after it ignored";
  }
  void countsLine() {
    QFETCH(int, written);
    QFETCH(int, rejected);
    QFETCH(int, ending);
    QFETCH(bool, update);
    QFETCH(QString, running);
    QFETCH(QString, final);
    // Every count is set in every row, so the rows with update false show that the flag, not a
    // zero, hides the updated and unchanged counts. Ending 2 sets no flag at all, and that alone
    // reads as aborted; ending 3 also leaves Completed false, but its SyncError takes precedence
    // in the text.
    const TGenerationSummary summary{.Completed = ending == 0 || ending == 4,
                                     .FilesWritten = written,
                                     .LinesRejected = rejected,
                                     .FilesFailed = 1,
                                     .FilesExisting = 3,
                                     .FilesUpdated = 4,
                                     .FilesUnchanged = 7,
                                     .SyncError = ending == 3 ? 5 : 0,
                                     .InputsCut = ending == 4 ? 1 : 0,
                                     .Stopped = ending == 1};
    QCOMPARE(QString::fromStdString(RunningCountsText(summary, update)), running);
    QCOMPARE(QString::fromStdString(FinalCountsText(summary, update)), final);
  }

  void plainTextLineFeedIsParagraphEnd() {
    // A plain "\n" in the text counts as a paragraph end and gives CR LF, unlike the line
    // separator, which gives a bare LF.
    QCOMPARE(Bytes(TextToLogBytes(u"a\nb")), QByteArray("a\r\nb"));
  }
};

// Creates no application object, so slots added here cannot use widgets or anything else that
// needs one.
QTEST_APPLESS_MAIN(TAppTextTest)
#include "app_text_test.moc"

// The window's run state alone: what Start, Exit and the end of a run do in
// each phase.
#include <QTest>

#include "app/run_state.h"
#include "tests/app/window_test_support.h"

namespace tollvane::testing {

namespace {

class TRunStateTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row: a sequence of steps (S: Start pressed, C: close asked, E: run
  // ended) and, after each, the action, the phase and the caption, with
  // "close" when the window may close then.
  void steps_data() {
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("start, end") << "SE" << QStringList{"start running Stop", "- idle Start"};
    QTest::newRow("start, stop, press again, end")
        << "SSSE"
        << QStringList{"start running Stop", "stop stopping Stop", "- stopping Stop",
                       "- idle Start"};
    QTest::newRow("close when idle") << "C" << QStringList{"- idle Start close"};
    QTest::newRow("close during a run")
        << "SCE" << QStringList{"start running Stop", "stop stopping Stop", "- idle Start close"};
    QTest::newRow("close while stopping")
        << "SSCCE"
        << QStringList{"start running Stop", "stop stopping Stop", "- stopping Stop",
                       "- stopping Stop", "- idle Start close"};
    QTest::newRow("a close asked for once, not for the next run")
        << "SCESE"
        << QStringList{"start running Stop", "stop stopping Stop", "- idle Start close",
                       "start running Stop", "- idle Start"};
  }
  void steps() {
    QFETCH(QString, steps);
    QFETCH(QStringList, after);
    static const char* const kActions[] = {"-", "start", "stop"};
    static const char* const kPhases[] = {"idle", "running", "stopping"};
    TRunState state;
    QCOMPARE(state.Phase(), rpIdle);
    QStringList seen;
    for (const QChar step : steps) {
      TStartAction action = saNone;
      bool close = false;
      if (step == u'S') action = state.PressStart();
      if (step == u'C') action = state.RequestClose(close);
      if (step == u'E') close = state.RunEnded();
      QString line =
          QStringLiteral("%1 %2 %3")
              .arg(QLatin1StringView(kActions[action]), QLatin1StringView(kPhases[state.Phase()]),
                   QLatin1StringView(state.StartCaption()));
      if (close) line += QStringLiteral(" close");
      QCOMPARE(state.Busy(), state.Phase() != rpIdle);
      seen << line;
    }
    QCOMPARE(seen, after);
  }
};

}  // namespace

std::unique_ptr<QObject> MakeRunStateTest() { return std::make_unique<TRunStateTest>(); }

}  // namespace tollvane::testing

#include "run_state_test.moc"

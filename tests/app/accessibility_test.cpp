// What the window tells assistive technology, through Qt's accessibility
// interfaces (the AT-SPI tree itself: tests/app/accessibility_tree_test.py):
// a name for every control, descriptions, roles, and nothing of the hidden
// prefix box and its label.
#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "app/main_form.h"
#include "tests/app/window_test_support.h"

namespace tollvane::testing {

namespace {

// Turns the window's direct accessible children into one string each and compares them with
// expected rows, first at rest and then in the middle of a run. Children reads the live interfaces
// and Row builds the expected text in the same format, so the two must change together. A
// substituted RunGeneration holds the run open between two gates, which lets the test read a
// steady half-way state before it lets the run end.
class TAccessibilityTest : public TFormTest {
  Q_OBJECT

 private:
  // The window's accessible children, as "role name | description".
  QStringList Children() const {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(form_.get());
    QStringList children;
    for (int i = 0; i < window->childCount(); ++i) {
      QAccessibleInterface* child = window->child(i);
      QString line =
          QStringLiteral("%1 %2").arg(int(child->role())).arg(child->text(QAccessible::Name));
      const QString description = child->text(QAccessible::Description);
      // Added only when there is one, so an expected row without " | " also demands that the
      // control has no description.
      if (!description.isEmpty()) line += " | " + description;
      if (child->state().disabled) line += " [disabled]";
      // The parent must find the child at the index it was read from; no row in atStart carries
      // this mark, so a mismatch fails that comparison.
      if (window->indexOfChild(child) != i) line += " [not at its index]";
      children << line;
    }
    return children;
  }
  static QString Row(QAccessible::Role role, const QString& name) {
    return QStringLiteral("%1 %2").arg(int(role)).arg(name);
  }

 private slots:
  void everyControlHasAName() {
    using R = QAccessible::Role;
    const QStringList atStart = {
        Row(R::StaticText, QString::fromUtf8("Please Select MAC file\xEF\xBC\x9A")),
        Row(R::EditableText, "MAC list file"),
        Row(R::StaticText, QString::fromUtf8("Please Select Standard file\xEF\xBC\x9A")),
        Row(R::EditableText, "Standard configuration file"),
        Row(R::Button, "Browse for the MAC list file"),
        Row(R::Button, "Browse for the standard configuration file"),
        Row(R::Button, "Start"),
        Row(R::Button, "Exit"),
        Row(R::EditableText, "Log") +
            " | Every rejected line of the MAC list and the end of each run",
        Row(R::EditableText, "Key") + " | (8 characters /  Current is default key)",
        Row(R::StaticText, "Encryption Key :"),
        Row(R::StaticText, "(8 characters /  Current is default key)"),
        Row(R::Grouping, "Encryption"),
        Row(R::RadioButton, "DES Encryption"),
        Row(R::RadioButton, "RC4 Encryption"),
        Row(R::RadioButton, "No Encryption"),
        Row(R::CheckBox, "Update changed files") +
            " | Start replaces the device files whose bytes differ and leaves equal ones",
    };
    // Equality covers order and number as well as text: a further child, or two that swap places,
    // fails here.
    QCOMPARE(Children(), atStart);

    // At Start the progress band joins, Start becomes Stop, the inputs of the
    // run are disabled.
    TGate entered, release;
    // Must run off the window's thread: release.Wait() would otherwise block the click below, and
    // the snapshot could not be taken.
    form_->RunGeneration = [&](const TRunRequest&, TGenerationLog&, TGenerationObserver&) {
      entered.Open();
      release.Wait();
      return TGenerationSummary{.Completed = true};
    };
    QTest::mouseClick(form_->Button3, Qt::LeftButton);
    QTRY_VERIFY(entered.IsOpen());
    const QStringList during = Children();
    QCOMPARE(during.size(), atStart.size() + 2);
    QVERIFY(during.contains(Row(R::ProgressBar, "Progress") + " | The share of the MAC list read"));
    QVERIFY(during.contains(Row(R::StaticText, "0 files written, 0 lines rejected")));
    QVERIFY(during.contains(Row(R::Button, "Stop")));
    QVERIFY(during.contains(Row(R::Button, "Browse for the MAC list file") + " [disabled]"));
    QVERIFY(during.contains(Row(R::RadioButton, "DES Encryption") + " [disabled]"));
    // contains matches whole strings, so this row without " [disabled]" shows that Exit stays
    // enabled during the run.
    QVERIFY(during.contains(Row(R::Button, "Exit")));
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form_->ProgressBar1);
    QVERIFY(bar->valueInterface() != nullptr);
    QCOMPARE(bar->valueInterface()->maximumValue().toInt(), 1000);
    release.Open();
    QVERIFY(WaitForRunEnd(*form_));
    // The substitute reports nothing to its observer, so the full 1000 comes from the form itself
    // once the run has completed.
    QCOMPARE(bar->valueInterface()->currentValue().toInt(), 1000);
  }
};

}  // namespace

std::unique_ptr<QObject> MakeAccessibilityTest() { return std::make_unique<TAccessibilityTest>(); }

}  // namespace tollvane::testing

#include "accessibility_test.moc"

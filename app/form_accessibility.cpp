/*
 * Gives the main window's controls their accessible texts and supplies the object through which a
 * screen reader walks them. Qt asks the installed factory for an interface by class name, and the
 * one made for the form works out its children afresh from the widget tree on each query. The
 * texts are set on the widgets themselves, so they do not depend on the factory.
 */
#include "app/form_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include "app/log_box.h"
#include "app/main_form.h"

namespace tollvane {

namespace {

// The main window, whose children are those of its controls not hidden.
class TFormInterface : public QAccessibleWidget {
 public:
  explicit TFormInterface(QWidget* form) : QAccessibleWidget(form, QAccessible::Window) {}

  // An index holds only until a control is hidden or shown, since the list is rebuilt at each
  // call.
  int childCount() const override { return static_cast<int>(Shown().size()); }
  QAccessibleInterface* child(int index) const override {
    const QList<QWidget*> shown = Shown();
    return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index])
                                              : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    if (child == nullptr) return -1;
    // An object that is not a widget casts to null, which the list does not contain, so the answer
    // is -1.
    return static_cast<int>(Shown().indexOf(qobject_cast<QWidget*>(child->object())));
  }

 private:
  QList<QWidget*> Shown() const {
    QList<QWidget*> shown;
    for (QObject* child : widget()->children()) {
      auto* control = qobject_cast<QWidget*>(child);
      // Tests isHidden, not isVisible: a control of a window not yet shown is not visible, though
      // nobody hid it. Dialogs parented to the form are windows and are left out.
      if (control != nullptr && !control->isWindow() && !control->isHidden()) shown.append(control);
    }
    return shown;
  }
};

QAccessibleInterface* FormFactory(const QString& className, QObject* object) {
  // Null for other classes lets Qt go on to its other factories.
  if (className == QLatin1StringView(TForm1::staticMetaObject.className()) && object != nullptr &&
      object->isWidgetType()) {
    return new TFormInterface(static_cast<QWidget*>(object));
  }
  return nullptr;
}

}  // namespace

void NameForScreenReaders(TForm1& form) {
  form.Edit1->setAccessibleName(QStringLiteral("MAC list file"));
  form.Edit3->setAccessibleName(QStringLiteral("Standard configuration file"));
  form.Edit2->setAccessibleName(QStringLiteral("File prefix"));
  form.Edit4->setAccessibleName(QStringLiteral("Key"));
  // Copies the label's text as it is now, so the captions must be set before this function is
  // called.
  form.Edit4->setAccessibleDescription(form.Label5->text());
  // Both buttons may show the same short caption, so each name says which file it is for.
  form.Button1->setAccessibleName(QStringLiteral("Browse for the MAC list file"));
  form.Button2->setAccessibleName(QStringLiteral("Browse for the standard configuration file"));
  form.Memo1->setAccessibleName(QStringLiteral("Log"));
  form.Memo1->setAccessibleDescription(
      QStringLiteral("Every rejected line of the MAC list and the end of each run"));
  // The cast gives the list one element type, as its members are radio buttons, a check box and a
  // push button.
  for (QAbstractButton* option : {static_cast<QAbstractButton*>(form.RadioButton1),
                                  static_cast<QAbstractButton*>(form.RadioButton2),
                                  static_cast<QAbstractButton*>(form.RadioButton3),
                                  static_cast<QAbstractButton*>(form.CheckBox1),
                                  static_cast<QAbstractButton*>(form.Button4)}) {
    option->setAccessibleName(option->text());
  }
  form.CheckBox1->setAccessibleDescription(
      QStringLiteral("Start replaces the device files whose bytes differ and leaves equal ones"));
  form.RadioGroup1->setAccessibleName(form.RadioGroup1->title());
  form.ProgressBar1->setAccessibleName(QStringLiteral("Progress"));
  form.ProgressBar1->setAccessibleDescription(QStringLiteral("The share of the MAC list read"));
  // Start's name is its caption, which turns into "Stop" during a run; the
  // labels' names are their captions.
}

void InstallFormAccessibility() {
  // The static's initializer runs once, so a repeated call does not install the factory again.
  static const bool installed = [] {
    QAccessible::installFactory(FormFactory);
    return true;
  }();
  (void)installed;
}

}  // namespace tollvane

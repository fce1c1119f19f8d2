// The window tests run under the program's own application object, so that
// exceptions reach the error box as they do in the program.
#include <QTest>

#include "app/application.h"
#include "tests/app/window_test_support.h"

int main(int argc, char** argv) {
  tollvane::test::EmptySettingsFolder();
  tollvane::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  int failures = 0;
  for (const auto& make : {tollvane::test::MakeFormLayoutTest, tollvane::test::MakeStartTest,
                           tollvane::test::MakeBrowseTest, tollvane::test::MakeLogBoxTest}) {
    const std::unique_ptr<QObject> test = make();
    failures += QTest::qExec(test.get(), argc, argv);
  }
  return failures == 0 ? 0 : 1;
}

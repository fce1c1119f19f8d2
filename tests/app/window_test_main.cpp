// The window tests run under the program's own application object, so that
// exceptions reach the error box as they do in the program.
//
//   tollvane_window_tests                    every test class in turn
//   tollvane_window_tests -classes           the names of the test classes
//   tollvane_window_tests CLASS [OPTION...]  one class, with Qt Test's options
//                                            and function names
#include <QTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "app/application.h"
#include "tests/app/window_test_support.h"

namespace {

// The name of a test class without its namespaces.
const char* ClassName(const QObject& test) {
  const char* name = test.metaObject()->className();
  const char* last = std::strrchr(name, ':');
  return last != nullptr ? last + 1 : name;
}

}  // namespace

int main(int argc, char** argv) {
  tollvane::testing::EmptySettingsFolder();
  tollvane::TApplication application(argc, argv);
  application.setQuitOnLastWindowClosed(false);
  std::vector<std::unique_ptr<QObject>> tests;
  for (const auto& make : {tollvane::testing::MakeFormLayoutTest, tollvane::testing::MakeStartTest,
                           tollvane::testing::MakeBrowseTest, tollvane::testing::MakeLogBoxTest,
                           tollvane::testing::MakeRunTest, tollvane::testing::MakeRunStateTest,
                           tollvane::testing::MakeAccessibilityTest}) {
    tests.push_back(make());
  }
  if (argc > 1 && std::strcmp(argv[1], "-classes") == 0) {
    for (const auto& test : tests) std::printf("%s\n", ClassName(*test));
    return 0;
  }
  if (argc > 1 && argv[1][0] != '-') {
    for (const auto& test : tests) {
      if (std::strcmp(argv[1], ClassName(*test)) != 0) continue;
      argv[1] = argv[0];  // Qt Test takes the first argument for the program's name
      return QTest::qExec(test.get(), argc - 1, argv + 1);
    }
    std::fprintf(stderr, "%s: no test class %s (-classes lists them)\n", argv[0], argv[1]);
    return 2;
  }
  int failures = 0;
  for (const auto& test : tests) failures += QTest::qExec(test.get(), argc, argv);
  return failures == 0 ? 0 : 1;
}

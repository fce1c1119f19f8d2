// tollvane: the window. Takes no arguments; always ends with status 0.
#include <memory>

#include "app/application.h"
#include "app/main_form.h"
#include "platform/core_dumps.h"

int main(int argc, char** argv) {
  // Keys and passwords pass through this process: no core file may hold them.
  tollvane::DisableCoreDumps();
  tollvane::TApplication application(argc, argv);
  std::unique_ptr<tollvane::TForm1> form;
  try {
    form = std::make_unique<tollvane::TForm1>();
    tollvane::Form1 = form.get();
    form->show();
    application.exec();
  } catch (...) {
    // Raised while the window was built or first shown: show it, then end.
    tollvane::ShowExceptionBox(tollvane::CurrentExceptionMessage());
  }
  tollvane::Form1 = nullptr;
  return 0;
}

// What a screen reader finds of the main window: every control by a name of
// its own (and a description where the caption alone does not tell enough),
// and nothing of the controls that are hidden, the prefix box and its label.
//
// `NameForScreenReaders` gives each control its name and description;
// `InstallFormAccessibility` makes the window's accessible children its
// controls that are not hidden (once per program, before the window is shown).
#pragma once

namespace tollvane {

class TForm1;

void NameForScreenReaders(TForm1& form);
void InstallFormAccessibility();

}  // namespace tollvane

// The key box's text at start-up: the `DefaultKey` setting
// (generator/default_key.h). A settings file that cannot be used is shown in
// the error box, naming the file and the reason, and the key box starts
// empty, never with the preset, so that the user types the key.
#pragma once

#include <string>

#include <QString>

namespace tollvane {

// The default key as key box text (each byte one Latin-1 character); after
// an error box, "", with the box's message in `error` (else it is emptied).
QString DefaultKeyForKeyBox(std::string& error);

}  // namespace tollvane

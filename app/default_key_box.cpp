/*
 * Turns a failed load of the default key into an error box, a message for the caller and an empty
 * key box text.
 */
#include "app/default_key_box.h"

#include "app/application.h"
#include "generator/default_key.h"

namespace tollvane {

QString DefaultKeyForKeyBox(std::string& error) {
  error.clear();
  const std::string path = DefaultKeySettingsPath();
  const TDefaultKey key = LoadDefaultKey(path);
  if (key.Ok()) return QString::fromLatin1(key.Key);
  error = "The settings file " + path + " cannot be used: " + key.Error +
          ". Type the key into the key box";
  ShowExceptionBox(error);
  return {};
}

}  // namespace tollvane

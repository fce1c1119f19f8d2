// --diff: what a run with --update changes, shown before (check) or as
// (generate) it is done. A store that wraps the run's own and, for each device
// file it creates or replaces, writes to standard output the unified diff of
// the file's plain text (generator/text_diff.h): from nothing for a new file,
// from the old file's text for a replaced one, the old file decrypted with
// the run's method and key. Where the old file cannot be decrypted so, one
// line says it instead. Files left as they were show nothing.
//
// The secrets are masked unless `showSecrets`; on a terminal the control
// characters of the texts show as \xHH (cli/terminal_text.h) and, unless
// NO_COLOR is set, the diff is coloured.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "generator/device_file_store.h"
#include "generator/generation_settings.h"

namespace tollvane::cli {

class TDiffingStore final : public TDeviceFileStore {
 public:
  TDiffingStore(std::unique_ptr<TDeviceFileStore> store, const TGenerationSettings& settings,
                bool showSecrets, std::FILE* out = stdout);

  bool Exists(const TDeviceFileName& name) override { return store_->Exists(name); }
  TWriteOutcome Publish(const TDeviceFileName& name, std::string_view bytes) override;
  bool PublishFindsExisting() const override { return store_->PublishFindsExisting(); }
  void SetFilePermissions(unsigned permissions, long group) override {
    store_->SetFilePermissions(permissions, group);
  }
  int Sync() override { return store_->Sync(); }
  const THandledDeviceFiles* Handled() const override { return store_->Handled(); }

 private:
  // The plain text of device file bytes; false when they are not the run's
  // method under its key, with the reason in `reason`.
  bool PlainText(std::string& bytes, std::string& reason) const;
  void Show(const std::string& path, const std::string* old, std::string_view bytes);

  std::unique_ptr<TDeviceFileStore> store_;
  TEncryptionMethod method_;
  std::string keyText_;
  bool showSecrets_;
  std::FILE* out_;
  bool terminal_;
  bool colour_;
};

}  // namespace tollvane::cli

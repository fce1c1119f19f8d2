#include "generator/device_file_name.h"

#include "generator/mac_list_parser.h"
#include "platform/new_file.h"

namespace tollvane {

namespace {

constexpr std::size_t kMacDigits = 12;
constexpr std::string_view kExtension = ".dat";

void AppendName(std::string& path, std::string_view FilePrefix, std::string_view MacAddress) {
  path.append(FilePrefix);
  path.append(MacAddress);
  path.append(kExtension);
}

}  // namespace

std::string BuildOutputPath(std::string_view TemplatePath, std::string_view FilePrefix,
                            std::string_view MacAddress) {
  std::string path(FolderOf(TemplatePath));
  AppendName(path, FilePrefix, MacAddress);
  return path;
}

std::string OutputFolderOf(const TGenerationSettings& Settings) {
  if (Settings.OutputFolder.empty()) return std::string(FolderOf(Settings.TemplatePath));
  std::string folder = Settings.OutputFolder;
  if (!IsFolderDivider(folder.back())) folder.push_back('/');
  return folder;
}

std::string BuildOutputPath(const TGenerationSettings& Settings, std::string_view MacAddress) {
  std::string path = OutputFolderOf(Settings);
  AppendName(path, Settings.FilePrefix, MacAddress);
  return path;
}

TDeviceFileFolder DeviceFileFolderOf(const TGenerationSettings& Settings) {
  const std::string_view prefixFolder = FolderOf(Settings.FilePrefix);
  return {OutputFolderOf(Settings) + std::string(prefixFolder),
          Settings.FilePrefix.substr(prefixFolder.size())};
}

std::string_view MacAddressOfName(std::string_view name, std::string_view NamePrefix) {
  if (name.size() != NamePrefix.size() + kMacDigits + kExtension.size()) return {};
  if (!name.starts_with(NamePrefix) || !name.ends_with(kExtension)) return {};
  const std::string_view mac = name.substr(NamePrefix.size(), kMacDigits);
  return IsHexMac(mac) ? mac : std::string_view();
}

TNameRule THandledDeviceFiles::RuleOf(const std::string& path) const {
  const std::string_view folder = FolderOf(path);
  if (!probed_ || folder != folder_) {
    folder_ = folder;
    rule_ = NameRuleOf(folder_);
    probed_ = true;
  }
  return rule_;
}

bool THandledDeviceFiles::MacKey(const std::string& path, std::uint64_t& key) const {
  if (path.size() < kMacDigits + kExtension.size() || !path.ends_with(kExtension)) return false;
  const std::string_view head(path.data(), path.size() - kMacDigits - kExtension.size());
  if (!PackMacAddress(std::string_view(path).substr(head.size(), kMacDigits), key)) return false;
  const TNameRule rule = RuleOf(path);
  if (!headKnown_) {
    head_ = head;
    headKnown_ = true;
  } else if (head != head_ && FileNameKey(head, rule) != FileNameKey(head_, rule)) {
    return false;
  }
  if (rule == nrFoldsCase) key = FoldedKey(key);
  return true;
}

void THandledDeviceFiles::Add(const std::string& path) {
  std::uint64_t key = 0;
  if (MacKey(path, key)) {
    macs_.Insert(key);
  } else {
    names_.insert(FileNameKey(path, RuleOf(path)));
  }
  TFileIdentity identity;
  if (kind_ == hkOnDisk && IdentifyFile(path, identity) == 0) files_.insert(identity);
}

bool THandledDeviceFiles::Contains(const std::string& path) const {
  std::uint64_t key = 0;
  if (MacKey(path, key) ? macs_.Find(key) != nullptr
                        : names_.contains(FileNameKey(path, RuleOf(path)))) {
    return true;
  }
  if (kind_ != hkOnDisk || files_.empty()) return false;
  TFileIdentity identity;
  return IdentifyFile(path, identity) == 0 && files_.contains(identity);
}

}  // namespace tollvane

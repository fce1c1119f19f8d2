/*
 * Builds the paths of device files, recognises such paths, and keeps the set of those a run has
 * handled or named. In THandledDeviceFiles, Add and Name store through Mark, while Contains and
 * Named look up through MarksOf. Both ask KeyOf whether a name goes by its packed address or by
 * its whole path, so storing and looking up take the same decision.
 */
#include "generator/device_file_name.h"

#include <utility>

#include "generator/mac_list_parser.h"
#include "platform/file_names.h"
#include "platform/same_file.h"

namespace tollvane {

namespace {

constexpr std::size_t kMacDigits = 12;
constexpr std::string_view kExtension = ".dat";

void AppendName(std::string& path, std::string_view filePrefix, std::string_view macAddress) {
  path.append(filePrefix);
  path.append(macAddress);
  path.append(kExtension);
}

}  // namespace

std::string BuildOutputPath(std::string_view templatePath, std::string_view filePrefix,
                            std::string_view macAddress) {
  std::string path(FolderOf(templatePath));
  AppendName(path, filePrefix, macAddress);
  return path;
}

std::string OutputFolderOf(const TGenerationSettings& settings) {
  if (settings.OutputFolder.empty()) return std::string(FolderOf(settings.TemplatePath));
  std::string folder = settings.OutputFolder;
  if (!IsFolderDivider(folder.back())) folder.push_back('/');
  return folder;
}

std::string BuildOutputPath(const TGenerationSettings& settings, std::string_view macAddress) {
  std::string path = OutputFolderOf(settings);
  AppendName(path, settings.FilePrefix, macAddress);
  return path;
}

TDeviceFileFolder DeviceFileFolderOf(const TGenerationSettings& settings) {
  const std::string_view prefixFolder = FolderOf(settings.FilePrefix);
  // With output folder "out" and prefix "sub/p-" this gives the folder "out/sub/" and the name
  // prefix "p-".
  return {OutputFolderOf(settings) + std::string(prefixFolder),
          settings.FilePrefix.substr(prefixFolder.size())};
}

std::string_view MacAddressOfName(std::string_view name, std::string_view namePrefix) {
  // The exact length is checked first, so the digits can be cut out by position: with prefix "p-"
  // a name has 2 + 12 + 4 = 18 characters. The result is a view into `name`.
  if (name.size() != namePrefix.size() + kMacDigits + kExtension.size()) return {};
  if (!name.starts_with(namePrefix) || !name.ends_with(kExtension)) return {};
  const std::string_view mac = name.substr(namePrefix.size(), kMacDigits);
  return IsHexMac(mac) ? mac : std::string_view();
}

bool MayBeDeviceFileOf(const TGenerationSettings& settings, const std::string& path) {
  const TDeviceFileFolder where = DeviceFileFolderOf(settings);
  const std::string_view folder = FolderOf(path);
  if (!NameOneFile(FolderName(folder), FolderName(where.Folder))) return false;
  const TNameRule rule = NameRuleOf(where.Folder);
  const std::string name = FileNameKey(std::string_view(path).substr(folder.size()), rule);
  const std::string prefix = FileNameKey(where.NamePrefix, rule);
  const std::string extension = FileNameKey(kExtension, rule);
  // The length test keeps prefix and extension from overlapping and the subtraction below from
  // wrapping. Lengths are those of the keys, not of the raw names, since the keys are what is
  // compared.
  if (name.size() < prefix.size() + extension.size() || !name.starts_with(prefix) ||
      !name.ends_with(extension)) {
    return false;
  }
  const std::string_view mac =
      std::string_view(name).substr(prefix.size(), name.size() - prefix.size() - extension.size());
  return mac.size() <= kMacDigits && IsHexMac(mac);
}

TDeviceFileName::TDeviceFileName(std::string path) : Path(std::move(path)) {
  if (Path.size() < kMacDigits + kExtension.size() || !Path.ends_with(kExtension)) return;
  // For "out/p-" with 12 digits and ".dat", 22 - 12 - 4 leaves a head of 6. A shorter path has
  // returned above, as the subtraction would wrap.
  const std::size_t head = Path.size() - kMacDigits - kExtension.size();
  if (PackMacAddress(std::string_view(Path).substr(head, kMacDigits), MacKey)) FolderSize = head;
}

std::string DeviceFileHead(const TGenerationSettings& settings) {
  return OutputFolderOf(settings) + settings.FilePrefix;
}

void BuildDeviceFileName(std::string_view head, std::string_view macAddress,
                         TDeviceFileName& name) {
  name.Path.assign(head);
  AppendName(name.Path, "", macAddress);
  name.FolderSize = head.size();
  // `name` is reused from one entry to the next, so the key is set to 0 here rather than left to
  // hold an earlier address.
  if (!PackMacAddress(macAddress, name.MacKey)) name.MacKey = 0;
}

TNameRule THandledDeviceFiles::RuleOf(const std::string& path) const {
  const std::string_view folder = FolderOf(path);
  // The working directory is the empty folder, which equals the initial folder_; probed_ tells it
  // from no folder looked up yet.
  if (!probed_ || folder != folder_) {
    folder_ = folder;
    rule_ = NameRuleOf(folder_);
    probed_ = true;
  }
  return rule_;
}

bool THandledDeviceFiles::KeyOf(const TDeviceFileName& name, std::uint64_t& key) const {
  if (name.MacKey == 0) return false;
  const std::string_view head = name.Folder();
  const TNameRule rule = RuleOf(name.Path);
  // The first name with a key fixes the head for good, even when it comes from a lookup. Keys
  // carry no folder, so a name under another head must be kept whole, or equal addresses in two
  // folders would count as one file.
  if (!headKnown_) {
    head_ = head;
    headKnown_ = true;
  } else if (head != head_ && FileNameKey(head, rule) != FileNameKey(head_, rule)) {
    return false;
  }
  key = rule == nrFoldsCase ? FoldedKey(name.MacKey) : name.MacKey;
  return true;
}

void THandledDeviceFiles::Mark(const TDeviceFileName& name, std::uint64_t marks) {
  std::uint64_t key = 0;
  if (!KeyOf(name, key)) {
    names_[FileNameKey(name.Path, RuleOf(name.Path))] |= marks;
  } else if (std::uint64_t* kept = macs_.Find(key)) {
    *kept |= marks;
  } else {
    // The marks sit in bits that the table's mask leaves out, so the bare key still finds this
    // entry. Name stores 4; a later Add turns it into 6 in place.
    macs_.Insert(key | marks);
  }
}

std::uint64_t THandledDeviceFiles::MarksOf(const TDeviceFileName& name) const {
  std::uint64_t key = 0;
  if (!KeyOf(name, key)) {
    const auto kept = names_.find(FileNameKey(name.Path, RuleOf(name.Path)));
    return kept == names_.end() ? 0 : kept->second;
  }
  const std::uint64_t* kept = macs_.Find(key);
  return kept == nullptr ? 0 : *kept & (kHandled | kNamed);
}

void THandledDeviceFiles::Add(const TDeviceFileName& name) {
  Mark(name, kHandled | kNamed);
  TFileIdentity identity;
  // The file must already stand at its path to be identified; if that fails, the name alone is
  // remembered.
  if (kind_ == hkOnDisk && IdentifyFile(name.Path, identity) == 0) files_.insert(identity);
}

void THandledDeviceFiles::Name(const TDeviceFileName& name) { Mark(name, kNamed); }

bool THandledDeviceFiles::Named(const TDeviceFileName& name) const { return MarksOf(name) != 0; }

bool THandledDeviceFiles::Contains(const TDeviceFileName& name) const {
  // A name only listed has mark 4, not 2, and so is not contained by name. The disk is asked last,
  // and only once some file has been identified.
  if ((MarksOf(name) & kHandled) != 0) return true;
  if (kind_ != hkOnDisk || files_.empty()) return false;
  TFileIdentity identity;
  return IdentifyFile(name.Path, identity) == 0 && files_.contains(identity);
}

}  // namespace tollvane

// The inputs of one generation run, fixed for the run.
#pragma once

#include <string>

#include "crypto/device_file.h"
#include "platform/file_access.h"

namespace tollvane {

struct TGenerationSettings {
  std::string TemplatePath;
  std::string MacListPath;
  std::string FilePrefix;
  std::string KeyText;  // passed on to the cipher unchanged
  TEncryptionMethod Method = kDefaultMethod;
  std::string OutputFolder{};  // where the device files go; empty: the folder of TemplatePath
  bool MacListFromStandardInput = false;  // read the list from standard input; the path names it
  // Threads that build, encrypt and write device files beside the run's own,
  // which names them in list order: -1 for the default (one fewer than the
  // processors, at most 4, and 8 for DES: generation_run.cpp), 0 for none.
  int Workers = -1;
  // The bits and group an administrator names for the device files (the
  // command line's --mode and --group), in place of those the run gives.
  TGivenAccess GivenAccess{};
};

}  // namespace tollvane

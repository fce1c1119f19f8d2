// A command line made ready for execv before a fork, so that the child
// allocates nothing between fork and exec (the parent may run threads).
#pragma once

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace tollvane::testing {

class TExecCommand {
 public:
  // `words`: the program's path, then its arguments.
  explicit TExecCommand(std::vector<std::string> words) : words_(std::move(words)) {
    for (std::string& word : words_) argv_.push_back(word.data());
    argv_.push_back(nullptr);
  }
  TExecCommand(const TExecCommand&) = delete;
  TExecCommand& operator=(const TExecCommand&) = delete;

  // In the child: becomes the program, or exits with 127.
  [[noreturn]] void Exec() const {
    ::execv(argv_[0], argv_.data());
    ::_exit(127);
  }

 private:
  std::vector<std::string> words_;
  std::vector<char*> argv_;
};

}  // namespace tollvane::testing

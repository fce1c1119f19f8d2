// The template of a run, read once and kept for every device: its text with
// CR LF line ends, and the same text cut behind each line holding
// "ph1Realm1Active" (exact case, anywhere in the line), where a comma-format
// entry's account lines go.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "generator/text_file.h"

namespace tollvane {

// The most bytes a template file may hold.
inline constexpr std::size_t kMaxTemplateBytes = std::size_t{16} << 20;

class TTemplateText {
 public:
  // Reads the template as text. 0, or the system's error number when it
  // cannot be opened or read (ReadTextFile): EINVAL when it is no regular
  // file, EFBIG when it is larger than kMaxTemplateBytes.
  int Load(const std::string& path);
  // Where a Ctrl-Z cut the text Load read (ReadTextFile).
  const TCtrlZCut& CtrlZCut() const { return cut_; }
  // Takes `text` as the template's text as read (CR bytes already dropped).
  void Assign(std::string_view text);

  // The text with CR LF line ends, cut behind each line holding "ph1Realm1Active":
  // the account lines go between consecutive pieces. The pieces are views
  // into Text(): a template of many such lines costs one offset a line.
  std::size_t PieceCount() const { return cuts_.size() + 1; }
  std::string_view Piece(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : cuts_[index - 1];
    const std::size_t end = index < cuts_.size() ? cuts_[index] : text_.size();
    return std::string_view(text_).substr(begin, end - begin);
  }
  const std::string& Text() const { return text_; }  // the whole text, CR LF line ends

 private:
  std::vector<std::size_t> cuts_;  // where each piece but the last ends, in text_
  std::string text_;
  TCtrlZCut cut_;
};

}  // namespace tollvane

/*
 * Converts a template line by line to CR LF ends, noting the offsets that Piece later cuts at.
 */
#include "generator/template_text.h"

#include "generator/text_file.h"

namespace tollvane {

namespace {

constexpr std::string_view kAccountKey = "ph1Realm1Active";

}  // namespace

int TTemplateText::Load(const std::string& path) {
  std::string text;
  // On an error the text and cuts held before stay.
  if (const int error = ReadTextFile(path, text, kMaxTemplateBytes, &cut_)) return error;
  Assign(text);
  return 0;
}

// `text` must not be a view into text_, which is cleared before `text` is read.
void TTemplateText::Assign(std::string_view text) {
  cuts_.clear();
  text_.clear();
  text_.reserve(text.size() + text.size() / 16);
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t lineEnd = text.find('\n', lineStart);
    lineEnd = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    AppendAsCrLf(text_, line);
    // Taken after the append, so the offset counts the added CRs and falls behind the line.
    if (line.find(kAccountKey) != std::string_view::npos) cuts_.push_back(text_.size());
    lineStart = lineEnd;
  }
}

}  // namespace tollvane

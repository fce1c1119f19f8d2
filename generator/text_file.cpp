#include "generator/text_file.h"

namespace tollvane {

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kReadChunk = 64 * 1024;

// Drops the CR bytes of `bytes[from..]` in place; returns the new size, and
// cuts at a Ctrl-Z, setting `sawCtrlZ`.
std::size_t CleanText(std::string& bytes, std::size_t from, bool& sawCtrlZ) {
  const std::size_t z = bytes.find(kCtrlZ, from);
  std::size_t end = bytes.size();
  if (z != std::string::npos) {
    end = z;
    sawCtrlZ = true;
  }
  std::size_t out = from;
  for (std::size_t in = from; in < end; ++in) {
    if (bytes[in] != '\r') bytes[out++] = bytes[in];
  }
  return out;
}

}  // namespace

int ReadTextFile(const std::string& path, std::string& text, std::size_t limit) {
  text.clear();
  int error = 0;
  const TFileHandle file = OpenRegularFileForReading(path, error);
  if (error == 0) error = ReadToEnd(file.Get(), text, limit);
  if (error != 0) {
    text.clear();
    return error;
  }
  bool sawCtrlZ = false;
  text.resize(CleanText(text, 0, sawCtrlZ));
  return 0;
}

void AppendAsCrLf(std::string& out, std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      out.append(text.substr(start));
      return;
    }
    out.append(text.substr(start, lf - start));
    out.append("\r\n");
    start = lf + 1;
  }
}

TTextLineReader::TTextLineReader(std::size_t maxLineLength) : maxLineLength_(maxLineLength) {}

bool TTextLineReader::Open(const std::string& path) {
  file_ = OpenForReading(path, error_);
  TFileInfo info;
  if (error_ == 0 && InspectFile(file_.Get(), info) == 0 && !info.IsFolder && info.Size > 0) {
    size_ = static_cast<std::uint64_t>(info.Size);
  }
  return error_ == 0;
}

bool TTextLineReader::OpenStandardInput() {
  file_ = tollvane::OpenStandardInput(error_);
  return error_ == 0;
}

// Reads the next chunk behind the unread bytes. False at the end of the data.
bool TTextLineReader::Fill() {
  if (eof_ || error_ != 0) return false;
  if (begin_ > 0) {
    buffer_.erase(0, begin_);
    begin_ = 0;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  std::size_t n = 0;
  error_ = ReadSome(file_.Get(), buffer_.data() + old, kReadChunk, n);
  buffer_.resize(old + n);
  bytesRead_ += n;
  if (n == 0) {
    eof_ = true;
    return false;
  }
  buffer_.resize(CleanText(buffer_, old, eof_));
  return true;
}

TTextLineReader::TResult TTextLineReader::Next(std::string& line) {
  line.clear();
  bool tooLong = false;
  std::size_t scanned = begin_;
  for (;;) {
    const std::size_t lf = buffer_.find('\n', scanned);
    if (lf != std::string::npos) {
      if (!tooLong && lf - begin_ > maxLineLength_) tooLong = true;
      if (!tooLong) line.assign(buffer_, begin_, lf + 1 - begin_);
      begin_ = lf + 1;
      return tooLong ? lrTooLong : lrLine;
    }
    if (buffer_.size() - begin_ > maxLineLength_) {
      // Too long already: forget what is held and look for the line's end.
      tooLong = true;
      buffer_.clear();
      begin_ = 0;
    }
    const std::size_t pending = buffer_.size() - begin_;
    if (!Fill()) {
      if (error_ != 0) return lrError;
      if (tooLong) {
        buffer_.clear();
        begin_ = 0;
        return lrTooLong;
      }
      if (begin_ == buffer_.size()) return lrEnd;
      line.assign(buffer_, begin_, std::string::npos);
      begin_ = buffer_.size();
      return lrLine;
    }
    scanned = begin_ + pending;  // Fill() moved the unread bytes to the front
  }
}

}  // namespace tollvane

#include "generator/text_file.h"

#include <algorithm>

namespace tollvane {

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kReadChunk = 64 * 1024;

// True when `bytes` hold any byte other than a line end or a Ctrl-Z.
bool HoldsText(std::string_view bytes) {
  return std::any_of(bytes.begin(), bytes.end(),
                     [](char c) { return c != '\r' && c != '\n' && c != kCtrlZ; });
}

}  // namespace

int ReadTextFile(const std::string& path, std::string& text, std::size_t limit, TCtrlZCut* cut) {
  text.clear();
  if (cut != nullptr) *cut = {};
  int error = 0;
  const TFileHandle file = OpenRegularFileForReading(path, error);
  if (error == 0) error = ReadToEnd(file.Get(), text, limit);
  if (error != 0) {
    text.clear();
    return error;
  }
  const std::size_t z = text.find(kCtrlZ);
  if (z != std::string::npos) {
    const std::string_view after = std::string_view(text).substr(z + 1);
    if (cut != nullptr && HoldsText(after)) *cut = {z + 1, after.size()};
    text.resize(z);
  }
  std::erase(text, '\r');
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

// Drops the CR bytes of buffer_[from, end) in place and returns the new end,
// marking where a CR stood inside a line: one not followed, after any further
// CRs, by an LF. CRs at the end of the data wait for the next chunk.
std::size_t TTextLineReader::Clean(std::size_t from, std::size_t end) {
  std::size_t out = from;
  for (std::size_t in = from; in < end; ++in) {
    const char c = buffer_[in];
    if (c == '\r') {
      if (!pendingCR_) pendingCRAt_ = base_ + out;
      pendingCR_ = true;
      continue;
    }
    if (pendingCR_ && c != '\n' && (crMarks_.empty() || crMarks_.back() < lineStart_)) {
      crMarks_.push_back(pendingCRAt_);
    }
    pendingCR_ = false;
    buffer_[out++] = c;
    if (c == '\n') lineStart_ = base_ + out;
  }
  return out;
}

// Takes the marks of the line [lineStart, lineEnd) of the text as read.
void TTextLineReader::TakeCRMarks(std::uint64_t lineStart, std::uint64_t lineEnd) {
  while (!crMarks_.empty() && crMarks_.front() < lineEnd) {
    if (crMarks_.front() >= lineStart) lineHeldCR_ = true;
    crMarks_.pop_front();
  }
}

// Reads the next chunk behind the unread bytes. False at the end of the data.
bool TTextLineReader::Fill() {
  if (eof_ || error_ != 0) return false;
  if (begin_ > 0) {
    buffer_.erase(0, begin_);
    base_ += begin_;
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
    pendingCR_ = false;  // CRs at the end of the text end its last line
    return false;
  }
  std::size_t end = old + n;
  const std::size_t z = buffer_.find(kCtrlZ, old);
  if (z != std::string::npos) {
    ctrlZAt_ = rawRead_ + (z - old) + 1;
    const std::string_view after = std::string_view(buffer_).substr(z + 1, end - z - 1);
    afterCtrlZ_ = after.size();
    textAfterCtrlZ_ = HoldsText(after);
    end = z;
    eof_ = true;
  }
  rawRead_ += n;
  buffer_.resize(Clean(old, end));
  if (eof_) pendingCR_ = false;
  return true;
}

// Reads what follows the first Ctrl-Z to the end of the file, counting it and
// holding none of it. A read that fails ends the count there: the text was
// read whole before.
void TTextLineReader::ReadPastCtrlZ() {
  pastCtrlZRead_ = true;
  if (ctrlZAt_ == 0) return;
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    std::size_t n = 0;
    if (ReadSome(file_.Get(), chunk.data(), chunk.size(), n) != 0 || n == 0) break;
    afterCtrlZ_ += n;
    if (!textAfterCtrlZ_) textAfterCtrlZ_ = HoldsText(std::string_view(chunk).substr(0, n));
  }
  if (textAfterCtrlZ_) cut_ = {ctrlZAt_, afterCtrlZ_};
}

TTextLineReader::TResult TTextLineReader::Next(std::string& line) {
  line.clear();
  lineHeldCR_ = false;
  bool tooLong = false;
  const std::uint64_t start = base_ + begin_;
  std::size_t scanned = begin_;
  for (;;) {
    const std::size_t lf = buffer_.find('\n', scanned);
    if (lf != std::string::npos) {
      if (!tooLong && lf - begin_ > maxLineLength_) tooLong = true;
      if (!tooLong) line.assign(buffer_, begin_, lf + 1 - begin_);
      begin_ = lf + 1;
      TakeCRMarks(start, base_ + begin_);
      return tooLong ? lrTooLong : lrLine;
    }
    if (buffer_.size() - begin_ > maxLineLength_) {
      // Too long already: forget what is held and look for the line's end.
      tooLong = true;
      base_ += buffer_.size();
      buffer_.clear();
      begin_ = 0;
    }
    const std::size_t pending = buffer_.size() - begin_;
    if (!Fill()) {
      if (error_ != 0) return lrError;
      if (tooLong) {
        base_ += buffer_.size();
        buffer_.clear();
        begin_ = 0;
        TakeCRMarks(start, base_);
        return lrTooLong;
      }
      if (begin_ == buffer_.size()) {
        if (!pastCtrlZRead_) ReadPastCtrlZ();
        return lrEnd;
      }
      line.assign(buffer_, begin_, std::string::npos);
      begin_ = buffer_.size();
      TakeCRMarks(start, base_ + begin_);
      return lrLine;
    }
    scanned = begin_ + pending;  // Fill() moved the unread bytes to the front
  }
}

}  // namespace tollvane

#include "generator/text_file.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace tollvane {

namespace {

constexpr char kCtrlZ = '\x1a';
constexpr std::size_t kReadChunk = 64 * 1024;

// Reads up to `count` bytes, retrying on EINTR. -1 on error.
ssize_t ReadSome(int fd, char* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0 || errno != EINTR) return n;
  }
}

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

bool ReadTextFile(const std::string& path, std::string& text) {
  text.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = true;
  bool sawCtrlZ = false;
  while (!sawCtrlZ) {
    const std::size_t old = text.size();
    text.resize(old + kReadChunk);
    const ssize_t n = ReadSome(fd, text.data() + old, kReadChunk);
    if (n < 0) {
      ok = false;
      text.resize(old);
      break;
    }
    text.resize(old + static_cast<std::size_t>(n));
    if (n == 0) break;
    text.resize(CleanText(text, old, sawCtrlZ));
  }
  ::close(fd);
  if (!ok) text.clear();
  return ok;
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

TTextLineReader::~TTextLineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TTextLineReader::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}

// Reads the next chunk behind the unread bytes. False at the end of the data.
bool TTextLineReader::Fill() {
  if (eof_ || failed_) return false;
  if (begin_ > 0) {
    buffer_.erase(0, begin_);
    begin_ = 0;
  }
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kReadChunk);
  const ssize_t n = ReadSome(fd_, buffer_.data() + old, kReadChunk);
  if (n <= 0) {
    buffer_.resize(old);
    if (n < 0) failed_ = true;
    eof_ = true;
    return false;
  }
  buffer_.resize(old + static_cast<std::size_t>(n));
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
      if (failed_) return lrError;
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
